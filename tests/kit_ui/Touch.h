#pragma once

#include <QTest>
#include <QWidget>

// Taps whatever the user would hit at `pos` of `window`: the deepest widget there that takes
// touches (QTest itself delivers to the widget it is given, without looking).
inline void tapAt(QWidget* window, QPoint pos)
{
    QWidget* target = window->childAt(pos);
    if (!target)
        target = window;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, pos));
}
