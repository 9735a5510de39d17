#pragma once

#include "kit/ui/View.h"

// A view whose layer look (corners, border, shadow) is set through the view extension.
class DesignableView : public kit::View {
    Q_OBJECT
public:
    explicit DesignableView(QWidget* parent = nullptr);
};
