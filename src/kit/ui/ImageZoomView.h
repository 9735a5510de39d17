#pragma once

#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"

#include <QPointer>
#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace kit {

// Full-screen view of the image of an image view: it grows from the image view's place to
// fit the window over a black backdrop, and shrinks back when tapped or on Escape. Once
// shown it zooms by pinch, wheel, double tap or the + and - keys (1x to 6x) and pans by
// dragging or the arrow keys. Plain backdrop, no blur. The animation time is in seconds
// (instant with animations off).
class ImageZoomView : public QWidget {
    Q_OBJECT
public:
    ImageZoomView(ImageView* source, double animationTime = 0.5, QWidget* parent = nullptr);

    ImageView* source() const { return m_source; }
    double animationTime() const { return m_seconds; }

    void present(); // over the source's whole window
    void dismiss();
    bool isPresented() const { return m_presented; }

    QRectF imageFrame() const { return m_frame; } // where the image is drawn now
    qreal zoomScale() const { return m_scale; }   // 1: fitted to the window
    // Zooms to `scale` (clamped to 1..6) keeping the image point under `anchor` in place.
    void zoomTo(qreal scale, const QPointF& anchor);
    // A sharper picture of the same image (the full-size photograph); kept while shown.
    void setImage(const Image& image);
    Image image() const { return m_image; }

    static constexpr qreal kMaxScale = 6.0;

Q_SIGNALS:
    void presented();
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRectF sourceFrame() const;
    QRectF fullFrame() const;
    // The fitted frame zoomed and panned, kept covering the window where it is larger.
    QRectF zoomedFrame() const;
    void panBy(const QPointF& delta);
    void animate(bool in);

    QPointer<ImageView> m_source;
    double m_seconds;
    Image m_image;
    QRectF m_frame;
    qreal m_backdrop = 0;
    bool m_presented = false;
    QPointer<QVariantAnimation> m_animation;
    qreal m_scale = 1.0;
    QPointF m_pan; // offset of the zoomed image's centre from the window's centre
    QPointF m_pressPosition;
    QPointF m_lastPosition;
    bool m_pressed = false;
    bool m_dragged = false;
    QTimer* m_tapTimer = nullptr; // a single tap closes once it is clearly not a double tap
};

} // namespace kit
