/*
 * Shows the journal as a paged list under a bar of filter chips. reloadFromFirstPage empties
 * everything and calls loadVisits, which asks with the shared filter record and appends the visits
 * of the answer; when the last row comes into view, willDisplayCell asks for the next page the
 * same way. Each restart raises m_generation, by which requests begun earlier are recognised as
 * outdated. The page number, the total count and the visits loaded together decide whether more is
 * to come, so they are reset together.
 */
#include "journal/VisitsViewController.h"

#include "journal/FilterChips.h"
#include "journal/FilterToolBarViewCell.h"
#include "journal/GetVisitsAnswer.h"
#include "journal/GetVisitsQuestion.h"
#include "journal/NavigationBarStyle.h"
#include "journal/StorageFilters.h"
#include "journal/Visit.h"
#include "journal/VisitViewCell.h"
#include "kit/DispatchQueue.h"
#include "kit/ui/AlignedFlowLayout.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "profile/StorageVisitor.h"
#include "screens/ScreenExchange.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QShortcut>

namespace {
constexpr int kChipInset = 8;
constexpr int kChipSpacing = 6;
} // namespace

VisitsViewController::VisitsViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_collectionViewFilters(new kit::CollectionView(this)),
      m_collectionView(new kit::CollectionView(this)),
      m_txtEmptyData(new QLabel(this))
{
    setObjectName(QStringLiteral("VisitsViewController"));
    setTitle(tr("Журнал"));
    setBackgroundColor(Qt::white);
    m_collectionViewFilters->setObjectName(QStringLiteral("collectionViewFilters"));
    m_collectionViewFilters->setBackgroundColor(Qt::white);
    m_collectionViewFilters->setScrollEnabled(false);
    m_collectionViewFilters->registerCell<FilterToolBarViewCell>(FilterToolBarViewCell::reuseIdentifier);
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setBackgroundColor(Qt::white);
    m_collectionView->setAccessibleName(tr("Журнал посещений"));
    m_collectionView->registerCell<VisitViewCell>(VisitViewCell::reuseIdentifier);
    // The same class under a second identifier, so that cellForItemAt can ask for a loading cell
    // apart from the cells that show visits.
    m_collectionView->registerCell(VisitViewCell::loadingReuseIdentifier, [] {
        auto* cell = new VisitViewCell;
        cell->setObjectName(VisitViewCell::loadingReuseIdentifier);
        return cell;
    });
    connect(m_collectionView, &kit::CollectionView::didScroll, this, &VisitsViewController::listScrolled);

    m_txtEmptyData->setObjectName(QStringLiteral("txtEmptyData"));
    m_txtEmptyData->setText(tr("За выбранный период посещений нет"));
    m_txtEmptyData->setAlignment(Qt::AlignCenter);
    m_txtEmptyData->setWordWrap(true);
    QPalette palette = m_txtEmptyData->palette();
    palette.setColor(QPalette::WindowText, kit::Colors::gray());
    m_txtEmptyData->setPalette(palette);
    m_txtEmptyData->hide();

    m_btnFilters = kit::BarButtonItem::withImage(QStringLiteral("ic_filter"), [this] { openFilters(); });
    m_btnFilters->setObjectName(QStringLiteral("btnFilters"));
    m_btnFilters->setTitle(tr("Фильтры"));
    m_btnFilters->setToolTip(tr("Фильтры (Ctrl+F)"));
    navigationItem()->setRightBarButtonItem(m_btnFilters);

    // Ctrl+F opens the filters; Escape goes back as on every screen.
    auto* filters = new QShortcut(QKeySequence::Find, this);
    // The shortcut works only while the focus is on this screen or a widget inside it; the focus
    // policy below lets the screen itself take the focus when no child has it.
    filters->setContext(Qt::WidgetWithChildrenShortcut);
    connect(filters, &QShortcut::activated, this, &VisitsViewController::openFilters);
    setFocusPolicy(Qt::StrongFocus);
}

VisitsViewController::~VisitsViewController() = default;

void VisitsViewController::viewDidLoad()
{
    // Reset here and not in reloadFromFirstPage: that one also runs after a single chip is removed
    // and would drop the remaining filters with it.
    StorageFilters::shared().filters()->reset();
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_collectionViewFilters->setDataSource(this);
    m_collectionViewFilters->setDelegate(this);
}

void VisitsViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    NavigationBarStyle::apply(this);
    m_txtEmptyData->hide();
    installLayouts();
    // Starting over at each appearance picks up whatever was changed in the shared filters in the
    // meantime.
    reloadFromFirstPage();
}

