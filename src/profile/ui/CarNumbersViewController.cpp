#include "profile/ui/CarNumbersViewController.h"

#include "kit/DispatchQueue.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/EndEditing.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/KeyboardAvoidance.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "profile/CarNumber.h"
#include "profile/StorageVisitor.h"
#include "profile/ui/CarNumberViewCell.h"

#include <QBoxLayout>
#include <QGridLayout>

namespace {
constexpr int kAddSize = 56;
constexpr int kAddMargin = 20;
} // namespace

CarNumbersViewController::CarNumbersViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_collectionView(new kit::CollectionView(this)),
      m_btnAddCarNumber(new kit::Button(this))
{
    setObjectName(QStringLiteral("CarNumbersViewController"));
    setTitle(tr("Номера авто"));
    tabBarItem()->setImageName(QStringLiteral("ic_car"));
    setBackgroundColor(kit::Colors::groupedBackground());
    setFocusPolicy(Qt::StrongFocus);

    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setAccessibleName(tr("Номера авто"));
    m_collectionView->setBackgroundColor(kit::Colors::groupedBackground());
    m_collectionView->registerCell<CarNumberViewCell>(CarNumberViewCell::reuseIdentifier);

    // A round button over the lower right corner of the list.
    m_btnAddCarNumber->setObjectName(QStringLiteral("btnAddCarNumber"));
    m_btnAddCarNumber->setAccessibleName(tr("Добавить номер"));
    m_btnAddCarNumber->setToolTip(tr("Добавить номер"));
    m_btnAddCarNumber->setImage(QStringLiteral("ic_add"));
    m_btnAddCarNumber->setTintColor(kit::Colors::white());
    m_btnAddCarNumber->setImageSize(QSize(26, 26));
    m_btnAddCarNumber->setBackgroundColor(kit::Colors::systemBlue());
    m_btnAddCarNumber->setCornerRadius(kAddSize / 2.0);
    m_btnAddCarNumber->layer()->setShadowOpacity(0.25);
    m_btnAddCarNumber->layer()->setShadowRadius(4);
    m_btnAddCarNumber->layer()->setShadowOffset(QSizeF(0, 2));
    m_btnAddCarNumber->setFocusPolicy(Qt::TabFocus);
    m_btnAddCarNumber->setFixedSize(kAddSize, kAddSize);
    connect(m_btnAddCarNumber, &QAbstractButton::clicked, this, &CarNumbersViewController::addCarNumber);

    // The list fills the screen; the button's corner of it is laid over the list.
    auto* corner = new QHBoxLayout;
    corner->setContentsMargins(kAddMargin, kAddMargin, kAddMargin, kAddMargin);
    corner->addStretch(1);
    corner->addWidget(m_btnAddCarNumber, 0, Qt::AlignBottom);
    auto* screen = new QGridLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->addWidget(m_collectionView, 0, 0);
    screen->addLayout(corner, 0, 0);
    m_btnAddCarNumber->raise();
}

CarNumbersViewController::~CarNumbersViewController() = default;

void CarNumbersViewController::viewDidLoad()
{
    m_collectionView->setDataSource(this);
    kit::KeyboardAvoidance::endEditingOnTap(this);
    avoidKeyboard(this);
    auto* layout = new kit::FlowLayout;
    layout->setItemSize(QSizeF(kit::Screen::mainWidth(), kit::Fonts::scaled(CarNumberViewCell::kHeight)));
    layout->setSectionInset(QMarginsF());
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    m_collectionView->reloadData();
    m_collectionView->setCollectionViewLayout(layout, true);
}

// The rows are as wide as the main screen.
void CarNumbersViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    if (auto* layout = qobject_cast<kit::FlowLayout*>(m_collectionView->collectionViewLayout())) {
        const QSizeF size(kit::Screen::mainWidth(), kit::Fonts::scaled(CarNumberViewCell::kHeight));
        if (layout->itemSize() != size)
            layout->setItemSize(size);
    }
}

void CarNumbersViewController::addCarNumber()
{
    const std::shared_ptr<Visitor> visitor = StorageVisitor::shared().visitor();
    QList<std::shared_ptr<CarNumber>> list = visitor->carNumbers();
    for (const std::shared_ptr<CarNumber>& item : std::as_const(list))
        item->setIsActive(false);
    auto added = std::make_shared<CarNumber>(true);
    added->setIsActive(true);
    list.append(added);
    visitor->setCarNumbers(list);
    m_collectionView->reloadData();
    m_collectionView->scrollToItem(kit::IndexPath::forItem(static_cast<int>(list.size()) - 1),
                                   kit::CollectionView::ScrollPosition::bottom);
}

void CarNumbersViewController::backgroundTap()
{
    kit::endEditing(this);
}

void CarNumbersViewController::updateCollection()
{
    QPointer<CarNumbersViewController> self(this);
    kit::DispatchQueue::main().async([self] {
        if (self)
            self->m_collectionView->reloadData();
    });
}

int CarNumbersViewController::numberOfItemsInSection(kit::CollectionView*, int)
{
    return static_cast<int>(StorageVisitor::shared().visitor()->carNumbers().size());
}

kit::CollectionViewCell* CarNumbersViewController::cellForItemAt(kit::CollectionView* collectionView,
                                                                 const kit::IndexPath& indexPath)
{
    auto* cell = collectionView->dequeueReusableCell<CarNumberViewCell>(CarNumberViewCell::reuseIdentifier, indexPath);
    const QList<std::shared_ptr<CarNumber>> list = StorageVisitor::shared().visitor()->carNumbers();
    if (cell && indexPath.item >= 0 && indexPath.item < list.size())
        cell->configure(list.at(indexPath.item), indexPath, this, this, this);
    return cell;
}
