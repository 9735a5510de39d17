#include "kit/ui/Fonts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace kit {

namespace {
#ifdef Q_OS_MACOS
constexpr qreal kBaseDpi = 72.0;
#else
constexpr qreal kBaseDpi = 96.0;
#endif
constexpr qreal kPointsPerInch = 72.0;
} // namespace

qreal Fonts::scale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() / kBaseDpi : 1.0;
}

void Fonts::setSize(QFont& font, qreal designPixels)
{
    font.setPointSizeF(designPixels * kPointsPerInch / kBaseDpi);
}

int Fonts::scaled(int designPixels)
{
    const qreal s = scale();
    return s <= 1.0 ? designPixels : qCeil(designPixels * s - 0.001);
}

} // namespace kit
