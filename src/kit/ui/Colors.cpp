/*
 * Builds colours from fractional components; withAlpha changes its own by-value copy, so the
 * caller's colour stays as it was.
 */
#include "kit/ui/Colors.h"

namespace kit {

QColor Colors::white(qreal white, qreal alpha)
{
    QColor c;
    c.setRgbF(static_cast<float>(white), static_cast<float>(white), static_cast<float>(white),
              static_cast<float>(alpha));
    return c;
}

QColor Colors::withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace kit
