/*
 * Mirrors one bar button item as a clickable button, with the item as the source of its look. The
 * constructor links them both ways: a change of the item runs refresh(), which copies the item's
 * state over again, and a click runs the item's trigger(). The bar's tint and the compact flag
 * belong to the button and also take effect through refresh().
 */
#include "kit/ui/BarButton.h"

#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"

namespace kit {

BarButton::BarButton(BarButtonItem* item, QWidget* parent)
    : Button(parent),
      m_item(item),
      m_barTint(Colors::systemBlue())
{
    setContentInsets(QMargins(8, 0, 8, 0));
    setImageSize(QSize(24, 24));
    if (item) {
        item->setView(this);
        setObjectName(item->objectName());
        connect(item, &BarButtonItem::changed, this, &BarButton::refresh);
        connect(this, &QAbstractButton::clicked, item, &BarButtonItem::trigger);
    }
    refresh();
}

void BarButton::setBarTint(const QColor& tint)
{
    m_barTint = tint;
    refresh();
}

bool BarButton::canBeCompact() const
{
    return m_item && !m_item->imageName().isEmpty() && !m_item->title().isEmpty();
}

void BarButton::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    refresh();
}

void BarButton::refresh()
{
    // The item may be deleted before the button; the guarded pointer is then null and the button
    // keeps its last look.
    if (!m_item)
        return;
    setToolTip(m_item->toolTip());
    const QColor tint = m_item->tintColor().value_or(m_barTint);
    QFont f = font();
    Fonts::setSize(f, 17);
    f.setBold(m_item->style() == BarButtonItem::Style::done);
    setFont(f);
    const bool compact = m_compact && canBeCompact();
    // In compact form the title below is empty, so assistive technologies get their name from
    // here.
    setUntitledName(m_item->title());
    setTitle(compact ? QString() : m_item->title());
    setImage(m_item->imageName());
    setTitleColor(tint);
    setTintColor(tint);
    setEnabled(m_item->isEnabled());
    // A transparent tint hides the item but keeps its place, as the platform does.
    setAttribute(Qt::WA_TransparentForMouseEvents, tint.alpha() == 0);
    updateGeometry();
    update();
}

} // namespace kit
