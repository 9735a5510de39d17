/*
 * Paints a night or day scene with a car front, its plate and a camera caption into a 480 × 270
 * image and returns it as JPEG. The layers are painted from back to front, so their order matters.
 * The seed picks the paint colour; the light follows the hour of `when`. Drawing text needs a
 * running QGuiApplication.
 */
#include "PlatePhoto.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

constexpr int width = 480;
constexpr int height = 270;

// Series letters and digits, then the region code: "А123ВС77" -> ("А 123 ВС", "77").
std::pair<QString, QString> splitPlate(const QString& number)
{
    // Six characters of series plus at least two of region. "А123ВС750" gives "А 123 ВС" and
    // "750"; anything shorter is shown whole, with an empty region field.
    if (number.size() >= 8)
        return {number.left(1) + u' ' + number.mid(1, 3) + u' ' + number.mid(4, 2), number.mid(6)};
    return {number, QString()};
}

} // namespace

QByteArray drawPlatePhoto(const QString& number, const QString& cameraName, const QDateTime& when, quint32 seed)
{
    QRandomGenerator rng(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Asphalt under a light that depends on the hour.
    const int hour = when.time().hour();
    // 06:59 and 20:00 count as night, 07:00 and 19:59 as day.
    const bool night = hour < 7 || hour >= 20;
    QLinearGradient ground(0, 0, 0, height);
    ground.setColorAt(0, night ? QColor(28, 30, 38) : QColor(150, 156, 162));
    ground.setColorAt(1, night ? QColor(12, 12, 16) : QColor(88, 90, 94));
    p.fillRect(image.rect(), ground);

    // The front of the car.
    static const QColor paints[] = {QColor(190, 190, 195), QColor(30, 30, 34),    QColor(140, 20, 24),
                                    QColor(20, 50, 110),   QColor(235, 235, 235), QColor(70, 90, 70)};
    const QColor paint = paints[rng.bounded(int(std::size(paints)))];
    QPainterPath body;
    body.addRoundedRect(QRectF(60, 70, 360, 190), 40, 40);
    // darker(260) divides the brightness by 2.6, so the light grey of 195 drops to 75 at night.
    p.fillPath(body, night ? paint.darker(260) : paint);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 22, 26));
    p.drawRoundedRect(QRectF(110, 95, 260, 60), 12, 12); // grille
    p.setBrush(night ? QColor(255, 250, 210) : QColor(220, 225, 230));
    p.drawEllipse(QRectF(78, 105, 44, 34));
    p.drawEllipse(QRectF(358, 105, 44, 34));

    // The plate: white field, black frame, series and region, "RUS" and the flag.
    const QRectF plate(120, 170, 240, 54);
    p.setBrush(QColor(248, 248, 244));
    p.setPen(QPen(QColor(15, 15, 15), 3));
    p.drawRoundedRect(plate, 6, 6);
    // The rightmost 62 pixels of the plate, x from 298 to 360. The code sits in the upper part,
    // with "RUS" and the flag below it.
    const QRectF region(plate.right() - 62, plate.top(), 62, plate.height());
    p.drawLine(QPointF(region.left(), plate.top() + 2), QPointF(region.left(), plate.bottom() - 2));
    const auto [series, code] = splitPlate(number);
    QFont big(u"DejaVu Sans Mono"_s);
    big.setPixelSize(36);
    big.setBold(true);
    p.setFont(big);
    p.setPen(QColor(10, 10, 10));
    // Leaves 240 − 62 − 8 = 170 pixels for the series; a larger font or longer text would not fit.
    p.drawText(QRectF(plate.left() + 4, plate.top(), plate.width() - region.width() - 8, plate.height()),
               Qt::AlignCenter, series);
    QFont mid = big;
    mid.setPixelSize(26);
    p.setFont(mid);
    p.drawText(QRectF(region.left(), region.top() + 1, region.width(), 32), Qt::AlignCenter, code);
    QFont small(u"DejaVu Sans"_s);
    small.setPixelSize(10);
    small.setBold(true);
    p.setFont(small);
    p.drawText(QRectF(region.left() + 4, region.bottom() - 17, 30, 14), Qt::AlignCenter, u"RUS"_s);
    const QRectF flag(region.left() + 38, region.bottom() - 14, 16, 9);
    p.setPen(Qt::NoPen);
    // Three stripes of 3 pixels fill the flag's height of 9.
    p.fillRect(QRectF(flag.left(), flag.top(), flag.width(), 3), Qt::white);
    p.fillRect(QRectF(flag.left(), flag.top() + 3, flag.width(), 3), QColor(0, 57, 166));
    p.fillRect(QRectF(flag.left(), flag.top() + 6, flag.width(), 3), QColor(213, 43, 30));

    // Camera caption, as a real still carries it.
    p.fillRect(QRectF(0, 0, width, 22), QColor(0, 0, 0, 150));
    p.setPen(QColor(240, 240, 240));
    p.setFont(small);
    p.drawText(QRectF(8, 0, width - 16, 22), Qt::AlignVCenter | Qt::AlignLeft, cameraName);
    p.drawText(QRectF(8, 0, width - 16, 22), Qt::AlignVCenter | Qt::AlignRight,
               when.toString(u"dd.MM.yyyy HH:mm:ss"_s));
    // Painting must be finished before the image is saved.
    p.end();

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The result of save is not passed on; when no JPEG data is written the array stays empty,
    // which seedDemo treats as an error.
    image.save(&buffer, "JPEG", 80);
    return jpeg;
}
