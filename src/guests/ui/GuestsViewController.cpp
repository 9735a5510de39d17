/*
 * Shows the guest list as a paged collection view and serves as its data source, its delegate and
 * the target of row removals. Each appearance empties m_guests and asks for the first page;
 * scrolling leads the paged list to call loadGuests again for later ones. Every request carries a
 * ticket from m_paging, which supplies the offset and lets the callbacks tell whether their load
 * is still current. Rows are addressed by their position in m_guests, so a change to that list has
 * to be followed by a reload of the view.
 */
#include "guests/ui/GuestsViewController.h"

#include "guests/GetGuestsAnswer.h"
#include "guests/GetGuestsQuestion.h"
#include "guests/Guest.h"
#include "guests/StorageGuest.h"
#include "guests/ui/GuestViewCell.h"
#include "journal/Filters.h"
#include "kit/DispatchQueue.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "screens/NavigationBarStyle.h"
#include "screens/ScreenExchange.h"

#include <QGridLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
constexpr int kEmptyTextSide = 20;
constexpr int kEmptyTextTop = 40;
constexpr int kEmptyTextHeight = 60;
} // namespace

// The paged list takes the collection view and the page limit while it is being constructed.
// Members are initialised in the order the class declares them, so m_paging must stay declared
// after m_collectionView and m_filters.
GuestsViewController::GuestsViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_collectionView(new kit::CollectionView(this)),
      m_emptyData(new QLabel(this)),
      m_filters(std::make_shared<Filters>()),
      m_paging(new PagedList(
          m_collectionView, m_filters->limit(), [this] { loadGuests(false); }, this))
{
    setObjectName(QStringLiteral("GuestsViewController"));
    setTitle(tr("Гости"));
    setBackgroundColor(kit::Colors::white());
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setAccessibleName(tr("Гости"));
    m_collectionView->setBackgroundColor(kit::Colors::white());
    m_collectionView->registerCell<GuestViewCell>(GuestViewCell::reuseIdentifier);
    m_collectionView->registerCell(GuestViewCell::loadingReuseIdentifier, [] {
        auto* cell = new GuestViewCell;
        cell->setObjectName(GuestViewCell::loadingReuseIdentifier);
        return cell;
    });

    m_emptyData->setObjectName(QStringLiteral("emptyData"));
    m_emptyData->setText(tr("Гостей пока нет"));
    m_emptyData->setAlignment(Qt::AlignCenter);
    m_emptyData->setWordWrap(true);
    QPalette palette = m_emptyData->palette();
    palette.setColor(QPalette::WindowText, kit::Colors::gray());
    m_emptyData->setPalette(palette);
    // The label lies over the top of the list, so clicks and wheel events have to pass through it
    // to the rows below.
    m_emptyData->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyData->setMinimumHeight(kEmptyTextHeight);
    m_emptyData->hide();

    // The list fills the screen; the text of an empty list lies over its top.
    auto* empty = new QVBoxLayout;
    empty->setContentsMargins(kEmptyTextSide, kEmptyTextTop, kEmptyTextSide, 0);
    empty->addWidget(m_emptyData);
    empty->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The list and the layout of the empty text share grid cell 0, 0, which makes them overlap
    // instead of dividing the height.
    layout->addWidget(m_collectionView, 0, 0);
    layout->addLayout(empty, 0, 0);
    m_emptyData->raise();

    m_btnAddGuest = kit::BarButtonItem::withImage(
        QStringLiteral("ic_add"), [this] { createGuest(); }, this);
    m_btnAddGuest->setObjectName(QStringLiteral("btnAddGuest"));
    m_btnAddGuest->setTitle(tr("Добавить гостя"));
    m_btnAddGuest->setToolTip(tr("Добавить гостя (Ctrl+N)"));
    navigationItem()->setRightBarButtonItem(m_btnAddGuest);

    // The keyboard: Ctrl+N adds a guest from anywhere on the screen, its bar included, while it is
    // shown (Escape goes back through the navigation stack).
    auto* add = new QShortcut(QKeySequence::New, this);
    add->setContext(Qt::WindowShortcut);
    connect(add, &QShortcut::activated, this, &GuestsViewController::createGuest);
    setFocusPolicy(Qt::StrongFocus);
}

GuestsViewController::~GuestsViewController() = default;

void GuestsViewController::viewDidLoad()
{
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_emptyData->hide();
    auto* layout = new kit::FlowLayout;
    layout->setItemSize(QSizeF(kit::Screen::mainWidth(), kit::Fonts::scaled(kItemHeight)));
    layout->setSectionInset(QMarginsF(0, 0, 0, 0));
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    m_collectionView->setCollectionViewLayout(layout);
}

