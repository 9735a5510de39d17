#pragma once

// What assistive technologies get from a window, through Qt's accessibility interfaces.

#include <QStringList>

class QWidget;

// Every control under `window` that is shown and can be reached with the keyboard, or has a
// control's role, and has no accessible name or no role of its own: "Class/objectName: no name".
QStringList unnamedControls(QWidget* window);
