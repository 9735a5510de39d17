#pragma once

#include "kit/ui/Image.h"
#include "kit/ui/Layer.h"

#include <QWidget>

#include <optional>

namespace kit {

// Shows one image: an asset by name or decoded data, placed by a content mode,
// optionally tinted. Like the platform's image view it ignores touches unless user
// interaction is switched on, so taps reach the view below.
class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, center };

    explicit ImageView(QWidget* parent = nullptr);
    explicit ImageView(const QString& imageName, QWidget* parent = nullptr);

    Image image() const { return m_image; }
    void setImage(const Image& image);
    void setImageNamed(const QString& name); // null image when the set has no such name
    QString imageName() const { return m_image.name(); }

    ContentMode contentMode() const { return m_mode; }
    void setContentMode(ContentMode mode);

    std::optional<QColor> tintColor() const { return m_tint; }
    void setTintColor(const std::optional<QColor>& color);

    bool isUserInteractionEnabled() const;
    void setUserInteractionEnabled(bool enabled);

    Layer* layer() { return Layer::of(this); }
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);

    // Where the image is drawn in the view's coordinates for the current size and mode.
    QRectF imageRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Image m_image;
    ContentMode m_mode = ContentMode::scaleToFill;
    std::optional<QColor> m_tint;
};

} // namespace kit
