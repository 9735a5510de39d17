/*
 * Shows a list of visits fetched page by page under the restrictions held in the filters shared
 * through StorageFilters. Each appearance and each chip removal goes through
 * reloadFromFirstPage(), which empties the held state and calls loadVisits(); further pages are
 * asked for through the callback given to PagedList, which willDisplayCell() keeps informed. An
 * answer is appended to m_visits, the list the data source methods read, and then reported to
 * PagedList. The ticket taken before each request ties its answer to the load that asked for it.
 */
#include "journal/ui/VisitsViewController.h"

#include "journal/FilterChips.h"
#include "journal/GetVisitsAnswer.h"
#include "journal/GetVisitsQuestion.h"
#include "journal/StorageFilters.h"
#include "journal/Visit.h"
#include "journal/ui/VisitViewCell.h"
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
#include "profile/StorageVisitor.h"
#include "screens/NavigationBarStyle.h"
#include "screens/ScreenExchange.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QShortcut>

namespace {
// Where the empty journal's text stands over the list.
constexpr int kEmptyTextSide = 20;
constexpr int kEmptyTextTop = 40;
constexpr int kEmptyTextHeight = 60;
} // namespace

// Members are initialised in the order the header declares them, so m_collectionView must stay
// declared before m_paging, whose constructor is given the list. The callback handed over there
// asks for further pages without the covering loader.
VisitsViewController::VisitsViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_collectionViewFilters(new ChipBar(this, this)),
      m_collectionView(new kit::CollectionView(this)),
      m_txtEmptyData(new QLabel(this)),
      m_paging(new PagedList(
          m_collectionView, Filters::pageSize, [this] { loadVisits(false); }, this))
{
    setObjectName(QStringLiteral("VisitsViewController"));
    setTitle(tr("Журнал"));
    setBackgroundColor(Qt::white);
    m_collectionViewFilters->setObjectName(QStringLiteral("collectionViewFilters"));
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_collectionView->setBackgroundColor(Qt::white);
    m_collectionView->setAccessibleName(tr("Журнал посещений"));
    m_collectionView->registerCell<VisitViewCell>(VisitViewCell::reuseIdentifier);
    m_collectionView->registerCell(VisitViewCell::loadingReuseIdentifier, [] {
        auto* cell = new VisitViewCell;
        cell->setObjectName(VisitViewCell::loadingReuseIdentifier);
        return cell;
    });

    m_txtEmptyData->setObjectName(QStringLiteral("txtEmptyData"));
    m_txtEmptyData->setText(tr("За выбранный период посещений нет"));
    m_txtEmptyData->setAlignment(Qt::AlignCenter);
    m_txtEmptyData->setWordWrap(true);
    QPalette palette = m_txtEmptyData->palette();
    palette.setColor(QPalette::WindowText, kit::Colors::gray());
    m_txtEmptyData->setPalette(palette);
    // The label lies over the list, so without this it would take the clicks meant for the rows
    // below it.
    m_txtEmptyData->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_txtEmptyData->setMinimumHeight(kEmptyTextHeight);
    m_txtEmptyData->hide();

    // The chip bar (as tall as its rows of chips) over the list; the empty journal's text lies over
    // the top of the list.
    auto* empty = new QVBoxLayout;
    empty->setContentsMargins(kEmptyTextSide, kEmptyTextTop, kEmptyTextSide, 0);
    empty->addWidget(m_txtEmptyData);
    empty->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_collectionViewFilters, 0, 0);
    layout->addWidget(m_collectionView, 1, 0);
    // This is the same grid cell as the list, so the text overlaps it instead of taking height
    // from it; the stretch added above keeps the label at the top.
    layout->addLayout(empty, 1, 0);
    layout->setRowStretch(1, 1);
    m_txtEmptyData->raise();
    connect(m_collectionViewFilters, &ChipBar::barHeightChanged, this, [this] { this->layout()->activate(); });

    m_btnFilters = kit::BarButtonItem::withImage(QStringLiteral("ic_filter"), [this] { openFilters(); });
    m_btnFilters->setObjectName(QStringLiteral("btnFilters"));
    m_btnFilters->setTitle(tr("Фильтры"));
    m_btnFilters->setToolTip(tr("Фильтры (Ctrl+F)"));
    navigationItem()->setRightBarButtonItem(m_btnFilters);

    // Ctrl+F opens the filters; Escape goes back as on every screen.
    auto* filters = new QShortcut(QKeySequence::Find, this);
    filters->setContext(Qt::WidgetWithChildrenShortcut);
    connect(filters, &QShortcut::activated, this, &VisitsViewController::openFilters);
    setFocusPolicy(Qt::StrongFocus);
}

VisitsViewController::~VisitsViewController() = default;

void VisitsViewController::viewDidLoad()
{
    // Done when the view is loaded and not on each appearance, since a reset there would wipe the
    // restrictions just before the load that applies them.
    StorageFilters::shared().filters()->reset();
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
}

void VisitsViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    NavigationBarStyle::apply(this);
    // A message left by an earlier empty load would otherwise stay over the list until the new
    // load finishes.
    m_txtEmptyData->hide();
    installLayouts();
    reloadFromFirstPage();
}

qint64 VisitsViewController::page() const
{
    return m_paging->page();
}

