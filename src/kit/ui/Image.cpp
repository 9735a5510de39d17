/*
 * Holds one picture, either a bitmap or an SVG renderer, behind a shared pointer and turns it into
 * pixels on demand. The factories build the shared data or return a null image. Untinted bitmaps
 * are drawn straight from their pixels; SVG pictures and tinted bitmaps go through pixmap(), which
 * looks in the cache before it renders. Although pixmap() is const, it fills and reorders that
 * cache, which copies of the image share.
 */
#include "kit/ui/Image.h"

#include "kit/ui/BitmapDecoder.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <list>

namespace kit {

namespace {
constexpr int kMaxCachedRenderings = 6;

// An untinted request stores tint 0, which is also the value of fully transparent black, so the
// tinted flag keeps the two apart.
struct RenderKey {
    QSize size;
    qreal dpr;
    QRgb tint;
    bool tinted;
    bool operator==(const RenderKey& o) const
    {
        return size == o.size && qFuzzyCompare(dpr, o.dpr) && tint == o.tint && tinted == o.tinted;
    }
};
} // namespace

struct Image::Data {
    QString name;
    QImage bitmap;
    std::unique_ptr<QSvgRenderer> svg;
    QSizeF naturalSize;
    // A few recent renderings; cells draw the same icon at the same size over and over.
    std::list<std::pair<RenderKey, QPixmap>> cache;
};

Image Image::fromData(const QByteArray& data)
{
    return fromImage(BitmapDecoder::decode(data));
}

Image Image::fromImage(const QImage& image)
{
    if (image.isNull())
        return {};
    auto data = std::make_shared<Data>();
    data->bitmap = image;
    // A 200x100 pixel bitmap with a device pixel ratio of 2 has a natural size of 100x50.
    data->naturalSize = QSizeF(image.size()) / image.devicePixelRatio();
    return Image(std::move(data));
}

Image Image::fromSvg(const QByteArray& svg, const QString& name)
{
    auto renderer = std::make_unique<QSvgRenderer>(svg);
    if (!renderer->isValid())
        return {};
    auto data = std::make_shared<Data>();
    data->name = name;
    QSizeF size = renderer->defaultSize();
    if (size.isEmpty())
        size = renderer->viewBoxF().size();
    data->naturalSize = size;
    data->svg = std::move(renderer);
    return Image(std::move(data));
}

void Image::setName(const QString& name)
{
    if (d)
        d->name = name;
}

bool Image::isVector() const
{
    return d && d->svg;
}

QString Image::name() const
{
    return d ? d->name : QString();
}

QSizeF Image::size() const
{
    return d ? d->naturalSize : QSizeF();
}

static void applyTint(QImage& image, const QColor& tint)
{
    // SourceIn keeps the canvas's alpha and takes the colour from the tint, so transparent parts
    // stay transparent and soft edges stay soft.
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), tint);
}

QPixmap Image::pixmap(const QSize& size, qreal devicePixelRatio, const QColor& tint) const
{
    if (!d || size.isEmpty())
        return {};
    const RenderKey key{size, devicePixelRatio, tint.isValid() ? tint.rgba() : 0u, tint.isValid()};
    for (auto it = d->cache.begin(); it != d->cache.end(); ++it) {
        if (it->first == key) {
            // A hit moves to the front, which leaves the least recently used entry at the back for
            // pop_back().
            if (it != d->cache.begin())
                d->cache.splice(d->cache.begin(), d->cache, it);
            return d->cache.front().second;
        }
    }
    // A 24x24 request at a ratio of 1.5 gives 36x36 device pixels; the 1x1 floor keeps the canvas
    // from being empty.
    const QSize device = (QSizeF(size) * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    QImage canvas(device, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // This painter must end before applyTint() opens its own on the same canvas, hence the
        // inner block.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (d->svg)
            d->svg->render(&p, QRectF(QPointF(0, 0), QSizeF(device)));
        else
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(device)), d->bitmap);
    }
    if (tint.isValid())
        applyTint(canvas, tint);
    QPixmap result = QPixmap::fromImage(std::move(canvas));
    result.setDevicePixelRatio(devicePixelRatio);
    d->cache.emplace_front(key, result);
    if (static_cast<int>(d->cache.size()) > kMaxCachedRenderings)
        d->cache.pop_back();
    return result;
}

void Image::draw(QPainter* painter, const QRectF& target, const QColor& tint) const
{
    if (!d || target.isEmpty() || !painter)
        return;
    if (!d->svg && !tint.isValid()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, d->bitmap);
        painter->restore();
        return;
    }
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // pixmap() takes whole sizes, so a 10.4 wide target gets a 10 wide rendering that drawPixmap()
    // stretches to fit.
    const QSize logical = target.size().toSize().expandedTo(QSize(1, 1));
    painter->drawPixmap(target, pixmap(logical, dpr, tint), QRectF());
}

QImage Image::toImage() const
{
    if (!d)
        return {};
    if (!d->svg)
        return d->bitmap;
    return pixmap(d->naturalSize.toSize().expandedTo(QSize(1, 1))).toImage();
}

} // namespace kit
