/*
 * Lists the profile's barriers with switches and keeps the selection only in the shared filter
 * record. The cells add or remove device numbers themselves and then call valueChanged, which
 * marks the filters as in use and returns to the first page. showData and clearFilters set the
 * record's show flag and leave the screen. The same record decides, at each appearance, whether
 * the clear button is enabled and the show button visible.
 */
#include "journal/ui/FilterDevicesViewController.h"

#include "barriers/Device.h"
#include "journal/StorageFilters.h"
#include "journal/ui/FilterDeviceViewCell.h"
#include "kit/DispatchQueue.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "profile/StorageVisitor.h"
#include "screens/NavigationBarStyle.h"

#include <QBoxLayout>
#include <QPointer>

namespace {
// The show button's band under the list, and the button's margins in it.
constexpr int kButtonArea = 68;
constexpr int kButtonSide = 16;
constexpr int kButtonTopBottom = 12;
constexpr int kCornerRadius = 8;
} // namespace

FilterDevicesViewController::FilterDevicesViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_collectionView(new kit::CollectionView(this)),
      m_btnShow(new kit::Button(tr("Показать"), this))
{
    setObjectName(QStringLiteral("FilterDevicesViewController"));
    setTitle(tr("Барьеры"));
    setBackgroundColor(kit::Colors::groupedBackground());
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setAccessibleName(tr("Барьеры"));
    m_collectionView->setBackgroundColor(kit::Colors::groupedBackground());
    m_collectionView->registerCell<FilterDeviceViewCell>(FilterDeviceViewCell::reuseIdentifier);

    m_btnClearFilters =
        new kit::BarButtonItem(tr("Очистить"), kit::BarButtonItem::Style::plain, [this] { clearFilters(); });
    m_btnClearFilters->setObjectName(QStringLiteral("btnClearFilters"));
    navigationItem()->setRightBarButtonItem(m_btnClearFilters);

    m_btnShow->setObjectName(QStringLiteral("btnShow"));
    m_btnShow->setAccessibleName(tr("Показать"));
    m_btnShow->setTitleColor(Qt::white);
    m_btnShow->setBackgroundColor(kit::Colors::systemBlue());
    m_btnShow->setCornerRadius(kCornerRadius);
    m_btnShow->setFocusPolicy(Qt::StrongFocus);
    // Only the band grows with the text, not its margins: a scaled band of 68 leaves 68 - 2 * 12 =
    // 44 for the button, one of 100 leaves 76.
    m_btnShow->setMinimumHeight(kit::Fonts::scaled(kButtonArea) - 2 * kButtonTopBottom);
    connect(m_btnShow, &QAbstractButton::clicked, this, &FilterDevicesViewController::showData);

    // The list over the whole screen; under it the show button's band, when the button is shown.
    auto* band = new QVBoxLayout;
    band->setContentsMargins(kButtonSide, kButtonTopBottom, kButtonSide, kButtonTopBottom);
    band->addWidget(m_btnShow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_collectionView, 1);
    layout->addLayout(band);
}

FilterDevicesViewController::~FilterDevicesViewController() = default;

void FilterDevicesViewController::viewDidLoad()
{
    // The way back (to the filters or the rule editor) is at once, not animated: the screen below
    // takes taps (its show or save button) as soon as it is there again.
    navigationItem()->setBackAnimated(false);
    // The barriers are the profile's: a profile that comes while the screen is open fills it.
    connect(StorageVisitor::shared().changes(), &VisitorChanges::changed, this,
            [this] { m_collectionView->reloadData(); });
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
}

void FilterDevicesViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    NavigationBarStyle::apply(this);
    const auto filters = StorageFilters::shared().filters();
    styleClearButton(filters->useFilters());
    // A box layout gives no room to a nested layout whose widgets are all hidden, so without the
    // button the list also takes over the band and its margins.
    m_btnShow->setVisible(!filters->useGuestRule());
    auto* layout = new kit::FlowLayout;
    layout->setItemSize(QSizeF(kit::Screen::mainWidth(), kit::Fonts::scaled(kItemHeight)));
    layout->setSectionInset(QMarginsF(0, 0, 0, 0));
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    m_collectionView->setCollectionViewLayout(layout, true);
    // The queued reload may run after the screen is destroyed; the pointer is then null and
    // nothing happens.
    QPointer<FilterDevicesViewController> self(this);
    kit::DispatchQueue::main().async([self] {
        if (self)
            self->m_collectionView->reloadData();
    });
}

void FilterDevicesViewController::styleClearButton(bool enabled)
{
    m_btnClearFilters->setEnabled(enabled);
    // The second branch is written as an optional because std::nullopt and a bare QColor have no
    // common type for the conditional.
    m_btnClearFilters->setTintColor(enabled ? std::nullopt : std::optional<QColor>(kit::Colors::clear()));
}

// Called by a cell once it has updated the devices. The filters count as in use after any change,
// even when the last device was switched off.
void FilterDevicesViewController::valueChanged()
{
    styleClearButton(true);
    const auto filters = StorageFilters::shared().filters();
    filters->setUseFilters(true);
    // An offset left from a later page would skip the first visits of the new selection.
    filters->setOffset(0);
}

void FilterDevicesViewController::clearFilters()
{
    const auto filters = StorageFilters::shared().filters();
    filters->reset();
    // Set after the reset, so that both flags hold whatever values the reset leaves in them.
    filters->setUseFilters(false);
    filters->setShowData(true);
    // Outside a navigation controller only the record changes and the screen stays.
    if (kit::NavigationController* nav = navigationController())
        nav->popViewController(false);
}

void FilterDevicesViewController::showData()
{
    const auto filters = StorageFilters::shared().filters();
    filters->setOffset(0);
    filters->setShowData(true);
    if (kit::NavigationController* nav = navigationController())
        nav->popViewController(false);
}

int FilterDevicesViewController::numberOfItemsInSection(kit::CollectionView*, int)
{
    // Nothing is cached here: the count and the cells both read the profile's current barriers, so
    // a reload is enough to show a changed profile.
    return int(StorageVisitor::shared().visitor()->barriers().size());
}

kit::CollectionViewCell* FilterDevicesViewController::cellForItemAt(kit::CollectionView* collectionView,
                                                                    const kit::IndexPath& indexPath)
{
    auto* cell =
        collectionView->dequeueReusableCell<FilterDeviceViewCell>(FilterDeviceViewCell::reuseIdentifier, indexPath);
    // Keeps the list alive while the reference to one of its elements is in use below.
    const QList<std::shared_ptr<Device>> barriers = StorageVisitor::shared().visitor()->barriers();
    // Covers a profile that has become shorter since the rows were counted; such a row gets an
    // unconfigured cell.
    if (cell && indexPath.item >= 0 && indexPath.item < barriers.size()) {
        const auto& device = barriers.at(indexPath.item);
        // The switch is set from the record each time, so a reused cell does not keep the state of
        // the device it showed before.
        cell->configure(device, StorageFilters::shared().filters()->deviceIDs().contains(device->ID()), this);
    }
    return cell;
}
