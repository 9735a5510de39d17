#pragma once

#include "kit/ui/NavigationItem.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QAbstractButton;

namespace kit {

class BarButton;
class Button;

// The bar at the top of a navigation controller: the top screen's title in the middle,
// its bar button items, and a back button when there is a screen below that does not
// hide it. The colours are the bar's own and stay until changed.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    QColor barTintColor() const { return m_barTint; }
    void setBarTintColor(const QColor& color);
    QColor titleTextColor() const { return m_titleColor; }
    void setTitleTextColor(const QColor& color);
    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor& color);
    // Kept for screens that set it; the bar is always drawn opaque and nothing scrolls under it.
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }

    // Shows `item`; `fallbackTitle` when the item has no title; a back button titled
    // `backTitle` when `canGoBack` and the item does not hide it nor has left items.
    void setTopItem(NavigationItem* item, const QString& fallbackTitle, bool canGoBack, const QString& backTitle);

    QString title() const;
    QAbstractButton* backButton() const; // visible or hidden
    bool isBackButtonShown() const;
    QList<QAbstractButton*> leftButtons() const;
    QList<QAbstractButton*> rightButtons() const;

    static constexpr int kHeight = 44;
    QSize sizeHint() const override { return QSize(390, kHeight); }

Q_SIGNALS:
    void backTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void relayout();
    // Places the buttons and the title, centred on the bar or in the room between the buttons;
    // false when the title had to be cut.
    bool layOut(bool centred);

    QPointer<NavigationItem> m_item;
    QString m_fallbackTitle;
    QString m_backTitle;
    QString m_backShownTitle; // the back button's text when the title leaves room for it
    bool m_canGoBack = false;
    QLabel* m_title;
    Button* m_back;
    QList<QPointer<BarButton>> m_left;
    QList<QPointer<BarButton>> m_right;
    QColor m_barTint;
    QColor m_titleColor;
    QColor m_tint;
    bool m_translucent = false;
    QMetaObject::Connection m_itemConnection;
};

} // namespace kit
