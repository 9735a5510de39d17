/*
 * Turns image bytes into a picture in steps that can each refuse with a null image: the format is
 * found from the content, then the size is checked, and only then are the pixels read.
 */
#include "kit/ui/BitmapDecoder.h"

#include <QBuffer>
#include <QImageReader>

namespace kit {

QImage BitmapDecoder::decode(const QByteArray& data, const std::function<QSize(const QSize&)>& scaledSize)
{
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    static const QList<QByteArray> allowed{"jpeg", "jpg", "png", "gif", "bmp", "webp"};
    if (!allowed.contains(format))
        return {};
    QImageReader reader(&buffer, format);
    reader.setAllocationLimit(allocationLimitMB);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    // The product is taken in 64 bits because two int sides could overflow. 8000 x 8000 still
    // passes, 8001 x 8000 does not, and an unknown size is refused too.
    if (natural.isEmpty() || qint64(natural.width()) * natural.height() > maxSourcePixels)
        return {};
    if (scaledSize) {
        const QSize target = scaledSize(natural);
        if (target != natural)
            reader.setScaledSize(target);
    }
    return reader.read();
}

} // namespace kit
