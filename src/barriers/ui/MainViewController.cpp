/*
 * Shows the user's devices as cards in one or two columns and carries the menu that leads to other
 * screens, to the layout switch and to sign-out. viewDidLoad connects the collection view, takes
 * over the stored layout and asks for the profile; the accepted answer fills m_devices, and the
 * reload draws on it through the data source methods. m_isViewWithCatalog decides both the size of
 * a card and the way its cell is configured, so a switch has to renew both, which applyCardLayout
 * does.
 */
#include "barriers/ui/MainViewController.h"

#include "barriers/Device.h"
#include "barriers/StorageSetting.h"
#include "barriers/ui/DeviceViewCell.h"
#include "barriers/ui/MyCell.h"
#include "core/Session.h"
#include "exchange/StorageAuthentication.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/DropDown.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Images.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "profile/GetProfileAnswer.h"
#include "profile/GetProfileQuestion.h"
#include "profile/Visitor.h"
#include "screens/NavigationBarStyle.h"
#include "screens/ScreenExchange.h"

#include <QVBoxLayout>

namespace {

constexpr int kMenuWidth = 250;
// Around the cards, and between the two columns of the grid.
constexpr int kCardInset = 10;
constexpr int kGridColumnGap = 10;

} // namespace

// The order is a contract with menuSelected, which goes by index: rows 3 and 5 have no identifier
// because they are actions, and the others name the storyboard screen to push. A row added or
// moved here needs the same change in the cases there.
QList<MainViewController::MenuItem> MainViewController::menuItems()
{
    return {
        {tr("Личные данные"), QStringLiteral("ic_visitor"), QStringLiteral("VisitorEditorViewController")},
        {tr("Гости"), QStringLiteral("ic_guests"), QStringLiteral("GuestsViewController")},
        {tr("Журнал"), QStringLiteral("ic_flag"), QStringLiteral("VisitsViewController")},
        {tr("Смена отображения"), QStringLiteral("ic_dashboard"), QString()},
        {tr("Смена пароля"), QStringLiteral("ic_lock_reset"), QStringLiteral("ChangePasswordViewController")},
        {tr("Выход"), QStringLiteral("ic_exit"), QString()},
    };
}

MainViewController::MainViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_collectionView(new kit::CollectionView(this)),
      m_menu(new kit::DropDown(this))
{
    setObjectName(QStringLiteral("MainViewController"));
    setBackgroundColor(kit::Colors::groupedBackground());
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setAccessibleName(tr("Шлагбаумы"));
    m_collectionView->setBackgroundColor(kit::Colors::groupedBackground());
    m_collectionView->registerCell<DeviceViewCell>(DeviceViewCell::reuseIdentifier);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_collectionView);

    // The menu is made with the screen.
    QStringList texts;
    QStringList icons;
    for (const MenuItem& item : menuItems()) {
        texts.append(item.text);
        icons.append(item.icon);
    }
    m_menu->setDataSource(texts);
    m_menu->setCellClass<MyCell>();
    m_menu->setWidth(kMenuWidth);
    // The icon names are captured by value, since the menu calls this long after the constructor's
    // local list is gone.
    m_menu->setCustomCellConfiguration([icons](int index, const QString&, kit::DropDownCell* cell) {
        auto* row = dynamic_cast<MyCell*>(cell);
        if (!row || index < 0 || index >= icons.size())
            return;
        row->myImageView()->setImage(kit::Images::named(icons.at(index)));
        row->myImageView()->setTintColor(kit::Colors::darkGray());
    });

    m_menuButton = kit::BarButtonItem::withImage(QStringLiteral("ic_menu"), {});
    m_menuButton->setObjectName(QStringLiteral("showMenu"));
    // Set after the button is made, because the action needs the button itself: its view is looked
    // up at the click and becomes the menu's anchor.
    m_menuButton->setAction([this] { showMenu(m_menuButton->view()); });
    navigationItem()->setRightBarButtonItem(m_menuButton);
}

MainViewController::~MainViewController() = default;

QWidget* MainViewController::aView() const
{
    return m_aView.view();
}

void MainViewController::viewDidLoad()
{
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    // Must come before applyCardLayout, whose card size depends on it.
    m_isViewWithCatalog = StorageSetting::shared().isViewWithCatalog();
    styleNavigationBar();
    applyCardLayout();
    loadProfile();
}

void MainViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    // Repeated on each appearance, so a user name stored while another screen was on top shows in
    // the title on return.
    styleNavigationBar();
}

void MainViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    // The card width follows the main screen's width.
    if (auto* layout = qobject_cast<kit::FlowLayout*>(m_collectionView->collectionViewLayout())) {
        const QSizeF size = cardSize();
        // Skips resizes that leave the card as it is, such as a change in height alone: cardSize()
        // looks at the width and the text scale.
        if (layout->itemSize() != size)
            layout->setItemSize(size);
    }
}

