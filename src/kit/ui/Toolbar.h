#pragma once

#include "kit/ui/BarButtonItem.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace kit {

class BarButton;

// A toolbar of bar button items, flexible spaces sharing the free width; the accessory
// bar above an input view ("Ок", flexible space, "Отмена") is one of these.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget* parent = nullptr);

    // The bar above a picker: "Ок" (calls onDone), a flexible space, "Отмена" (calls onCancel).
    static Toolbar* doneCancel(std::function<void()> onDone, std::function<void()> onCancel, QWidget* parent = nullptr);

    QList<BarButtonItem*> items() const;
    void setItems(const QList<BarButtonItem*>& items); // items without a parent become the toolbar's

    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor& tint);
    QColor barTintColor() const { return m_barTint; }
    void setBarTintColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout;
    QList<QPointer<BarButtonItem>> m_items;
    QList<QPointer<BarButton>> m_buttons;
    QColor m_tint;
    QColor m_barTint;
};

} // namespace kit