void VisitsViewController::reloadFromFirstPage()
{
    // Raised before loadVisits takes its copy, so the new request carries the new number and the
    // ones begun before no longer match.
    ++m_generation;
    m_pagingHeld = false;
    m_page = 0;
    m_visits.clear();
    m_activeFilters.clear();
    m_countVisits = 0;
    // Shows the emptied list at once, without waiting for the answer.
    reload();
    m_collectionView->setContentOffset(QPointF(0, 0));
    loadVisits(true);
}

// Runs at each appearance, so the row size follows the screen width and text scale of that moment.
void VisitsViewController::installLayouts()
{
    auto* list = new kit::FlowLayout;
    list->setItemSize(QSizeF(kit::Screen::mainWidth(), kit::Fonts::scaled(kItemHeight)));
    list->setSectionInset(QMarginsF(0, 0, 0, 0));
    list->setMinimumLineSpacing(0);
    list->setMinimumInteritemSpacing(0);
    m_collectionView->setCollectionViewLayout(list, true);

    auto* chips = new kit::AlignedFlowLayout;
    chips->setSectionInset(QMarginsF(kChipInset, kChipInset, kChipInset, kChipInset));
    chips->setMinimumLineSpacing(kChipSpacing);
    chips->setMinimumInteritemSpacing(kChipSpacing);
    m_collectionViewFilters->setCollectionViewLayout(chips);
}

void VisitsViewController::loadVisits(bool showLoader)
{
    const auto filters = StorageFilters::shared().filters();
    // Pages count from 0: if pageSize were 20, page 3 would start at offset 60.
    filters->setOffset(m_page * Filters::pageSize);
    buildActiveFilters();
    // Copies, because m_generation and m_page may have moved on by the time the answer comes.
    const quint64 generation = m_generation;
    const qint64 askedPage = m_page;
    // Shared by the two callbacks below, which outlive this call: it stays false unless an answer
    // was accepted, and that is how the finishing step knows a failed page.
    auto accepted = std::make_shared<bool>(false);
    ScreenExchange::ask<GetVisitsAnswer>(
        this, m_aView, this,
        {.question = [filters] { return std::make_shared<GetVisitsQuestion>(filters); },
         .fallback = tr("Ошибка преобразования ответа при загрузке журнала"),
         .accepted =
             [this, accepted](const GetVisitsAnswer& answer) {
                 *accepted = true;
                 // Appending also suits page 0, as reloadFromFirstPage has cleared the list before
                 // asking.
                 m_visits.append(answer.visits());
                 m_countVisits = answer.count();
             },
         .finished =
             [this, accepted, askedPage] {
                 // A failed page is asked again the next time its row comes into view.
                 if (!*accepted && askedPage > 0 && m_page == askedPage) {
                     // Takes back the step made in willDisplayCell: if page 3 fails, m_page
                     // returns to 2 and the next attempt asks for 3 again. Page 0 has nothing to
                     // step back to.
                     m_page = askedPage - 1;
                     // Without the hold, the reload below could display the last row again and
                     // repeat a failing request at once, over and over. listScrolled lifts it.
                     m_pagingHeld = true;
                 }
                 m_txtEmptyData->setVisible(m_visits.isEmpty());
                 reload();
             },
         .stillCurrent = [this, generation] { return generation == m_generation; },
         .overlay = showLoader});
}

void VisitsViewController::buildActiveFilters()
{
    m_activeFilters =
        FilterChips::build(*StorageFilters::shared().filters(), StorageVisitor::shared().visitor()->barriers());
    m_collectionViewFilters->reloadData();
    fitChipBar();
}

void VisitsViewController::removeFilter(const Filter& filter)
{
    // The filter may be an element of m_activeFilters, which reloadFromFirstPage clears, so it
    // must not be used after that call.
    FilterChips::remove(*StorageFilters::shared().filters(), filter);
    reloadFromFirstPage();
}

void VisitsViewController::reload()
{
    m_collectionView->reloadData();
    m_collectionViewFilters->reloadData();
    fitChipBar();
}

void VisitsViewController::fitChipBar()
{
    // The bar grows to show every row of chips.
    QPointer<VisitsViewController> self(this);
    // The work waits for a later turn of the main queue, by which time the screen may be gone;
    // hence the guarded pointer.
    kit::DispatchQueue::main().async([self] {
        if (!self)
            return;
        // The layout must be brought up to date first, or contentSize would still describe the
        // previous chips.
        self->m_collectionViewFilters->layoutIfNeeded();
        // Rounded up so that the last row of chips is not cut: 41.2 becomes 42.
        const int height = qCeil(self->m_collectionViewFilters->contentSize().height());
        if (height != self->m_heightViewFilters) {
            self->m_heightViewFilters = height;
            self->relayout();
        }
    });
}

