#pragma once

#include "kit/ui/Layer.h"

#include <QWidget>

namespace kit {

// A plain view: a widget with a layer (background colour, corners, border, shadow) and the
// user-interaction switch of the platform (off: touches pass through to the view below).
class View : public QWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);

    Layer* layer() { return Layer::of(this); }
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);

    bool isUserInteractionEnabled() const;
    void setUserInteractionEnabled(bool enabled);
};

} // namespace kit
