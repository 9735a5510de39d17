/*
 * Holds the state of one bar item and reports changes by a signal, leaving the drawing to whoever
 * listens. The setters here store a value and send changed(); a click comes back through
 * trigger(), which runs the action and then sends triggered().
 */
#include "kit/ui/BarButtonItem.h"

#include <QWidget>

namespace kit {

BarButtonItem::BarButtonItem(QObject* parent, bool flexible) : QObject(parent), m_flexible(flexible) {}

BarButtonItem::BarButtonItem(const QString& title, Style style, Action action, QObject* parent)
    : QObject(parent),
      m_title(title),
      m_style(style),
      m_action(std::move(action))
{
}

BarButtonItem* BarButtonItem::withImage(const QString& imageName, Action action, QObject* parent)
{
    auto* item = new BarButtonItem(parent, false);
    item->m_imageName = imageName;
    item->m_action = std::move(action);
    return item;
}

BarButtonItem* BarButtonItem::flexibleSpace(QObject* parent)
{
    return new BarButtonItem(parent, true);
}

void BarButtonItem::setToolTip(const QString& toolTip)
{
    if (m_toolTip == toolTip)
        return;
    m_toolTip = toolTip;
    Q_EMIT changed();
}

void BarButtonItem::setTitle(const QString& title)
{
    m_title = title;
    Q_EMIT changed();
}

void BarButtonItem::setImageName(const QString& name)
{
    m_imageName = name;
    Q_EMIT changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    Q_EMIT changed();
}

void BarButtonItem::setTintColor(const std::optional<QColor>& color)
{
    m_tint = color;
    Q_EMIT changed();
}

void BarButtonItem::trigger()
{
    if (!m_enabled || m_flexible)
        return;
    // The action may delete this item, so the guarded pointer is checked before the signal is
    // sent; a deleted item sends none.
    QPointer<BarButtonItem> self(this);
    if (m_action)
        m_action();
    if (self)
        Q_EMIT triggered();
}

} // namespace kit
