#pragma once

#include "kit/ui/BarButtonItem.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace kit {

// What a screen shows in the navigation bar while it is on top: title, bar button items
// and whether the back button is hidden. The items become children of the navigation item.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides, bool animated = false);
    // Whether the back button and the back keys pop this screen with the push animation (the default)
    // or at once.
    bool backAnimated() const { return m_backAnimated; }
    void setBackAnimated(bool animated) { m_backAnimated = animated; }

    QList<BarButtonItem*> leftBarButtonItems() const;
    void setLeftBarButtonItems(const QList<BarButtonItem*>& items, bool animated = false);
    void setLeftBarButtonItem(BarButtonItem* item, bool animated = false);
    QList<BarButtonItem*> rightBarButtonItems() const;
    void setRightBarButtonItems(const QList<BarButtonItem*>& items, bool animated = false);
    void setRightBarButtonItem(BarButtonItem* item, bool animated = false);
    BarButtonItem* rightBarButtonItem() const;
    BarButtonItem* leftBarButtonItem() const;

Q_SIGNALS:
    void changed();

private:
    void adopt(const QList<BarButtonItem*>& items);

    QString m_title;
    bool m_hidesBackButton = false;
    bool m_backAnimated = true;
    QList<QPointer<BarButtonItem>> m_left;
    QList<QPointer<BarButtonItem>> m_right;
};

} // namespace kit