bool VisitsViewController::isLoadingRow(int row) const
{
    // At least 1, as the next line divides by it.
    const qint64 limit = std::max<qint64>(1, StorageFilters::shared().filters()->limit());
    // With a limit of 20 and a count of 45 this gives 2: pages 0 and 1 have a successor, page 2
    // does not. In an empty list the last row is -1, which matches no row.
    const qint64 pages = m_countVisits / limit;
    return m_page < pages && row == m_visits.size() - 1;
}

int VisitsViewController::numberOfItemsInSection(kit::CollectionView* collectionView, int)
{
    // Both collection views use this object as their data source, so the pointer tells which one
    // is asking.
    if (collectionView == m_collectionViewFilters)
        return int(m_activeFilters.size());
    return int(m_visits.size());
}

kit::CollectionViewCell* VisitsViewController::cellForItemAt(kit::CollectionView* collectionView,
                                                             const kit::IndexPath& indexPath)
{
    const int row = indexPath.item;
    if (collectionView == m_collectionViewFilters) {
        auto* chip = collectionView->dequeueReusableCell<FilterToolBarViewCell>(FilterToolBarViewCell::reuseIdentifier,
                                                                                indexPath);
        // The chip may be as wide as the bar less its two insets: 344 in a bar 360 wide. A row
        // outside the list leaves the cell unconfigured.
        if (chip && row >= 0 && row < m_activeFilters.size())
            chip->configure(m_activeFilters.at(row), this, width() - 2 * kChipInset);
        return chip;
    }
    // The loading cell stands in place of the last visit and is no extra row: with 20 visits
    // loaded and more to come, row 19 shows it, and its visit appears once the next page has been
    // appended.
    if (isLoadingRow(row)) {
        auto* loading =
            collectionView->dequeueReusableCell<VisitViewCell>(VisitViewCell::loadingReuseIdentifier, indexPath);
        if (loading)
            loading->configureLoading();
        return loading;
    }
    auto* cell = collectionView->dequeueReusableCell<VisitViewCell>(VisitViewCell::reuseIdentifier, indexPath);
    if (cell && row >= 0 && row < m_visits.size()) {
        cell->addLine(true, kit::Colors::lightGray(), 0.5);
        cell->configure(m_visits.at(row), this);
    }
    return cell;
}

void VisitsViewController::willDisplayCell(kit::CollectionView* collectionView, kit::CollectionViewCell*,
                                           const kit::IndexPath& indexPath)
{
    if (collectionView != m_collectionView || m_pagingHeld || !isLoadingRow(indexPath.item))
        return;
    ++m_page;
    // Not now: the list may be in the middle of placing its cells.
    QPointer<VisitsViewController> self(this);
    // If the journal starts over before the queued call runs, m_page is 0 again; without this
    // check page 0 would be asked for twice and its visits appended twice.
    const quint64 generation = m_generation;
    kit::DispatchQueue::main().async([self, generation] {
        if (self && self->m_generation == generation)
            self->loadVisits(false);
    });
}

void VisitsViewController::listScrolled()
{
    if (!m_pagingHeld)
        return;
    // The hold stays while the last row is in view. Once that row has been scrolled away, bringing
    // it back asks for the failed page again.
    const int last = int(m_visits.size()) - 1;
    for (const kit::IndexPath& ip : m_collectionView->indexPathsForVisibleItems())
        if (ip.item == last)
            return;
    m_pagingHeld = false;
}

void VisitsViewController::openFilters()
{
    kit::NavigationController* nav = navigationController();
    // The button and the shortcut both end here; the check keeps a second activation from pushing
    // another filter screen over the first.
    if (!nav || nav->topViewController() != this)
        return;
    nav->pushViewController(kit::Storyboard::main().instantiateViewController(QStringLiteral("FiltersViewController")),
                            true);
}

void VisitsViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    // The cast gives null until installLayouts has set the list's layout, and a resize may come
    // before that.
    if (auto* layout = qobject_cast<kit::FlowLayout*>(m_collectionView->collectionViewLayout())) {
        const QSizeF size(kit::Screen::mainWidth(), kit::Fonts::scaled(kItemHeight));
        if (layout->itemSize() != size)
            layout->setItemSize(size);
    }
    relayout();
    // A different width can break the chips into more or fewer rows.
    fitChipBar();
}

void VisitsViewController::relayout()
{
    m_collectionViewFilters->setGeometry(0, 0, width(), m_heightViewFilters);
    // The list gets what the bar leaves, never less than 0: a bar of 120 in a screen 100 high
    // gives 0.
    m_collectionView->setGeometry(0, m_heightViewFilters, width(), std::max(0, height() - m_heightViewFilters));
    m_txtEmptyData->setGeometry(20, m_heightViewFilters + 40, std::max(0, width() - 40), 60);
    // The label overlaps the list, its sibling, and would be hidden behind it if the list were
    // higher in the stack.
    m_txtEmptyData->raise();
}
