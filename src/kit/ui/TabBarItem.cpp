/*
 * Both setters emit changed on every call, even when the value is the same.
 */
#include "kit/ui/TabBarItem.h"

namespace kit {

void TabBarItem::setTitle(const QString& title)
{
    m_title = title;
    Q_EMIT changed();
}

void TabBarItem::setImageName(const QString& name)
{
    m_imageName = name;
    Q_EMIT changed();
}

} // namespace kit