// The list is emptied before reloadData, so the view asks for zero rows and drops the old ones
// before the new request starts. Paging is restarted before loadGuests takes its ticket, so that
// ticket belongs to the new load.
void GuestsViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    NavigationBarStyle::apply(this);
    m_paging->restart();
    m_countGuests = 0;
    m_guests.clear();
    m_collectionView->reloadData();
    m_collectionView->setContentOffset(QPointF(0, 0));
    loadGuests(true);
}

void GuestsViewController::loadGuests(bool showLoader)
{
    const PagedList::Ticket ticket = m_paging->ask();
    // The offset must be set before the question lambda is built, because the lambda copies query,
    // limit and offset at that moment. A later page that changes m_filters therefore cannot alter
    // this request.
    m_filters->setOffset(ticket.offset);
    ScreenExchange::ask<GetGuestsAnswer>(
        this, m_aView, this,
        {.question = [query = m_filters->query(), limit = m_filters->limit(),
                      offset =
                          m_filters->offset()] { return std::make_shared<GetGuestsQuestion>(query, limit, offset); },
         .fallback = tr("Ошибка преобразования ответа при загрузке гостей"),
         .accepted =
             [this, ticket](const GetGuestsAnswer& answer) {
                 m_guests.append(answer.guests());
                 m_countGuests = answer.count();
                 // Paging receives the size of this page, not of the accumulated list: when 5
                 // guests follow a first page of 20, it gets 5 while m_guests holds 25.
                 m_paging->accepted(ticket, answer.count(), answer.guests().size());
             },
         .finished =
             [this, ticket] {
                 // Judged by the accumulated list, so an empty later page does not put the text
                 // over rows already loaded.
                 m_emptyData->setVisible(m_guests.isEmpty());
                 m_paging->finished(ticket);
             },
         .stillCurrent = [this, ticket] { return m_paging->isCurrent(ticket); },
         .messageWhenMoved = false,
         .overlay = showLoader});
}

void GuestsViewController::refresh()
{
    m_emptyData->setVisible(m_guests.isEmpty());
    m_collectionView->reloadData();
}

// An index outside the list is ignored: with 3 guests, item 3 does nothing. Removing item 1 moves
// the former item 2 into its place, and the reload in refresh lets the rows be configured with
// their new indexes.
void GuestsViewController::removeItem(const kit::IndexPath& indexPath)
{
    if (indexPath.item < 0 || indexPath.item >= m_guests.size())
        return;
    m_guests.removeAt(indexPath.item);
    refresh();
}

void GuestsViewController::createGuest()
{
    kit::NavigationController* nav = navigationController();
    // Both the bar button and the shortcut end here; once another screen is on top, a repeated
    // press does not push a second detail screen.
    if (!nav || nav->topViewController() != this)
        return;
    StorageGuest::shared().setGuest(std::make_shared<Guest>());
    nav->pushViewController(
        kit::Storyboard::main().instantiateViewController(QStringLiteral("GuestDetailViewController")), true);
}

// Counts the guests held so far, not m_countGuests, which comes from the last answer.
int GuestsViewController::numberOfItemsInSection(kit::CollectionView*, int)
{
    return int(m_guests.size());
}

kit::CollectionViewCell* GuestsViewController::cellForItemAt(kit::CollectionView* collectionView,
                                                             const kit::IndexPath& indexPath)
{
    const int row = indexPath.item;
    // Asked before m_guests is read, since a loading row has no guest to show.
    if (m_paging->isLoadingRow(row, m_guests.size())) {
        auto* loading =
            collectionView->dequeueReusableCell<GuestViewCell>(GuestViewCell::loadingReuseIdentifier, indexPath);
        if (loading)
            loading->configureLoading(indexPath);
        return loading;
    }
    auto* cell = collectionView->dequeueReusableCell<GuestViewCell>(GuestViewCell::reuseIdentifier, indexPath);
    // QList::at requires a valid index, so a row outside the list returns its cell unconfigured.
    if (cell && row >= 0 && row < m_guests.size())
        cell->configure(m_guests.at(row), indexPath, this, this);
    return cell;
}

void GuestsViewController::willDisplayCell(kit::CollectionView* collectionView, kit::CollectionViewCell*,
                                           const kit::IndexPath& indexPath)
{
    // Paging gets the displayed row and the number loaded, and requests a further page through the
    // callback given in the constructor, without the overlay.
    if (collectionView == m_collectionView)
        m_paging->willDisplay(indexPath.item, m_guests.size());
}

void GuestsViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    // The cast yields null while no flow layout is installed, and the resize then changes nothing.
    // Otherwise the size is computed as in viewDidLoad and set only when it differs, sparing the
    // layout a needless update.
    if (auto* layout = qobject_cast<kit::FlowLayout*>(m_collectionView->collectionViewLayout())) {
        const QSizeF size(kit::Screen::mainWidth(), kit::Fonts::scaled(kItemHeight));
        if (layout->itemSize() != size)
            layout->setItemSize(size);
    }
}