QSizeF MainViewController::cardSize() const
{
    // With a width of 390, the single column is 390 - 20 = 370 wide and a grid card (390 - 20 -
    // 10) / 2 = 180. Two such cards, the gap of 10 and the insets of 20 fill the 390 exactly.
    const qreal w = kit::Screen::mainWidth();
    if (m_isViewWithCatalog)
        return QSizeF(w - 2 * kCardInset, kit::Fonts::scaled(kCatalogItemHeight));
    return QSizeF((w - 2 * kCardInset - kGridColumnGap) / 2, kit::Fonts::scaled(kGridItemHeight));
}

void MainViewController::styleNavigationBar()
{
    // Without a back button, the way from here to the sign-in screen is the menu's sign-out, which
    // also ends the session.
    navigationItem()->setHidesBackButton(true, true);
    setTitle(StorageAuthentication::shared().authentication()->userName());
    NavigationBarStyle::apply(this);
}

void MainViewController::applyCardLayout()
{
    auto* layout = new kit::FlowLayout;
    layout->setItemSize(cardSize());
    layout->setSectionInset(QMarginsF(kCardInset, kCardInset, kCardInset, 0));
    // Rows may touch, because each cell leaves DeviceViewCell::kCardGap unpainted at its bottom.
    // This is also why the section's bottom inset is 0.
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    // The cells change with the layout: both in one pass.
    m_collectionView->performBatchUpdates([&] {
        m_collectionView->reloadData();
        m_collectionView->setCollectionViewLayout(layout, true);
    });
}

void MainViewController::loadProfile()
{
    // The devices come with the visitor in the profile. Just an accepted answer replaces
    // m_devices; the reload has its own step, finished.
    ScreenExchange::ask<GetProfileAnswer>(
        this, m_aView, this,
        {.question = [] { return std::make_shared<GetProfileQuestion>(); },
         .fallback = tr("Шлагбаумы недоступны. Проверьте доступность шлагбаумов и перезапустите приложение"),
         .accepted = [this](const GetProfileAnswer& profile) { m_devices = profile.visitor()->barriers(); },
         .finished = [this] { m_collectionView->reloadData(); }});
}

int MainViewController::numberOfItemsInSection(kit::CollectionView*, int)
{
    return static_cast<int>(m_devices.size());
}

kit::CollectionViewCell* MainViewController::cellForItemAt(kit::CollectionView* collectionView,
                                                           const kit::IndexPath& indexPath)
{
    auto* cell = collectionView->dequeueReusableCell<DeviceViewCell>(DeviceViewCell::reuseIdentifier, indexPath);
    // An index outside the list leaves the cell unconfigured. Such a cell has no screen, so its
    // open button does nothing.
    if (cell && indexPath.item >= 0 && indexPath.item < m_devices.size())
        cell->configure(m_devices.at(indexPath.item), this, m_isViewWithCatalog);
    return cell;
}

void MainViewController::showMenu(QWidget* sender)
{
    m_menu->setAnchorView(sender);
    QPointer<MainViewController> self(this);
    // The menu keeps this action after the call returns, so it holds a QPointer and not a bare
    // this.
    m_menu->setSelectionAction([self](int index, const QString&) {
        if (self)
            self->menuSelected(index);
    });
    m_menu->show();
}

void MainViewController::menuSelected(int index)
{
    const QList<MenuItem> items = menuItems();
    if (index < 0 || index >= items.size())
        return;
    // Index 3 is the layout row and 5 the exit row of menuItems(). Anything else in range is
    // pushed by its identifier: index 4, for example, opens ChangePasswordViewController.
    switch (index) {
    case 3:
        switchLayout();
        return;
    case 5:
        signOut();
        return;
    default:
        push(items.at(index).identifier);
    }
}

void MainViewController::push(const QString& identifier)
{
    kit::NavigationController* nav = navigationController();
    if (!nav)
        return;
    nav->pushViewController(kit::Storyboard::main().instantiateViewController(identifier), true);
}

void MainViewController::switchLayout()
{
    // The choice lives in three places: this screen, the shared setting's memory and the stored
    // value. store() leaves the memory alone and the shared setting reads storage just once, so
    // without setIsViewWithCatalog a barrier screen made later in the same run would open in the
    // old layout.
    m_isViewWithCatalog = !m_isViewWithCatalog;
    StorageSetting& setting = StorageSetting::shared();
    setting.setIsViewWithCatalog(m_isViewWithCatalog);
    setting.store(m_isViewWithCatalog);
    applyCardLayout();
}

void MainViewController::signOut()
{
    // The session ends first, so the sign-in screen at the root of the stack does not come back
    // while the old one still stands. This happens even without a navigation controller.
    Session::signOut();
    if (kit::NavigationController* nav = navigationController())
        nav->popToRootViewController(true);
}
