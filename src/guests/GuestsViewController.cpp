#include "guests/GuestsViewController.h"

#include "guests/GetGuestsAnswer.h"
#include "guests/GetGuestsQuestion.h"
#include "guests/Guest.h"
#include "guests/GuestViewCell.h"
#include "guests/StorageGuest.h"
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

#include <QLabel>
#include <QShortcut>

GuestsViewController::GuestsViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_collectionView(new kit::CollectionView(this)),
      m_emptyData(new QLabel(this)),
      m_filters(std::make_shared<Filters>())
{
    setObjectName(QStringLiteral("GuestsViewController"));
    setTitle(tr("Гости"));
    setBackgroundColor(kit::Colors::white());
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setAccessibleName(tr("Гости"));
    m_collectionView->setBackgroundColor(kit::Colors::white());
    m_collectionView->registerCell<GuestViewCell>(GuestViewCell::reuseIdentifier);
    connect(m_collectionView, &kit::CollectionView::didScroll, this, &GuestsViewController::listScrolled);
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
    m_emptyData->hide();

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
    m_page = 0;
    auto* layout = new kit::FlowLayout;
    layout->setItemSize(QSizeF(kit::Screen::mainWidth(), kit::Fonts::scaled(kItemHeight)));
    layout->setSectionInset(QMarginsF(0, 0, 0, 0));
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    m_collectionView->setCollectionViewLayout(layout);
}

void GuestsViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    NavigationBarStyle::apply(this);
    ++m_generation;
    m_pagingHeld = false;
    m_page = 0;
    m_countGuests = 0;
    m_guests.clear();
    m_collectionView->reloadData();
    m_collectionView->setContentOffset(QPointF(0, 0));
    loadGuests(true);
}

void GuestsViewController::loadGuests(bool showLoader)
{
    m_filters->setOffset(m_page * m_filters->limit());
    const std::optional<QString> query = m_filters->query();
    const qint64 limit = m_filters->limit();
    const qint64 offset = m_filters->offset();
    const quint64 generation = m_generation;
    const qint64 askedPage = m_page;
    auto accepted = std::make_shared<bool>(false);
    ScreenExchange::ask<GetGuestsAnswer>(
        this, m_aView, this,
        {.question = [query, limit, offset] { return std::make_shared<GetGuestsQuestion>(query, limit, offset); },
         .fallback = tr("Ошибка преобразования ответа при загрузке гостей"),
         .accepted =
             [this, accepted](const GetGuestsAnswer& answer) {
                 *accepted = true;
                 m_guests.append(answer.guests());
                 m_countGuests = answer.count();
             },
         .finished =
             [this, accepted, askedPage] {
                 // A failed page is asked again the next time its loading row comes into view.
                 if (!*accepted && askedPage > 0 && m_page == askedPage) {
                     m_page = askedPage - 1;
                     m_pagingHeld = true;
                 }
                 refresh();
             },
         .stillCurrent = [this, generation] { return generation == m_generation; },
         .messageWhenMoved = false,
         .overlay = showLoader});
}

void GuestsViewController::refresh()
{
    m_emptyData->setVisible(m_guests.isEmpty());
    m_collectionView->reloadData();
}

void GuestsViewController::removeItem(const kit::IndexPath& indexPath)
{
    // The index comes from a row and may no longer fit the list, for instance after a reload
    // emptied it; such a call is ignored.
    if (indexPath.item < 0 || indexPath.item >= m_guests.size())
        return;
    m_guests.removeAt(indexPath.item);
    refresh();
}

void GuestsViewController::createGuest()
{
    kit::NavigationController* nav = navigationController();
    // Once another screen is on top, a second click or key press does nothing, so the detail
    // screen is not pushed twice.
    if (!nav || nav->topViewController() != this)
        return;
    // The holder must be filled before the push, since the detail screen works on the guest kept
    // there.
    StorageGuest::shared().setGuest(std::make_shared<Guest>());
    nav->pushViewController(
        kit::Storyboard::main().instantiateViewController(QStringLiteral("GuestDetailViewController")), true);
}

bool GuestsViewController::morePages() const
{
    // At least 1, so the division below cannot be by zero.
    const qint64 limit = std::max<qint64>(1, m_filters->limit());
    // Whole-number division: with 45 guests and a limit of 20 the result is 2, so pages 0 and 1
    // have a successor and page 2 is the last.
    return m_page < m_countGuests / limit;
}

bool GuestsViewController::isLoadingRow(int row) const
{
    // The spinner has no extra row but stands in for the last loaded guest: with 20 of 45 loaded,
    // row 19 is the spinner. That guest appears once the next page has arrived and the row is no
    // longer last. An empty list has no spinner, as its last index would be -1.
    return morePages() && row == m_guests.size() - 1;
}

int GuestsViewController::numberOfItemsInSection(kit::CollectionView*, int)
{
    return int(m_guests.size());
}

kit::CollectionViewCell* GuestsViewController::cellForItemAt(kit::CollectionView* collectionView,
                                                             const kit::IndexPath& indexPath)
{
    const int row = indexPath.item;
    if (isLoadingRow(row)) {
        auto* loading =
            collectionView->dequeueReusableCell<GuestViewCell>(GuestViewCell::loadingReuseIdentifier, indexPath);
        if (loading)
            loading->configureLoading(indexPath);
        return loading;
    }
    auto* cell = collectionView->dequeueReusableCell<GuestViewCell>(GuestViewCell::reuseIdentifier, indexPath);
    if (cell && row >= 0 && row < m_guests.size())
        cell->configure(m_guests.at(row), indexPath, this, this);
    return cell;
}

void GuestsViewController::willDisplayCell(kit::CollectionView* collectionView, kit::CollectionViewCell*,
                                           const kit::IndexPath& indexPath)
{
    if (collectionView != m_collectionView || m_pagingHeld || !isLoadingRow(indexPath.item))
        return;
    ++m_page;
    // Not now: the list may be in the middle of placing its cells.
    QPointer<GuestsViewController> self(this);
    const quint64 generation = m_generation;
    kit::DispatchQueue::main().async([self, generation] {
        if (self && self->m_generation == generation)
            self->loadGuests(false);
    });
}

void GuestsViewController::listScrolled()
{
    if (!m_pagingHeld)
        return;
    const int last = int(m_guests.size()) - 1;
    for (const kit::IndexPath& ip : m_collectionView->indexPathsForVisibleItems())
        if (ip.item == last)
            return;
    m_pagingHeld = false;
}

void GuestsViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    if (auto* layout = qobject_cast<kit::FlowLayout*>(m_collectionView->collectionViewLayout())) {
        const QSizeF size(kit::Screen::mainWidth(), kit::Fonts::scaled(kItemHeight));
        // The layout is touched only when the screen width or the scaled height has really
        // changed.
        if (layout->itemSize() != size)
            layout->setItemSize(size);
    }
    relayout();
}

void GuestsViewController::relayout()
{
    m_collectionView->setGeometry(0, 0, width(), height());
    // Margins of 20 on both sides, never a negative width: 320 wide gives a label of 280, and
    // anything below 40 gives 0.
    m_emptyData->setGeometry(20, 40, std::max(0, width() - 40), 60);
    m_emptyData->raise();
}
