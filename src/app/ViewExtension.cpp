/*
 * Reads and writes a widget's corners, border and shadow by forwarding each call to the kit::Layer
 * that belongs to the widget. Nothing is stored here, so a getter reports what the layer holds at
 * that moment, whoever set it. Each call uses the result of Layer::of() directly, so it needs a
 * widget for which a layer is returned.
 */
#include "app/ViewExtension.h"

#include "kit/ui/Layer.h"

qreal ViewExtension::cornerRadius(QWidget* view)
{
    return kit::Layer::of(view)->cornerRadius();
}

void ViewExtension::setCornerRadius(QWidget* view, qreal radius)
{
    kit::Layer::of(view)->setCornerRadius(radius);
}

qreal ViewExtension::borderWidth(QWidget* view)
{
    return kit::Layer::of(view)->borderWidth();
}

void ViewExtension::setBorderWidth(QWidget* view, qreal width)
{
    kit::Layer::of(view)->setBorderWidth(width);
}

std::optional<QColor> ViewExtension::borderColor(QWidget* view)
{
    return kit::Layer::of(view)->borderColor();
}

// An empty optional is passed on as it is, which keeps "no colour" distinct from a transparent
// colour.
void ViewExtension::setBorderColor(QWidget* view, const std::optional<QColor>& color)
{
    kit::Layer::of(view)->setBorderColor(color);
}

qreal ViewExtension::shadowRadius(QWidget* view)
{
    return kit::Layer::of(view)->shadowRadius();
}

void ViewExtension::setShadowRadius(QWidget* view, qreal radius)
{
    kit::Layer::of(view)->setShadowRadius(radius);
}

float ViewExtension::shadowOpacity(QWidget* view)
{
    return kit::Layer::of(view)->shadowOpacity();
}

void ViewExtension::setShadowOpacity(QWidget* view, float opacity)
{
    kit::Layer::of(view)->setShadowOpacity(opacity);
}

QSizeF ViewExtension::shadowOffset(QWidget* view)
{
    return kit::Layer::of(view)->shadowOffset();
}

void ViewExtension::setShadowOffset(QWidget* view, const QSizeF& offset)
{
    kit::Layer::of(view)->setShadowOffset(offset);
}

std::optional<QColor> ViewExtension::shadowColor(QWidget* view)
{
    return kit::Layer::of(view)->shadowColor();
}

// As with the border, the empty optional reaches the layer unchanged.
void ViewExtension::setShadowColor(QWidget* view, const std::optional<QColor>& color)
{
    kit::Layer::of(view)->setShadowColor(color);
}
