#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

namespace kit {

// An image as the screens use it: a vector picture of the asset set or a decoded bitmap.
// Cheap to copy (shared). A null image draws nothing.
class Image {
public:
    Image() = default;

    // Decodes bitmap bytes (JPEG, PNG, GIF, BMP, WebP) with a bounded allocation; null otherwise.
    static Image fromData(const QByteArray& data);
    static Image fromImage(const QImage& image);
    // A vector picture from SVG text; null when it does not parse.
    static Image fromSvg(const QByteArray& svg, const QString& name = {});

    bool isNull() const { return !d; }
    bool isVector() const;
    QString name() const; // the asset name, when the image came from the asset set
    QSizeF size() const;  // natural size in logical pixels

    // Draws the image scaled into `target`. A valid `tint` paints the image's shape in that colour.
    void draw(QPainter* painter, const QRectF& target, const QColor& tint = {}) const;
    // The image rendered at `size` logical pixels for a device pixel ratio, optionally tinted.
    QPixmap pixmap(const QSize& size, qreal devicePixelRatio = 1.0, const QColor& tint = {}) const;
    // The image at its natural size.
    QImage toImage() const;

    friend bool operator==(const Image& a, const Image& b) { return a.d == b.d; }
    friend bool operator!=(const Image& a, const Image& b) { return a.d != b.d; }

    struct Data;

private:
    friend class Images;
    void setName(const QString& name);
    explicit Image(std::shared_ptr<Data> data) : d(std::move(data)) {}
    std::shared_ptr<Data> d;
};

} // namespace kit
