#pragma once

#include <QImage>
#include <QSize>

#include <functional>

namespace kit {

// Bitmap bytes from outside (a photograph, the bytes of an image file) are decoded only here: as a
// bitmap format (JPEG, PNG, GIF, BMP, WebP; never the vector picture's XML parser), with a bounded
// allocation and a bounded source size, and scaled while decoding when the caller asks.
class BitmapDecoder {
public:
    BitmapDecoder() = delete;

    // What one decode may allocate, in megabytes.
    static constexpr int allocationLimitMB = 64;
    // The largest source picture decoded, in pixels.
    static constexpr qint64 maxSourcePixels = qint64(8000) * 8000;

    // The decoded picture, or a null image. `scaledSize`, when given, says from the natural size
    // what size to decode to (the natural size: no scaling).
    static QImage decode(const QByteArray& data, const std::function<QSize(const QSize&)>& scaledSize = {});
};

} // namespace kit
