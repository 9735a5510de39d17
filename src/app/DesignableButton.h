#pragma once

#include "kit/ui/Button.h"

// A button whose layer look (corners, border, shadow) is set through the view extension.
class DesignableButton : public kit::Button {
    Q_OBJECT
public:
    explicit DesignableButton(QWidget* parent = nullptr);
};
