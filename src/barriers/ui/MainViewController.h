#pragma once

#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegate.h"
#include "kit/ui/ViewController.h"
#include "screens/OverlaySlot.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

class Device;

namespace kit {
class BarButtonItem;
class CollectionView;
class DropDown;
} // namespace kit

// The barrier screen: the barriers of the profile as cards, the open command on each active one,
// and the menu (the other screens, the card layout, sign-out).
class MainViewController : public kit::ViewController,
                           public kit::CollectionViewDataSource,
                           public kit::CollectionViewDelegate {
    Q_OBJECT
public:
    // The menu, in order: text, icon and storyboard identifier (empty: handled by the screen).
    struct MenuItem {
        QString text;
        QString icon;
        QString identifier;
    };
    static QList<MenuItem> menuItems();

    explicit MainViewController(QWidget* parent = nullptr);
    ~MainViewController() override;

    kit::CollectionView* collectionView() const { return m_collectionView; }
    QWidget* aView() const;
    QList<std::shared_ptr<Device>> devices() const { return m_devices; }
    bool isViewWithCatalog() const { return m_isViewWithCatalog; }
    kit::DropDown* menu() const { return m_menu; }
    kit::BarButtonItem* menuButton() const { return m_menuButton; }

    // "showMenu:": the menu under the control that sent it.
    void showMenu(QWidget* sender);
    // What choosing the menu row `index` does.
    void menuSelected(int index);

    // Collection view data source and delegate.
    int numberOfItemsInSection(kit::CollectionView* collectionView, int section) override;
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* collectionView,
                                           const kit::IndexPath& indexPath) override;

    static constexpr int kCatalogItemHeight = 280;
    static constexpr int kGridItemHeight = 300;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void styleNavigationBar();
    void applyCardLayout();
    // A card's size for the layout shown: the screen's width less the insets, one or two a row.
    QSizeF cardSize() const;
    void loadProfile();
    void switchLayout();
    void signOut();
    void push(const QString& identifier);

    kit::CollectionView* m_collectionView;
    OverlaySlot m_aView;
    QList<std::shared_ptr<Device>> m_devices;
    bool m_isViewWithCatalog = false;
    kit::DropDown* m_menu;
    kit::BarButtonItem* m_menuButton;
};
