#pragma once

#include <QColor>
#include <QSizeF>

#include <optional>

class QWidget;

// The layer look of any view, read and written through the view's layer.
class ViewExtension {
public:
    ViewExtension() = delete;

    static qreal cornerRadius(QWidget* view);
    static void setCornerRadius(QWidget* view, qreal radius);
    static qreal borderWidth(QWidget* view);
    static void setBorderWidth(QWidget* view, qreal width);
    // None when the layer has no border colour; writing none clears it.
    static std::optional<QColor> borderColor(QWidget* view);
    static void setBorderColor(QWidget* view, const std::optional<QColor>& color);
    static qreal shadowRadius(QWidget* view);
    static void setShadowRadius(QWidget* view, qreal radius);
    static float shadowOpacity(QWidget* view);
    static void setShadowOpacity(QWidget* view, float opacity);
    static QSizeF shadowOffset(QWidget* view);
    static void setShadowOffset(QWidget* view, const QSizeF& offset);
    // None when the layer has no shadow colour; writing none clears it.
    static std::optional<QColor> shadowColor(QWidget* view);
    static void setShadowColor(QWidget* view, const std::optional<QColor>& color);
};
