/*
 * Gives a widget a background, rounded corners, a border and a shadow without subclassing it. Each
 * layer is a child of its view and is found again through a dynamic property on that view. Fill
 * and border are painted from an event filter, or by the view itself when it has asked for that,
 * while the shadow is a QGraphicsDropShadowEffect installed on the widget. Setters limit their
 * values where needed, then request a repaint or bring the effect up to date.
 */
#include "kit/ui/Layer.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace kit {

namespace {
const char* const kLayerProperty = "_kit_layer";
}

Layer::Layer(QWidget* view) : QObject(view), m_view(view)
{
    view->installEventFilter(this);
}

Layer* Layer::of(QWidget* view)
{
    if (!view)
        return nullptr;
    if (Layer* existing = find(view))
        return existing;
    auto* layer = new Layer(view);
    // The property holds a plain pointer and owns nothing; the layer goes away with the view as
    // its child. The key must match the one find() reads, or each call of of() would add another
    // layer and filter.
    view->setProperty(kLayerProperty, QVariant::fromValue(static_cast<QObject*>(layer)));
    return layer;
}

Layer* Layer::find(const QWidget* view)
{
    if (!view)
        return nullptr;
    // A view without the property yields a null pointer here, and the cast passes it on as
    // nullptr.
    return qobject_cast<Layer*>(view->property(kLayerProperty).value<QObject*>());
}

void Layer::repaint()
{
    if (m_view)
        m_view->update();
}

void Layer::setBackgroundColor(const QColor& color)
{
    if (m_background == color)
        return;
    m_background = color;
    repaint();
}

void Layer::setCornerRadius(qreal radius)
{
    m_cornerRadius = qMax<qreal>(0, radius);
    repaint();
}

void Layer::setBorderWidth(qreal width)
{
    m_borderWidth = qMax<qreal>(0, width);
    repaint();
}

void Layer::setBorderColor(const std::optional<QColor>& color)
{
    m_borderColor = color;
    repaint();
}

void Layer::setShadowRadius(qreal radius)
{
    m_shadowRadius = qMax<qreal>(0, radius);
    updateShadow();
}

void Layer::setShadowOpacity(float opacity)
{
    m_shadowOpacity = qBound(0.0f, opacity, 1.0f);
    updateShadow();
}

void Layer::setShadowOffset(const QSizeF& offset)
{
    m_shadowOffset = offset;
    updateShadow();
}

void Layer::setShadowColor(const std::optional<QColor>& color)
{
    m_shadowColor = color;
    updateShadow();
}

void Layer::updateShadow()
{
    if (!m_view)
        return;
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(m_view->graphicsEffect());
    // Both a colour and an opacity above 0 are needed, so with the default opacity of 0 setting a
    // colour alone installs no effect.
    const bool wanted = m_shadowColor && m_shadowOpacity > 0;
    if (!wanted) {
        // Only a drop shadow effect is removed; the cast gave null for any other kind. Clearing
        // the effect also deletes it.
        if (effect)
            m_view->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        if (m_view->graphicsEffect())
            return; // the view uses another effect right now (an animation); leave it alone
        effect = new QGraphicsDropShadowEffect(m_view);
        m_view->setGraphicsEffect(effect);
    }
    QColor color = *m_shadowColor;
    // The two alphas multiply: a colour at 0.5 with an opacity of 0.4 gives a shadow at 0.2.
    color.setAlphaF(color.alphaF() * m_shadowOpacity);
    effect->setColor(color);
    // A layer's shadow radius is a blur radius; Qt's blur spreads about half as far.
    effect->setBlurRadius(m_shadowRadius * 2);
    effect->setOffset(m_shadowOffset.width(), m_shadowOffset.height());
}

QPainterPath Layer::outline(const QRectF& rect) const
{
    QPainterPath path;
    // The radius is limited to half the shorter side: on a 100 by 40 rect a radius of 30 becomes
    // 20, which gives fully round ends.
    const qreal r = qMin(m_cornerRadius, qMin(rect.width(), rect.height()) / 2);
    if (r > 0)
        path.addRoundedRect(rect, r, r);
    else
        path.addRect(rect);
    return path;
}

void Layer::paintBackground(QPainter& painter, const QRectF& rect) const
{
    if (!m_background.isValid() || m_background.alpha() == 0)
        return;
    painter.save();
    if (m_cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outline(rect), m_background);
    } else {
        painter.fillRect(rect, m_background);
    }
    painter.restore();
}

void Layer::paintBorder(QPainter& painter, const QRectF& rect) const
{
    if (!m_borderColor || m_borderWidth <= 0 || m_borderColor->alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = m_borderWidth / 2;
    QPainterPath path;
    // The pen is centred on its path, so the path is inset by half the width to keep the stroke
    // inside the rect. With a radius of 10 and a width of 4 the path gets radius 8, and the outer
    // edge of the stroke follows radius 10 again, matching the background.
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    const qreal r = qMax<qreal>(0, qMin(m_cornerRadius, qMin(rect.width(), rect.height()) / 2) - half);
    if (r > 0)
        path.addRoundedRect(inner, r, r);
    else
        path.addRect(inner);
    QPen pen(*m_borderColor, m_borderWidth);
    // Square corners stay sharp; Qt's default bevel join would clip them.
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

bool Layer::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the widget's own paintEvent, which puts this painting underneath. The
    // painter must be closed before the event goes on, as a widget takes one active painter at a
    // time; the block's end does that.
    if (watched == m_view && event->type() == QEvent::Paint && !m_paintedByView) {
        QPainter painter(m_view);
        const QRectF rect = m_view->rect();
        paintBackground(painter, rect);
        paintBorder(painter, rect);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kit
