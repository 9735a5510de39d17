/*
 * Paints one image together with its layer's background and border. The setters for the image,
 * mode and tint store their value and schedule a repaint; paintEvent() then asks imageRect() where
 * the picture goes and lets Image do the drawing. The layer is told that the view paints it, so
 * background, image and border come in a fixed order within one paint event.
 */
#include "kit/ui/ImageView.h"

#include "kit/ui/Images.h"

#include <QPainter>
#include <QPainterPath>

namespace kit {

ImageView::ImageView(QWidget* parent) : QWidget(parent)
{
    Layer::of(this)->setPaintedByView(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ImageView::ImageView(const QString& imageName, QWidget* parent) : ImageView(parent)
{
    setImageNamed(imageName);
}

void ImageView::setImage(const Image& image)
{
    m_image = image;
    // sizeHint() comes from the image, so the layout has to hear of a new one.
    updateGeometry();
    update();
}

void ImageView::setImageNamed(const QString& name)
{
    setImage(Images::named(name));
}

void ImageView::setContentMode(ContentMode mode)
{
    m_mode = mode;
    update();
}

void ImageView::setTintColor(const std::optional<QColor>& color)
{
    m_tint = color;
    update();
}

bool ImageView::isUserInteractionEnabled() const
{
    return !testAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImageView::setUserInteractionEnabled(bool enabled)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

QColor ImageView::backgroundColor() const
{
    const Layer* layer = Layer::find(this);
    return layer ? layer->backgroundColor() : QColor();
}

void ImageView::setBackgroundColor(const QColor& color)
{
    layer()->setBackgroundColor(color);
}

QRectF ImageView::imageRect() const
{
    const QRectF bounds = rect();
    const QSizeF natural = m_image.size();
    // An empty rectangle tells paintEvent() to skip the image; background and border are still
    // painted.
    if (m_image.isNull() || natural.isEmpty() || bounds.isEmpty())
        return {};
    // For a 200x100 image in a 100x100 view, fit gives 100x50 at (0, 25), fill gives 200x100 at
    // (-50, 0), and center keeps the natural 200x100 whatever the view's size.
    QSizeF size;
    switch (m_mode) {
    case ContentMode::scaleToFill:
        return bounds;
    case ContentMode::scaleAspectFit:
        size = natural.scaled(bounds.size(), Qt::KeepAspectRatio);
        break;
    case ContentMode::scaleAspectFill:
        size = natural.scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
        break;
    case ContentMode::center:
        size = natural;
        break;
    }
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
                  size.height());
}

QSize ImageView::sizeHint() const
{
    return m_image.isNull() ? QSize(0, 0) : m_image.size().toSize();
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Layer* lay = Layer::of(this);
    const QRectF bounds = rect();
    lay->paintBackground(p, bounds);
    const QRectF target = imageRect();
    if (!target.isEmpty()) {
        // A clip path is costly to rasterise: a square view showing its image inside its bounds needs none.
        const bool clipped = lay->cornerRadius() > 0 || !bounds.contains(target);
        if (clipped) {
            p.save();
            p.setClipPath(lay->outline(bounds));
        }
        m_image.draw(&p, target, m_tint ? *m_tint : QColor());
        if (clipped)
            p.restore();
    }
    // Painted last and outside the clip, so the image cannot cover the border.
    lay->paintBorder(p, bounds);
}

} // namespace kit
