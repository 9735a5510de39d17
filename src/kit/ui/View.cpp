/*
 * A widget whose background colour is kept in its layer and whose interaction switch is the
 * inverse of Qt's mouse transparency attribute.
 */
#include "kit/ui/View.h"

namespace kit {

View::View(QWidget* parent) : QWidget(parent)
{
    Layer::of(this);
}

QColor View::backgroundColor() const
{
    const Layer* layer = Layer::find(this);
    // Without a layer the answer is an invalid colour.
    return layer ? layer->backgroundColor() : QColor();
}

void View::setBackgroundColor(const QColor& color)
{
    layer()->setBackgroundColor(color);
}

bool View::isUserInteractionEnabled() const
{
    return !testAttribute(Qt::WA_TransparentForMouseEvents);
}

void View::setUserInteractionEnabled(bool enabled)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

} // namespace kit
