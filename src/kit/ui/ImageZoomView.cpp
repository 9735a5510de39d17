/*
 * Shows a picture over a whole window and lets the user zoom, pan and close it. m_scale and m_pan
 * hold the wanted view, zoomedFrame derives a rectangle from them, and m_frame is the rectangle
 * actually painted. Zoom input goes through zoomTo and movement through panBy, both ignored unless
 * the view is presented. While an animation runs, it writes m_frame and m_backdrop, and the other
 * methods leave m_frame to it.
 */
#include "kit/ui/ImageZoomView.h"

#include "kit/ui/Animations.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/ImageView.h"

#include <QApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace kit {

namespace {
QRectF lerp(const QRectF& a, const QRectF& b, qreal t)
{
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                  a.height() + (b.height() - a.height()) * t);
}
} // namespace

ImageZoomView::ImageZoomView(ImageView* source, double animationTime, QWidget* parent)
    : QWidget(parent),
      m_source(source),
      m_seconds(animationTime)
{
    setObjectName(QStringLiteral("imageZoomView"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QCoreApplication::translate("kit::ImageZoomView", "Фотография"));
    grabGesture(Qt::PinchGesture);
    m_tapTimer = new QTimer(this);
    m_tapTimer->setSingleShot(true);
    connect(m_tapTimer, &QTimer::timeout, this, &ImageZoomView::dismiss);
    hide();
    FocusChain::addCover(this, [this] {
        if (!m_presented)
            return false;
        dismiss();
        return true;
    });
}

QRectF ImageZoomView::zoomedFrame() const
{
    const QRectF fitted = fullFrame();
    const QSizeF size = fitted.size() * m_scale;
    // m_pan is measured from this same centre point in zoomTo and panBy; the three have to agree
    // or the image shifts with each step.
    QPointF centre = QPointF(rect().center()) + QPointF(0.5, 0.5) + m_pan;
    // Where the zoomed image is larger than the window it keeps covering it; else it stays centred.
    const auto clampAxis = [](qreal c, qreal extent, qreal window) {
        if (extent <= window)
            return window / 2;
        // For an image 1000 wide in a window 400 wide the centre may lie from -100 to 500: at 500
        // the left edge is at 0, at -100 the right edge is at 400. The test above also keeps the
        // lower limit below the upper one, as std::clamp requires.
        return std::clamp(c, window - extent / 2, extent / 2);
    };
    centre.setX(clampAxis(centre.x(), size.width(), width()));
    centre.setY(clampAxis(centre.y(), size.height(), height()));
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void ImageZoomView::zoomTo(qreal scale, const QPointF& anchor)
{
    if (!m_presented)
        return;
    const qreal next = std::clamp(scale, 1.0, kMaxScale);
    // Taken before m_scale changes, because zoomedFrame reads it. It is the clamped frame, so the
    // anchor is related to what the stored view shows.
    const QRectF before = zoomedFrame();
    if (before.isEmpty())
        return;
    // The image point under the anchor stays under it.
    const QPointF relative((anchor.x() - before.x()) / before.width(), (anchor.y() - before.y()) / before.height());
    m_scale = next;
    const QSizeF size = fullFrame().size() * m_scale;
    // With a frame from 0 to 400 and the anchor at x 100, the relative position is 0.25. Doubling
    // the scale makes the width 800 and the left edge 100 - 0.25 * 800 = -100, so the point stays
    // at 100. Near an edge, the clamping in zoomedFrame can still move it.
    const QPointF topLeft(anchor.x() - relative.x() * size.width(), anchor.y() - relative.y() * size.height());
    m_pan = topLeft + QPointF(size.width() / 2, size.height() / 2) - (QPointF(rect().center()) + QPointF(0.5, 0.5));
    // std::clamp returns exactly 1.0 at the lower limit, so the comparison is reliable. Clearing
    // the pan makes the next zoom start from the centre.
    if (m_scale == 1.0)
        m_pan = QPointF();
    if (!m_animation)
        m_frame = zoomedFrame();
    update();
}

void ImageZoomView::panBy(const QPointF& delta)
{
    if (!m_presented || m_scale <= 1.0)
        return;
    m_pan += delta;
    // Keep the stored pan within what the frame can show, so panning back responds at once.
    const QRectF frame = zoomedFrame();
    // In the example of a 1000 wide image in a 400 wide window the pan ends up between about -300
    // and 300, however far the drag went.
    m_pan = frame.center() - (QPointF(rect().center()) + QPointF(0.5, 0.5));
    if (!m_animation)
        m_frame = frame;
    update();
}

// A null image leaves the current picture in place. Scale and pan are kept, so a picture of the
// same proportions takes over the same frame. Call it after present, which takes the source's own
// image again.
void ImageZoomView::setImage(const Image& image)
{
    if (image.isNull())
        return;
    m_image = image;
    if (m_presented && !m_animation)
        m_frame = zoomedFrame();
    update();
}

// The source's picture area in window coordinates, which are also this view's once present has
// laid it over the window. Falls back to the whole source when it shows no image, and to an empty
// rectangle in the middle when the source is gone.
QRectF ImageZoomView::sourceFrame() const
{
    if (!m_source || !parentWidget())
        return QRectF(rect().center(), QSizeF(0, 0));
    const QRectF inSource = m_source->imageRect().isEmpty() ? QRectF(m_source->rect()) : m_source->imageRect();
    const QPoint topLeft = m_source->mapTo(window(), QPoint(0, 0));
    return inSource.translated(topLeft);
}

// The frame at scale 1: a 300x200 image in a 600x600 window gives 600x400 at (0, 100). Without a
// natural size it is the whole window.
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
    // Changing the parent hides a widget, so show has to come after this.
    if (parentWidget() != window)
        setParent(window);
    setGeometry(window->rect());
    m_presented = true;
    m_scale = 1.0;
    m_pan = QPointF();
    m_frame = sourceFrame();
    m_backdrop = 0;
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
    animate(true);
}

void ImageZoomView::dismiss()
{
    if (!m_presented)
        return;
    // Cleared before the animation starts, so zooming, panning, taps and a second dismiss have no
    // effect while the view closes.
    m_presented = false;
    m_tapTimer->stop();
    animate(false);
}

void ImageZoomView::animate(bool in)
{
    // Stopping does not emit finished, so an interrupted closing neither hides the view nor
    // reports dismissed.
    if (m_animation)
        m_animation->stop();
    // Starting from the current values lets a dismiss during the opening continue from where the
    // picture is, without a jump.
    const QRectF from = m_frame;
    const QRectF to = in ? zoomedFrame() : sourceFrame();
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
    // With no duration the end state is set at once, and presented or dismissed is emitted before
    // present or dismiss returns.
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
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, from, to, backdropFrom, backdropTo](const QVariant& v) {
                const qreal t = v.toReal();
                m_frame = lerp(from, to, t);
                m_backdrop = backdropFrom + (backdropTo - backdropFrom) * t;
                update();
            });
    connect(animation, &QVariantAnimation::finished, this, finish);
    // Deletion clears the QPointer m_animation, which is how the other methods learn that m_frame
    // is theirs again.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ImageZoomView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_presented && !m_animation)
        m_frame = zoomedFrame();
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
    m_pressed = true;
    m_dragged = false;
    m_pressPosition = m_lastPosition = event->position();
}

