#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QPainter;
class QPainterPath;
class QWidget;

namespace kit {

// The layer look of a view: background colour, corner radius, border and shadow.
// Attach it to any widget with Layer::of(widget); it paints the background and the border
// underneath the widget's own painting. Kit views that draw opaque content (images,
// buttons) paint the layer themselves so that the border stays on top.
class Layer : public QObject {
    Q_OBJECT
public:
    static Layer* of(QWidget* view);         // the view's layer, made on first use
    static Layer* find(const QWidget* view); // the view's layer or nullptr

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);

    // None when the layer has no border colour; writing none clears it.
    std::optional<QColor> borderColor() const { return m_borderColor; }
    void setBorderColor(const std::optional<QColor>& color);

    qreal shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(qreal radius);
    float shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(float opacity);
    QSizeF shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const QSizeF& offset);
    std::optional<QColor> shadowColor() const { return m_shadowColor; }
    void setShadowColor(const std::optional<QColor>& color);

    // The rounded outline of `rect` with this layer's corner radius.
    QPainterPath outline(const QRectF& rect) const;
    void paintBackground(QPainter& painter, const QRectF& rect) const;
    void paintBorder(QPainter& painter, const QRectF& rect) const;

    // Set by views that call paintBackground/paintBorder from their own paintEvent.
    void setPaintedByView(bool painted) { m_paintedByView = painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Layer(QWidget* view);
    void updateShadow();
    void repaint();

    QPointer<QWidget> m_view;
    QColor m_background; // invalid or transparent: nothing painted
    qreal m_cornerRadius = 0;
    qreal m_borderWidth = 0;
    std::optional<QColor> m_borderColor;
    qreal m_shadowRadius = 3;
    float m_shadowOpacity = 0;
    QSizeF m_shadowOffset{0, -3};
    std::optional<QColor> m_shadowColor;
    bool m_paintedByView = false;
};

} // namespace kit
