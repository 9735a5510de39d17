/*
 * Shows the profile's barriers as cards in a collection view and leads to the other screens
 * through a drop-down menu. viewDidLoad reads the saved layout choice, applies it and asks for the
 * profile; the accepted answer fills m_devices, and the reload after it brings the cards in
 * through the data source methods. m_devices and m_isViewWithCatalog are shared by these methods,
 * and a change to either needs a reload to reach the cards. Menu rows are told apart by index
 * alone, so menuItems and menuSelected must agree on the order.
 */
#include "barriers/MainViewController.h"

#include "barriers/Device.h"
#include "barriers/DeviceViewCell.h"
#include "barriers/MyCell.h"
#include "barriers/StorageSetting.h"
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
#include "screens/ScreenExchange.h"

namespace {

constexpr int kMenuWidth = 250;

// The navigation-bar colours of the signed-in screens.
QColor barColor()
{
    // The components run from 0 to 1; in 8-bit terms this is about 47, 127, 237.
    return QColor::fromRgbF(0.18413597f, 0.4987284f, 0.9307379f, 1.0f);
}

QColor barButtonTint()
{
    return QColor::fromRgbF(1.0f, 0.99997437f, 0.9999913f, 1.0f);
}

} // namespace

// The order is part of the contract: menuSelected handles index 3 (layout) and index 5 (sign-out)
// itself, the two rows with an empty identifier. A row inserted before them shifts both numbers.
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
    // The icon names are captured by value because this handler can run after the constructor's
    // local list is gone. A cell of another class or an index without an icon is left as it is.
    m_menu->setCustomCellConfiguration([icons](int index, const QString&, kit::DropDownCell* cell) {
        auto* row = dynamic_cast<MyCell*>(cell);
        if (!row || index < 0 || index >= icons.size())
            return;
        row->myImageView()->setImage(kit::Images::named(icons.at(index)));
        row->myImageView()->setTintColor(kit::Colors::darkGray());
    });

    m_menuButton = kit::BarButtonItem::withImage(QStringLiteral("ic_menu"), {});
    m_menuButton->setObjectName(QStringLiteral("showMenu"));
    // m_menuButton is read when the action runs, so the menu is anchored to the view the button
    // has at that moment.
    m_menuButton->setAction([this] { showMenu(m_menuButton->view()); });
    navigationItem()->setRightBarButtonItem(m_menuButton);
}

MainViewController::~MainViewController() = default;

QWidget* MainViewController::aView() const
{
    return m_aView.view();
}

// The stored choice has to be read before applyCardLayout, which sizes the cards by it. Until the
// profile is accepted m_devices is empty, so the first reload shows no cards.
void MainViewController::viewDidLoad()
{
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_isViewWithCatalog = StorageSetting::shared().isViewWithCatalog();
    styleNavigationBar();
    applyCardLayout();
    loadProfile();
}

void MainViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    styleNavigationBar();
}

void MainViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    m_collectionView->setGeometry(rect());
    // The card width follows the main screen's width.
    if (auto* layout = qobject_cast<kit::FlowLayout*>(m_collectionView->collectionViewLayout())) {
        // With a main width of 400 the wide card is 380 and the grid card 185, so two grid cards
        // (370) fit between the side insets of 10 each. The size is set only when it differs from
        // the layout's present one.
        const qreal w = kit::Screen::mainWidth();
        const QSizeF size = m_isViewWithCatalog ? QSizeF(w - 20, kit::Fonts::scaled(kCatalogItemHeight))
                                                : QSizeF(w * 0.5 - 15, kit::Fonts::scaled(kGridItemHeight));
        if (layout->itemSize() != size)
            layout->setItemSize(size);
    }
}

// Runs on load and again before each appearance, because the bar belongs to the navigation
// controller and another screen may have restyled it. The title is set even when there is no
// navigation controller.
void MainViewController::styleNavigationBar()
{
    navigationItem()->setHidesBackButton(true, true);
    setTitle(StorageAuthentication::shared().authentication()->userName());
    kit::NavigationController* nav = navigationController();
    if (!nav)
        return;
    kit::NavigationBar* bar = nav->navigationBar();
    bar->setTranslucent(false);
    bar->setBarTintColor(barColor());
    bar->setTitleTextColor(barButtonTint());
    bar->setTintColor(barButtonTint());
}

// Makes a new layout on each call. The size formula is repeated in resizeEvent; change both
// together, or the next resize replaces the size chosen here.
void MainViewController::applyCardLayout()
{
    const qreal w = kit::Screen::mainWidth();
    auto* layout = new kit::FlowLayout;
    layout->setItemSize(m_isViewWithCatalog ? QSizeF(w - 20, kit::Fonts::scaled(kCatalogItemHeight))
                                            : QSizeF(w * 0.5 - 15, kit::Fonts::scaled(kGridItemHeight)));
    layout->setSectionInset(QMarginsF(10, 10, 10, 0));
    // Rows need no spacing of their own: each card is drawn DeviceViewCell::kCardGap shorter than
    // its cell.
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    // The cells change with the layout: both in one pass.
    m_collectionView->performBatchUpdates([&] {
        m_collectionView->reloadData();
        m_collectionView->setCollectionViewLayout(layout, true);
    });
}

// An accepted answer replaces the whole list instead of adding to it, so barriers no longer in the
// profile drop out at the next reload.
void MainViewController::loadProfile()
{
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
    // The current layout flag is passed on every configure, so a reused cell does not keep the
    // previous layout. An index outside the list yields the cell unconfigured.
    auto* cell = collectionView->dequeueReusableCell<DeviceViewCell>(DeviceViewCell::reuseIdentifier, indexPath);
    if (cell && indexPath.item >= 0 && indexPath.item < m_devices.size())
        cell->configure(m_devices.at(indexPath.item), this, m_isViewWithCatalog);
    return cell;
}

void MainViewController::showMenu(QWidget* sender)
{
    m_menu->setAnchorView(sender);
    // The guarded pointer becomes null when the screen is destroyed, so a choice arriving after
    // that does nothing.
    QPointer<MainViewController> self(this);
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
    // Checked before the storyboard is asked, so no screen is created that could not be pushed.
    kit::NavigationController* nav = navigationController();
    if (!nav)
        return;
    nav->pushViewController(kit::Storyboard::main().instantiateViewController(identifier), true);
}

void MainViewController::switchLayout()
{
    // The flag is flipped first because the three steps below use it. store leaves the value in
    // memory alone, so setIsViewWithCatalog is needed too: a screen loaded later reads the shared
    // instance, not the defaults.
    m_isViewWithCatalog = !m_isViewWithCatalog;
    StorageSetting& setting = StorageSetting::shared();
    setting.setIsViewWithCatalog(m_isViewWithCatalog);
    setting.store(m_isViewWithCatalog);
    applyCardLayout();
}

void MainViewController::signOut()
{
    // The session ends even without a navigation controller; only the return to the root screen
    // depends on one.
    Session::signOut();
    if (kit::NavigationController* nav = navigationController())
        nav->popToRootViewController(true);
}
