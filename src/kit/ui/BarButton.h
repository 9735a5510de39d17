#pragma once

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"

#include <QPointer>

namespace kit {

// The button a bar makes for one bar button item; it follows the item's changes and
// draws in the item's tint, or the bar's when the item has none.
class BarButton : public Button {
    Q_OBJECT
public:
    BarButton(BarButtonItem* item, QWidget* parent = nullptr);

    BarButtonItem* item() const { return m_item; }
    void setBarTint(const QColor& tint);
    // Compact, an item with an image shows the image alone (its title stays its accessible name),
    // for a bar whose title would otherwise be cut.
    bool isCompact() const { return m_compact; }
    void setCompact(bool compact);
    bool canBeCompact() const;

private:
    void refresh();

    QPointer<BarButtonItem> m_item;
    QColor m_barTint;
    bool m_compact = false;
};

} // namespace kit
