#pragma once

#include "kit/ui/Delegate.h"
#include "kit/ui/TabBarControllerDelegate.h"
#include "kit/ui/ViewController.h"

#include <QList>
#include <QPointer>

class QAbstractButton;

namespace kit {

// Screens side by side behind a tab bar at the bottom; one is shown at a time. The tabs
// show each screen's tab bar item (title, image), or its title. Owns its screens.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    explicit TabBarController(QWidget* parent = nullptr);

    void setViewControllers(const QList<ViewController*>& controllers);
    QList<ViewController*> viewControllers() const;

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;

    void setDelegate(TabBarControllerDelegate* delegate) { m_delegate = delegate; }
    TabBarControllerDelegate* delegate() const { return m_delegate.get(); }

    QAbstractButton* tabButton(int index) const;
    static constexpr int kTabBarHeight = 49;

Q_SIGNALS:
    void selectedIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void forwardAppearanceBegin(bool appearing, bool animated) override;
    void forwardAppearanceEnd() override;

private:
    class Tab;
    void rebuildTabs();
    void userSelected(int index);
    void select(int index);
    void layoutTabs();

    QList<QPointer<ViewController>> m_controllers;
    QList<Tab*> m_tabs;
    QWidget* m_bar;
    int m_selected = -1;
    DelegatePointer<TabBarControllerDelegate> m_delegate;
};

} // namespace kit
