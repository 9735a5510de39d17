#pragma once

#include <QLabel>

// A label whose layer look (corners, border, shadow) is set through the view extension.
class DesignableLabel : public QLabel {
    Q_OBJECT
public:
    explicit DesignableLabel(QWidget* parent = nullptr);
};
