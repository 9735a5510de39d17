#include "kit/ui/ImageZoomView.h"

#include "kit/ui/Animations.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace kit {

namespace {
QRectF lerp(const QRectF& a, const QRectF& b, qreal t)
{
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                  a.height() + (b.height() - a.height()) * t);
}
} // namespace

ImageZoomView::ImageZoomView(ImageView* source, double animationTime, QWidget* parent)
    : QWidget(parent), m_source(source), m_seconds(animationTime)
{
    setObjectName(QStringLiteral("imageZoomView"));
    setAccessibleName(tr("Фотография"));
    hide();
    FocusChain::addCover(this, [this] {
        if (!m_presented)
            return false;
        dismiss();
        return true;
    });
}

QRectF ImageZoomView::sourceFrame() const
{
    if (!m_source || !parentWidget())
        return QRectF(rect().center(), QSizeF(0, 0));
    const QRectF inSource = m_source->imageRect().isEmpty() ? QRectF(m_source->rect()) : m_source->imageRect();
    const QPoint topLeft = m_source->mapTo(window(), QPoint(0, 0));
    return inSource.translated(topLeft);
}

QRectF ImageZoomView::fullFrame() const
{
    const QSizeF natural = m_image.size();
    if (natural.isEmpty())
        return rect();
    const QSizeF fitted = natural.scaled(size(), Qt::KeepAspectRatio);
    return QRectF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

void ImageZoomView::present()
{
    if (!m_source || m_presented)
        return;
    QWidget* window = m_source->window();
    m_image = m_source->image();
    if (parentWidget() != window)
        setParent(window);
    setGeometry(window->rect());
    m_presented = true;
    m_frame = sourceFrame();
    m_backdrop = 0;
    raise();
    show();
    animate(true);
}

void ImageZoomView::dismiss()
{
    if (!m_presented)
        return;
    m_presented = false;
    animate(false);
}

void ImageZoomView::animate(bool in)
{
    if (m_animation)
        m_animation->stop();
    const QRectF from = m_frame;
    const QRectF to = in ? fullFrame() : sourceFrame();
    const qreal backdropFrom = m_backdrop;
    const qreal backdropTo = in ? 1.0 : 0.0;
    auto finish = [this, in, to, backdropTo] {
        m_frame = to;
        m_backdrop = backdropTo;
        update();
        if (in) {
            Q_EMIT presented();
        } else {
            hide();
            Q_EMIT dismissed();
        }
    };
    const int ms = Animations::milliseconds(m_seconds);
    if (ms == 0) {
        finish();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    m_animation = animation;
    animation->setDuration(ms);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, to, backdropFrom, backdropTo](const QVariant& v) {
        const qreal t = v.toReal();
        m_frame = lerp(from, to, t);
        m_backdrop = backdropFrom + (backdropTo - backdropFrom) * t;
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, finish);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ImageZoomView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_presented && !m_animation)
        m_frame = fullFrame();
}

void ImageZoomView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, qRound(255 * m_backdrop)));
    m_image.draw(&p, m_frame);
}

void ImageZoomView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void ImageZoomView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (m_presented && rect().contains(event->position().toPoint()))
        dismiss();
}

} // namespace kit
