#pragma once

#include "kit/ui/Image.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace kit {

class ImageView;

// Full-screen view of the image of an image view: it grows from the image view's place to
// fill the window over a black backdrop, and shrinks back when tapped. Plain backdrop,
// no blur. The animation time is in seconds (instant with animations off). Escape shrinks it
// back as a tap does.
class ImageZoomView : public QWidget {
    Q_OBJECT
public:
    ImageZoomView(ImageView* source, double animationTime = 0.5, QWidget* parent = nullptr);

    ImageView* source() const { return m_source; }
    double animationTime() const { return m_seconds; }

    void present();   // over the source's whole window
    void dismiss();
    bool isPresented() const { return m_presented; }

    QRectF imageFrame() const { return m_frame; }   // where the image is drawn now

Q_SIGNALS:
    void presented();
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF sourceFrame() const;
    QRectF fullFrame() const;
    void animate(bool in);

    QPointer<ImageView> m_source;
    double m_seconds;
    Image m_image;
    QRectF m_frame;
    qreal m_backdrop = 0;
    bool m_presented = false;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace kit