void ImageZoomView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_pressed)
        return;
    // Once the pointer has moved far enough the press stays a drag, even if it returns to where it
    // began, so its release is no tap.
    if ((event->position() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance())
        m_dragged = true;
    if (m_dragged)
        panBy(event->position() - m_lastPosition);
    // Updated below the threshold too, so the first pan covers just the latest movement and the
    // image does not jump.
    m_lastPosition = event->position();
}

void ImageZoomView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const bool tap = m_pressed && !m_dragged;
    m_pressed = false;
    if (!tap || !m_presented || !rect().contains(event->position().toPoint()))
        return;
    // Zoomed in, a tap closes at once; fitted, it waits to tell a double tap.
    if (m_tapTimer->isActive())
        return;
    m_tapTimer->start(m_scale > 1.0 ? 0 : QApplication::doubleClickInterval());
}

void ImageZoomView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // The first release of the pair started the timer; left running, it would close the view after
    // the zoom.
    m_tapTimer->stop();
    m_pressed = true;
    m_dragged = true; // the release that follows is not a tap
    zoomTo(m_scale > 1.0 ? 1.0 : 2.5, event->position());
}

void ImageZoomView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const int steps = event->angleDelta().y();
    if (steps != 0)
        zoomTo(m_scale * std::pow(1.0015, steps), event->position());
}

void ImageZoomView::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre = QPointF(rect().center());
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Back:
        dismiss();
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomTo(m_scale * 1.25, centre);
        break;
    case Qt::Key_Minus:
        zoomTo(m_scale / 1.25, centre);
        break;
    case Qt::Key_Left:
        // The arrows move the window over the image: Left shifts the image right and uncovers its
        // left part.
        panBy(QPointF(40, 0));
        break;
    case Qt::Key_Right:
        panBy(QPointF(-40, 0));
        break;
    case Qt::Key_Up:
        panBy(QPointF(0, 40));
        break;
    case Qt::Key_Down:
        panBy(QPointF(0, -40));
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool ImageZoomView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The value is the change since the last event: 0.1 enlarges by a tenth.
            zoomTo(m_scale * (1.0 + gesture->value()), gesture->position());
            return true;
        }
    } else if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
                zoomTo(m_scale * pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint().toPoint()));
            gestures->accept(pinch);
            m_tapTimer->stop();
            // Lifting the fingers after a pinch must not count as a tap and close the view.
            m_dragged = true;
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace kit