void VisitsViewController::reloadFromFirstPage()
{
    // PagedList is restarted before loadVisits() takes a ticket, so that the request belongs to
    // the new load. The reload in between leaves no rows for visits that are gone, and the offset
    // goes back to the top because the next answer fills the list from its first row.
    m_paging->restart();
    m_visits.clear();
    m_activeFilters.clear();
    m_countVisits = 0;
    reload();
    m_collectionView->setContentOffset(QPointF(0, 0));
    loadVisits(true);
}

void VisitsViewController::installLayouts()
{
    auto* list = new kit::FlowLayout;
    // Rows are as wide as the screen and their height follows the font scale; resizeEvent()
    // computes the same size and must be kept in step.
    list->setItemSize(QSizeF(kit::Screen::mainWidth(), kit::Fonts::scaled(kItemHeight)));
    list->setSectionInset(QMarginsF(0, 0, 0, 0));
    list->setMinimumLineSpacing(0);
    list->setMinimumInteritemSpacing(0);
    m_collectionView->setCollectionViewLayout(list, true);
}

void VisitsViewController::loadVisits(bool showLoader)
{
    const auto filters = StorageFilters::shared().filters();
    const PagedList::Ticket ticket = m_paging->ask();
    // The shared filters are changed in place and the question is built from the same object, so
    // the offset has to be set before the request is made.
    filters->setOffset(ticket.offset);
    buildActiveFilters();
    // A chip removed while a page is on its way clears m_visits and starts another load; the
    // ticket check in stillCurrent is there to keep the late page from being appended to the new
    // list.
    ScreenExchange::ask<GetVisitsAnswer>(
        this, m_aView, this,
        {.question = [filters] { return std::make_shared<GetVisitsQuestion>(filters); },
         .fallback = tr("Ошибка преобразования ответа при загрузке журнала"),
         .accepted =
             [this, ticket](const GetVisitsAnswer& answer) {
                 m_visits.append(answer.visits());
                 m_countVisits = answer.count();
                 m_paging->accepted(ticket, answer.count(), answer.visits().size());
             },
         .finished =
             [this, ticket] {
                 // Goes by everything gathered so far, so an empty further page does not bring up
                 // the message over visits already listed.
                 m_txtEmptyData->setVisible(m_visits.isEmpty());
                 m_paging->finished(ticket);
                 m_collectionViewFilters->setChips(m_activeFilters);
             },
         .stillCurrent = [this, ticket] { return m_paging->isCurrent(ticket); },
         .overlay = showLoader});
}

void VisitsViewController::buildActiveFilters()
{
    m_activeFilters =
        FilterChips::build(*StorageFilters::shared().filters(), StorageVisitor::shared().visitor()->barriers());
    m_collectionViewFilters->setChips(m_activeFilters);
}

void VisitsViewController::removeFilter(const Filter& filter)
{
    // The restriction must leave the shared filters before the reload, because both the question
    // and the new chips are built from them.
    FilterChips::remove(*StorageFilters::shared().filters(), filter);
    reloadFromFirstPage();
}

void VisitsViewController::reload()
{
    m_collectionView->reloadData();
    m_collectionViewFilters->setChips(m_activeFilters);
}

int VisitsViewController::numberOfItemsInSection(kit::CollectionView*, int)
{
    return int(m_visits.size());
}

kit::CollectionViewCell* VisitsViewController::cellForItemAt(kit::CollectionView* collectionView,
                                                             const kit::IndexPath& indexPath)
{
    const int row = indexPath.item;
    if (m_paging->isLoadingRow(row, m_visits.size())) {
        auto* loading =
            collectionView->dequeueReusableCell<VisitViewCell>(VisitViewCell::loadingReuseIdentifier, indexPath);
        if (loading)
            loading->configureLoading();
        return loading;
    }
    auto* cell = collectionView->dequeueReusableCell<VisitViewCell>(VisitViewCell::reuseIdentifier, indexPath);
    // QList::at() needs a valid index, so a row outside the list gives back the cell unfilled, and
    // a null cell is passed on as it is.
    if (cell && row >= 0 && row < m_visits.size()) {
        cell->addLine(true, kit::Colors::lightGray(), 0.5);
        cell->configure(m_visits.at(row), this);
    }
    return cell;
}

void VisitsViewController::willDisplayCell(kit::CollectionView* collectionView, kit::CollectionViewCell*,
                                           const kit::IndexPath& indexPath)
{
    if (collectionView == m_collectionView)
        m_paging->willDisplay(indexPath.item, m_visits.size());
}

void VisitsViewController::openFilters()
{
    kit::NavigationController* nav = navigationController();
    // With another screen on top, such as the filters already opened, a repeated Ctrl+F pushes
    // nothing.
    if (!nav || nav->topViewController() != this)
        return;
    nav->pushViewController(kit::Storyboard::main().instantiateViewController(QStringLiteral("FiltersViewController")),
                            true);
}

void VisitsViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    // The cast gives null when the list has no flow layout, which can be so before the first
    // appearance, when installLayouts() has not run yet.
    if (auto* layout = qobject_cast<kit::FlowLayout*>(m_collectionView->collectionViewLayout())) {
        const QSizeF size(kit::Screen::mainWidth(), kit::Fonts::scaled(kItemHeight));
        if (layout->itemSize() != size)
            layout->setItemSize(size);
    }
}
