/*
 * Holds what a screen puts in the navigation bar and announces changes through changed(). Both bar
 * button setters go through adopt(), which takes parentless items as children and relays their own
 * changed() signal, and then store guarded pointers. The getters filter those pointers, so an item
 * deleted elsewhere disappears from the lists without a call here.
 */
#include "kit/ui/NavigationItem.h"

namespace kit {

namespace {
QList<BarButtonItem*> live(const QList<QPointer<BarButtonItem>>& items)
{
    QList<BarButtonItem*> result;
    for (const auto& item : items)
        if (item)
            result.append(item);
    return result;
}

QList<QPointer<BarButtonItem>> guarded(const QList<BarButtonItem*>& items)
{
    QList<QPointer<BarButtonItem>> result;
    for (BarButtonItem* item : items)
        if (item)
            result.append(item);
    return result;
}
} // namespace

NavigationItem::NavigationItem(QObject* parent) : QObject(parent) {}

void NavigationItem::setTitle(const QString& title)
{
    // An equal title emits nothing, while the bar button setters below emit on every call.
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool)
{
    if (m_hidesBackButton == hides)
        return;
    m_hidesBackButton = hides;
    Q_EMIT changed();
}

void NavigationItem::adopt(const QList<BarButtonItem*>& items)
{
    for (BarButtonItem* item : items) {
        // An item that already has a parent keeps it, and its lifetime stays with that parent.
        if (item && !item->parent())
            item->setParent(this);
        // The unique connection keeps an item that is set twice, or on both sides, from emitting
        // changed() twice for one change.
        if (item)
            connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
    }
}

QList<BarButtonItem*> NavigationItem::leftBarButtonItems() const
{
    return live(m_left);
}

void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItem*>& items, bool)
{
    adopt(items);
    m_left = guarded(items);
    Q_EMIT changed();
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem* item, bool animated)
{
    // Null becomes an empty list, which clears the side.
    setLeftBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{}, animated);
}

QList<BarButtonItem*> NavigationItem::rightBarButtonItems() const
{
    return live(m_right);
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem*>& items, bool)
{
    adopt(items);
    m_right = guarded(items);
    Q_EMIT changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItem* item, bool animated)
{
    setRightBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{}, animated);
}

BarButtonItem* NavigationItem::rightBarButtonItem() const
{
    const auto items = rightBarButtonItems();
    return items.isEmpty() ? nullptr : items.first();
}

BarButtonItem* NavigationItem::leftBarButtonItem() const
{
    const auto items = leftBarButtonItems();
    return items.isEmpty() ? nullptr : items.first();
}

} // namespace kit
