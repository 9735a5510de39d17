/*
 * Shows a data source's items as cells in a vertically scrolling viewport, with widgets only for
 * the items the layout reports for the visible rectangle. Data, layout and size changes set dirty
 * flags and end in layoutCells, which refreshes counts and frames through prepareIfNeeded,
 * recycles cells that left and asks the source for the missing ones. Shown cells are kept in
 * m_visible (item to cell) and m_indexOf (cell to item), which must agree; recycled ones wait in
 * m_pool until dequeueReusableCell hands them out again. The scroll bar's value is the content
 * offset, so scrolling runs the same pass. The keyboard functions work on index paths and scroll
 * an item into view before they focus its cell.
 */
#include "kit/ui/CollectionView.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/Animations.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/FocusChain.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QTimer>
#include <QVariantAnimation>

namespace kit {

namespace {
// Upper bound on repeated passes in layoutCells, so that a callback which asks for layout each
// time cannot keep the loop running.
constexpr int kMaxLayoutPasses = 8;
// How long the indicator stays after the last movement; each scroll restarts the timer.
constexpr int kIndicatorMs = 700;
constexpr double kScrollSeconds = 0.3;

// The thin scroll indicator at the right edge, shown while the content moves.
class ScrollIndicator : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawRoundedRect(QRectF(rect()), width() / 2.0, width() / 2.0);
    }
};

// Moves a content frame into viewport pixels. The edges are rounded, not the size, so neighbours
// that share an edge leave no gap: widths 33.4 and 33.4 side by side become 0 to 33 and 33 to 67.
QRect pixelRect(const QRectF& frame, qreal offset)
{
    const int left = qRound(frame.left());
    const int top = qRound(frame.top() - offset);
    const int right = qRound(frame.right());
    const int bottom = qRound(frame.bottom() - offset);
    return QRect(left, top, right - left, bottom - top);
}
} // namespace

CollectionView::CollectionView(QWidget* parent) : CollectionView(nullptr, parent) {}

// The layout is set last because that already runs layoutCells, which needs the indicator. Without
// a given layout the view makes a FlowLayout.
CollectionView::CollectionView(CollectionViewLayout* layout, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_background(Qt::white),
      m_indicator(new ScrollIndicator(viewport())),
      m_indicatorTimer(new QTimer(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(20);
    viewport()->setAutoFillBackground(true);
    setBackgroundColor(m_background);
    m_indicator->hide();
    // The indicator lies above the cells and would otherwise take the presses at the right edge.
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indicatorTimer->setSingleShot(true);
    m_indicatorTimer->setInterval(kIndicatorMs);
    connect(m_indicatorTimer, &QTimer::timeout, m_indicator, &QWidget::hide);
    configureScroller();
    Accessibility::install();
    setCollectionViewLayout(layout ? layout : new FlowLayout, false);
}

CollectionView::~CollectionView()
{
    if (m_offsetAnimation)
        m_offsetAnimation->stop();
    QScroller::ungrabGesture(viewport());
}

// Starts by dropping the old gesture, so it can be called again whenever m_scrollEnabled or
// m_mouseDrag changes. With scrolling off it stops there and the viewport has no gesture.
void CollectionView::configureScroller()
{
    QScroller::ungrabGesture(viewport());
    if (!m_scrollEnabled)
        return;
    // A scroller has one gesture. The mouse one also serves touch screens, whose touches
    // reach the widgets as mouse events.
    QScroller::grabGesture(viewport(), m_mouseDrag ? QScroller::LeftMouseButtonGesture : QScroller::TouchGesture);
    QScroller* scroller = QScroller::scroller(viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootWhenScrollable);
    // No delay: a press reaches the cell at once instead of being held back until the scroller
    // knows whether it is a drag.
    props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    // In metres, as Qt measures it: a drag starts after 4 mm, and a shorter movement stays a tap.
    props.setScrollMetric(QScrollerProperties::DragStartDistance, 0.004);
    scroller->setScrollerProperties(props);
}

void CollectionView::setDataSource(CollectionViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

// The layout is prepared again with the new delegate in place, but shown cells stay, since
// m_reconfigureAll is not set.
void CollectionView::setDelegate(CollectionViewDelegate* delegate)
{
    m_delegate = delegate;
    m_layoutDirty = true;
    layoutCells();
}

// Takes ownership of the layout. The switch is immediate, as the second argument is not used;
// shown cells are kept and moved to their new frames. Null or the current layout changes nothing.
void CollectionView::setCollectionViewLayout(CollectionViewLayout* layout, bool)
{
    if (!layout || layout == m_layout)
        return;
    CollectionViewLayout* old = m_layout;
    m_layout = layout;
    layout->setParent(this);
    layout->m_collectionView = this;
    // Deleted later rather than here, because the call may come from code of the old layout that
    // is still running.
    if (old && old != layout)
        old->deleteLater();
    m_layoutDirty = true;
    layoutCells();
}

void CollectionView::layoutInvalidated(CollectionViewLayout* layout)
{
    // A replaced layout lives on until its deferred deletion and may still report changes; they no
    // longer matter here.
    if (layout != m_layout)
        return;
    m_layoutDirty = true;
    layoutCells();
}

// A second registration under the same identifier replaces the factory for cells made from then
// on; cells already in the pool stay in use.
void CollectionView::registerCell(const QString& reuseIdentifier, CellFactory factory)
{
    m_factories.insert(reuseIdentifier, std::move(factory));
}

// Gives a pooled cell if one is left, then one from the factory, then a plain cell with a warning,
// so the caller gets a cell in each case. The cell leaves the pool here and returns only through
// recycle.
CollectionViewCell* CollectionView::dequeueReusableCell(const QString& reuseIdentifier, const IndexPath&)
{
    auto& pool = m_pool[reuseIdentifier];
    while (!pool.isEmpty()) {
        QPointer<CollectionViewCell> cell = pool.takeLast();
        // The pool holds guarded pointers; a cell deleted elsewhere reads as null and is skipped.
        if (!cell)
            continue;
        cell->prepareForReuse();
        return cell;
    }
    CollectionViewCell* cell = nullptr;
    const auto factory = m_factories.constFind(reuseIdentifier);
    if (factory != m_factories.constEnd() && *factory)
        cell = (*factory)();
    if (!cell) {
        qWarning("kit: no cell class is registered for the reuse identifier %s", qPrintable(reuseIdentifier));
        cell = new CollectionViewCell;
    }
    cell->m_reuseIdentifier = reuseIdentifier;
    // Hidden explicitly, so it does not appear with the viewport before layoutCells has given it a
    // frame and shows it.
    cell->hide();
    cell->setParent(viewport());
    return cell;
}

// Removes the cell from m_indexOf only; a caller that took it from m_visible must erase that entry
// itself. The cell stays a child of the viewport, so hiding is what takes it off the screen.
void CollectionView::recycle(CollectionViewCell* cell)
{
    if (!cell)
        return;
    cell->hide();
    m_indexOf.remove(cell);
    m_pool[cell->reuseIdentifier()].append(cell);
}

// Sends every shown cell back to its pool in the next pass and asks the source for each again.
// Inside a batch only the flags are set.
void CollectionView::reloadData()
{
    m_countsDirty = true;
    m_layoutDirty = true;
    m_reconfigureAll = true;
    layoutCells();
}

// Lets the layout extend its frames instead of preparing from scratch when only the last section
// grew. Counts {3, 20} becoming {3, 40} with section 1 call prepareAppended(1, 20); {4, 40} would
// need a full prepare, as an earlier section changed.
void CollectionView::appendItems(int section)
{
    // Copied before reloadCounts overwrites them. Counts already marked dirty are no base for
    // comparison, so the copy is left empty, which also leads to the full prepare.
    const std::vector<int> before = m_countsDirty ? std::vector<int>() : m_counts;
    reloadCounts();
    // Shown cells are fetched again even when the frames are merely extended.
    m_reconfigureAll = true;
    const bool onlyAppended =
        !before.empty() && section == static_cast<int>(before.size()) - 1 && before.size() == m_counts.size() &&
        std::equal(before.begin(), before.end() - 1, m_counts.begin()) && m_counts.back() >= before.back();
    // Extending works only on frames that are up to date and were made for the present width.
    if (onlyAppended && !m_layoutDirty && m_layout && m_preparedWidth == boundsSize().width() &&
        m_layout->prepareAppended(section, before.back()))
        updateScrollRange();
    else
        m_layoutDirty = true;
    layoutCells();
}

// The index paths are not used: counts and cells are read from the source again. Outside a batch
// that happens at once, so the source must have dropped the items before this call.
void CollectionView::deleteItems(const QList<IndexPath>&)
{
    reloadData();
}

void CollectionView::layoutIfNeeded()
{
    layoutCells();
}

// Changes made in the function set their flags, but layoutCells returns early until the depth is
// back to 0. When batches are nested, the inner one ends at depth 1 and the outermost does the
// single layout.
void CollectionView::performBatchUpdates(const std::function<void()>& updates)
{
    struct Batch {
        CollectionView* view;
        explicit Batch(CollectionView* v) : view(v) { ++view->m_batchDepth; }
        // Done in a destructor so the depth also falls when the updates throw; otherwise the view
        // would never lay out again.
        ~Batch() { --view->m_batchDepth; }
    };
    {
        const Batch batch(this);
        if (updates)
            updates();
    }
    if (m_batchDepth == 0)
        layoutCells();
}

// Negative answers count as 0, and without a source there are no sections.
void CollectionView::reloadCounts()
{
    m_counts.clear();
    CollectionViewDataSource* source = m_dataSource.get();
    if (source) {
        const int sections = qMax(0, source->numberOfSections(this));
        for (int s = 0; s < sections; ++s)
            m_counts.push_back(qMax(0, source->numberOfItemsInSection(this, s)));
    }
    m_countsDirty = false;
}

// Reads the counts on demand, so a question right after reloadData, even inside a batch, gets the
// new numbers.
int CollectionView::numberOfSections() const
{
    if (m_countsDirty)
        const_cast<CollectionView*>(this)->reloadCounts();
    return static_cast<int>(m_counts.size());
}

int CollectionView::numberOfItems(int section) const
{
    if (m_countsDirty)
        const_cast<CollectionView*>(this)->reloadCounts();
    // A section out of range has 0 items, so callers need not check it first.
    return section >= 0 && section < static_cast<int>(m_counts.size()) ? m_counts[static_cast<size_t>(section)] : 0;
}

// Measures a real, filled cell from the source and takes the larger of its two hints per
// direction: 100 x 40 and a minimum of 120 x 30 give 120 x 40.
QSizeF CollectionView::measureItem(const IndexPath& indexPath)
{
    CollectionViewDataSource* source = m_dataSource.get();
    if (!source)
        return {};
    CollectionViewCell* cell = source->cellForItemAt(this, indexPath);
    if (!cell)
        return {};
    cell->ensurePolished();
    const QSizeF size = cell->sizeHint().expandedTo(cell->minimumSizeHint());
    // A cell made just for measuring goes to the pool, so measuring many items can reuse one
    // widget. One that is on screen must not be pooled.
    if (!m_indexOf.contains(cell))
        recycle(cell);
    return size;
}

void CollectionView::prepareIfNeeded()
{
    if (m_countsDirty)
        reloadCounts();
    if (m_preparedWidth != boundsSize().width())
        m_layoutDirty = true;
    if (m_layoutDirty && m_layout) {
        // Flag and width are settled before prepare, because updateScrollRange comes back here
        // through contentSize and would otherwise prepare again without end. An invalidation
        // during prepare sets the flag anew and is not lost.
        m_layoutDirty = false;
        m_preparedWidth = boundsSize().width();
        m_layout->prepare();
        updateScrollRange();
    }
}

// Rounds the height up so the last fraction of a pixel can be reached: content of 1000.2 on a page
// of 600 gives a range of 0 to 401. Content shorter than the page gives 0 to 0.
void CollectionView::updateScrollRange()
{
    const int contentHeight = qCeil(contentSize().height());
    const int page = boundsSize().height();
    QScrollBar* bar = verticalScrollBar();
    const QSignalBlocker blocker(bar); // a clamp here must not lay out again
    bar->setPageStep(page);
    bar->setRange(0, qMax(0, contentHeight - page));
}

// Each pass prepares the layout, gets the frames for the visible rectangle, recycles cells that
// are no longer wanted, then moves or creates the rest. Source and delegate are called in between
// and may change the data or scroll, hence the repeated passes.
void CollectionView::layoutCells()
{
    if (m_batchDepth > 0)
        return; // the batch lays out once at its end
    // A call from one of those callbacks must not touch m_visible while it is being walked; it
    // only asks the running loop for another pass.
    if (m_inLayout) {
        m_layoutAgain = true;
        return;
    }
    m_inLayout = true;
    // A cell that goes back to its pool is hidden, and Qt would pass the keyboard focus inside it on
    // to the next control of the window. The focus waits on the view itself instead, and returns to the
    // same control of the item's new cell when the item is still in view (a reload, a new page).
    QPointer<QWidget> focus = QApplication::focusWidget();
    std::optional<IndexPath> focusItem;
    // Position of the focused control among the cell's focus stops. The item may get a different
    // widget, so the position is remembered and not the control.
    qsizetype focusStop = -1;
    if (CollectionViewCell* cell = focus ? cellContaining(focus) : nullptr) {
        focusItem = indexPathForCell(cell);
        const QList<QWidget*> stops = FocusChain::order(cell);
        for (qsizetype i = 0; i < stops.size() && focusStop < 0; ++i)
            if (stops.at(i) == focus || stops.at(i)->isAncestorOf(focus))
                focusStop = i;
    }
    bool parked = false;
    const auto parkFocusIfInside = [&](CollectionViewCell* cell) {
        if (focus && (cell == focus || cell->isAncestorOf(focus))) {
            setFocus(Qt::OtherFocusReason);
            parked = true;
        }
    };
    int passes = 0;
    do {
        m_layoutAgain = false;
        prepareIfNeeded();
        if (!m_layout)
            break;
        // Read after prepareIfNeeded, whose new range may have clamped the value.
        const qreal offset = verticalScrollBar()->value();
        const QSize bounds = boundsSize();
        const QRectF visible(0, offset, bounds.width(), bounds.height());
        const QList<CollectionViewLayout::Attributes> wanted = m_layout->layoutAttributesForElements(visible);
        QHash<IndexPath, QRectF> frames;
        frames.reserve(wanted.size());
        for (const auto& a : wanted)
            frames.insert(a.indexPath, a.frame);

        // Cells whose items left the view (or every cell, after a reload) go back to their pools.
        for (auto it = m_visible.begin(); it != m_visible.end();) {
            if (!it.value() || m_reconfigureAll || !frames.contains(it.key())) {
                // Cell and index are copied before the erase ends the iterator. The guarded
                // pointer is there because focus handlers and delegate code run below.
                QPointer<CollectionViewCell> cell = it.value();
                const IndexPath ip = it.key();
                it = m_visible.erase(it);
                if (cell) {
                    parkFocusIfInside(cell);
                    recycle(cell);
                    if (CollectionViewDelegate* d = m_delegate.get())
                        d->didEndDisplayingCell(this, cell, ip);
                }
            } else {
                ++it;
            }
        }
        m_reconfigureAll = false;

        CollectionViewDataSource* source = m_dataSource.get();
        for (const auto& a : wanted) {
            // A nested scroll with clean flags does not stop the loop: the items are finished with
            // this offset, and the next pass moves them.
            if (m_layoutAgain && (m_countsDirty || m_layoutDirty))
                break; // the data changed under us; start over
            const auto found = m_visible.constFind(a.indexPath);
            // An item that stays in view keeps its cell; it is only moved, and the source is not
            // asked again.
            if (found != m_visible.constEnd() && *found) {
                (*found)->setGeometry(pixelRect(a.frame, offset));
                continue;
            }
            if (!source)
                break;
            QPointer<CollectionViewCell> cell = source->cellForItemAt(this, a.indexPath);
            if (!cell)
                continue;
            if (cell->parentWidget() != viewport())
                cell->setParent(viewport());
            // Entered in both maps before willDisplayCell, so the delegate can already look the
            // cell up either way.
            m_visible.insert(a.indexPath, cell);
            m_indexOf.insert(cell, a.indexPath);
            cell->setGeometry(pixelRect(a.frame, offset));
            if (CollectionViewDelegate* d = m_delegate.get())
                d->willDisplayCell(this, cell, a.indexPath);
            if (cell)
                cell->show();
        }
    } while (m_layoutAgain && ++passes < kMaxLayoutPasses);
    // Cells added in this pass lie above the indicator until it is raised again.
    m_indicator->raise();
    m_inLayout = false;
    // If a callback gave the focus to something else meanwhile, it is left there.
    if (parked && focusItem && hasFocus()) {
        const auto found = m_visible.constFind(*focusItem);
        if (found != m_visible.constEnd() && *found) {
            // A focus on the second stop (index 1) goes to index 1 of the new cell. If that cell
            // has fewer stops, the cell itself is tried; failing that, the focus stays on the
            // view.
            const QList<QWidget*> stops = FocusChain::order(*found);
            if (focusStop >= 0 && focusStop < stops.size())
                stops.at(focusStop)->setFocus(Qt::OtherFocusReason);
            else if (FocusChain::isStop(*found))
                (*found)->setFocus(Qt::OtherFocusReason);
        }
    }
}

void CollectionView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The frames follow the width, which prepareIfNeeded watches; a new height moves only the
    // scroll range and the visible rectangle.
    updateScrollRange();
    layoutCells();
}

void CollectionView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    layoutCells();
}

// The deltas are not needed, as cells are placed from the scroll bar's value. Layout comes first
// so that the delegate and didScroll listeners find the new cells, unless a batch or a running
// pass puts it off.
void CollectionView::scrollContentsBy(int, int)
{
    layoutCells();
    flashIndicator();
    if (CollectionViewDelegate* d = m_delegate.get())
        d->scrollViewDidScroll(this);
    Q_EMIT didScroll();
}

void CollectionView::flashIndicator()
{
    const int contentHeight = qCeil(contentSize().height());
    const int page = viewport()->height();
    // Nothing to show when the content fits, or when Animations gives 0 ms for a whole second.
    // Past this check contentHeight is above 0, so the division below is sound.
    if (contentHeight <= page || page <= 0 || Animations::milliseconds(1) == 0)
        return;
    // Thumb height is the page's share of the content, at least 36 pixels. A page of 600 in 2400
    // gives 150; at value 900 of 1800 the thumb starts at (600 - 150) * 900 / 1800 = 225.
    const int h = qMax(36, page * page / contentHeight);
    const int max = verticalScrollBar()->maximum();
    const int y = max > 0 ? (page - h) * verticalScrollBar()->value() / max : 0;
    m_indicator->setGeometry(viewport()->width() - 6, y, 3, h);
    m_indicator->show();
    m_indicator->raise();
    m_indicatorTimer->start();
}

bool CollectionView::viewportEvent(QEvent* event)
{
    // Qt posts this when a cell's size hint changes. Cells are put back on their frames, but the
    // layout is not marked dirty, so this alone does not measure items again.
    if (event->type() == QEvent::LayoutRequest)
        layoutCells();
    return QAbstractScrollArea::viewportEvent(event);
}

QSize CollectionView::boundsSize() const
{
    // The viewport fills the view (no frame, no scroll bars); its own size lags while hidden.
    return contentsRect().marginsRemoved(viewportMargins()).size();
}

// Brings the layout up to date first, so asking for the size may call the data source.
QSizeF CollectionView::contentSize() const
{
    if (!m_layout)
        return {};
    const_cast<CollectionView*>(this)->prepareIfNeeded();
    return m_layout->collectionViewContentSize();
}

QPointF CollectionView::contentOffset() const
{
    return QPointF(0, verticalScrollBar()->value());
}

// The horizontal part is ignored and the vertical one is clamped to the range: with a maximum of
// 400, 1000 becomes 400 and -20 becomes 0. The layout is prepared first so that the maximum is
// current.
void CollectionView::setContentOffset(const QPointF& offset, bool animated)
{
    prepareIfNeeded();
    // A stopped animation does not emit finished before its end, so the handler below would not
    // remove it. Left running, it would pull against the new target.
    if (m_offsetAnimation) {
        m_offsetAnimation->stop();
        m_offsetAnimation->deleteLater();
        m_offsetAnimation = nullptr;
    }
    const int target = qBound(0, qRound(offset.y()), verticalScrollBar()->maximum());
    // A view that is not visible jumps straight to the target.
    const int ms = Animations::milliseconds(kScrollSeconds, animated && isVisible());
    if (ms == 0) {
        verticalScrollBar()->setValue(target);
        return;
    }
    m_offsetAnimation = new QVariantAnimation(this);
    m_offsetAnimation->setDuration(ms);
    m_offsetAnimation->setStartValue(verticalScrollBar()->value());
    m_offsetAnimation->setEndValue(target);
    m_offsetAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_offsetAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
    connect(m_offsetAnimation, &QVariantAnimation::finished, this, [this] {
        // Deferred, as this runs inside the animation's own signal.
        m_offsetAnimation->deleteLater();
        m_offsetAnimation = nullptr;
    });
    m_offsetAnimation->start();
}

// Does nothing for an item the layout has no frame for. With a page of 600 and an item from 1000
// to 1100, the centre position gives 750, the bottom 500 and the remaining case 1000;
// setContentOffset clamps the result.
void CollectionView::scrollToItem(const IndexPath& indexPath, ScrollPosition position, bool animated)
{
    prepareIfNeeded();
    if (!m_layout)
        return;
    const auto frame = m_layout->frameForItem(indexPath);
    if (!frame)
        return;
    const qreal page = boundsSize().height();
    qreal y = frame->top();
    if (position == ScrollPosition::centeredVertically)
        y = frame->center().y() - page / 2;
    else if (position == ScrollPosition::bottom)
        y = frame->bottom() - page;
    setContentOffset(QPointF(0, y), animated);
}

void CollectionView::scrollToVisibleItem(const IndexPath& indexPath)
{
    prepareIfNeeded();
    if (!m_layout)
        return;
    const auto frame = m_layout->frameForItem(indexPath);
    if (!frame)
        return;
    const qreal top = contentOffset().y();
    const qreal page = boundsSize().height();
    if (frame->top() < top)
        setContentOffset(QPointF(0, frame->top()));
    else if (frame->bottom() > top + page)
        setContentOffset(QPointF(0, qMin(frame->top(), frame->bottom() - page)));
    // Also run when nothing scrolled, so that pending changes are laid out before focusItem looks
    // for the cell.
    layoutCells();
}

// Climbs to the direct child of the viewport. Pooled cells are children of it too, so only one
// listed in m_indexOf counts.
CollectionViewCell* CollectionView::cellContaining(const QWidget* descendant) const
{
    for (QWidget* w = const_cast<QWidget*>(descendant); w; w = w->parentWidget()) {
        if (w->parentWidget() != viewport())
            continue;
        auto* cell = qobject_cast<CollectionViewCell*>(w);
        return cell && m_indexOf.contains(cell) ? cell : nullptr;
    }
    return nullptr;
}

void CollectionView::scrollToVisible(const QWidget* descendant)
{
    // Focus moves made by layoutCells itself must not scroll in the middle of a pass.
    if (m_inLayout)
        return;
    if (CollectionViewCell* cell = cellContaining(descendant))
        if (const auto ip = indexPathForCell(cell))
            scrollToVisibleItem(*ip);
}

// Acts only when the focus is on the cell's last stop, or the first when going back. Scrolling the
// neighbour into view then creates its cell, so there is a control to move on to.
void CollectionView::revealItemNextTo(const QWidget* focused, bool next)
{
    CollectionViewCell* cell = cellContaining(focused);
    const auto ip = cell ? indexPathForCell(cell) : std::nullopt;
    if (!ip)
        return;
    const QList<QWidget*> stops = FocusChain::order(cell);
    if (!stops.isEmpty() && (next ? stops.last() : stops.first()) != focused)
        return;
    if (const auto other = step(*ip, next))
        scrollToVisibleItem(*other);
}

// Skips empty sections at either end; false means there are no items at all.
bool CollectionView::revealEdge(bool first)
{
    const int sections = numberOfSections();
    if (first) {
        for (int section = 0; section < sections; ++section)
            if (numberOfItems(section) > 0) {
                scrollToVisibleItem(IndexPath::forItem(0, section));
                return true;
            }
    } else {
        for (int section = sections - 1; section >= 0; --section)
            if (const int items = numberOfItems(section); items > 0) {
                scrollToVisibleItem(IndexPath::forItem(items - 1, section));
                return true;
            }
    }
    return false;
}

// Crosses empty sections. With counts {2, 0, 3}, forward from item 1 of section 0 leads to item 0
// of section 2, and backward from there returns to item 1 of section 0.
std::optional<IndexPath> CollectionView::step(const IndexPath& from, bool forward) const
{
    IndexPath ip = from;
    if (forward) {
        for (ip.item += 1; ip.section < numberOfSections(); ++ip.section, ip.item = 0)
            if (ip.item < numberOfItems(ip.section))
                return ip;
    } else {
        for (ip.item -= 1; ip.section >= 0; --ip.section) {
            if (ip.item >= 0 && ip.item < numberOfItems(ip.section))
                return ip;
            // Set for the section before, as the loop lowers the section right after this.
            if (ip.section > 0)
                ip.item = numberOfItems(ip.section - 1) - 1;
        }
    }
    return std::nullopt;
}

// Left and right go to the item before and after; up and down to the nearest item of the row
// above or below, by the middle of the items.
std::optional<IndexPath> CollectionView::neighbour(const IndexPath& from, int key) const
{
    if (key == Qt::Key_Left || key == Qt::Key_Right)
        return step(from, key == Qt::Key_Right);
    if (!m_layout)
        return std::nullopt;
    const auto start = m_layout->frameForItem(from);
    if (!start)
        return std::nullopt;
    const bool down = key == Qt::Key_Down;
    std::optional<IndexPath> best;
    qreal bestDistance = 0;
    std::optional<qreal> rowEdge;
    constexpr int kSearch = 256; // items looked at; rows are never this wide
    IndexPath ip = from;
    for (int n = 0; n < kSearch; ++n) {
        const auto other = step(ip, down);
        if (!other)
            break;
        ip = *other;
        const auto frame = m_layout->frameForItem(ip);
        if (!frame)
            continue;
        // Comparing with the middle of the start item rules out its own row even when heights
        // differ. For a start from 100 to 200, a top of 100 fails and a top of 210 passes.
        const bool beyond = down ? frame->top() >= start->center().y() : frame->bottom() <= start->center().y();
        if (!beyond)
            continue;
        // The first item beyond fixes the row's edge. With an edge of 210, a top of 211 or more
        // belongs to a later row and ends the search.
        if (!rowEdge)
            rowEdge = down ? frame->top() : frame->bottom();
        else if (down ? frame->top() >= *rowEdge + 1 : frame->bottom() <= *rowEdge - 1)
            break; // past the row
        const qreal distance = qAbs(frame->center().x() - start->center().x());
        // On equal distance the item met first wins: the earlier one going down, the later one
        // going up.
        if (!best || distance < bestDistance) {
            best = ip;
            bestDistance = distance;
        }
    }
    return best;
}

// Scrolls first, because an item out of view has no cell to focus.
void CollectionView::focusItem(const IndexPath& indexPath)
{
    scrollToVisibleItem(indexPath);
    CollectionViewCell* cell = cellForItem(indexPath);
    if (!cell)
        return;
    const QList<QWidget*> stops = FocusChain::order(cell);
    FocusChain::focus(stops.isEmpty() ? cell : stops.first());
}

void CollectionView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // The keypad flag is masked out since some platforms set it on ordinary arrow keys.
    if (arrow && (event->modifiers() & ~Qt::KeypadModifier)) {
        // Not the list's (Alt+Left is "back" from a field in a row, say): the screen around it has them.
        event->ignore();
        return;
    }
    if (!arrow) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Arrows are taken even when there is no item to go to, so at the list's end they do not move
    // on to the surrounding view.
    event->accept();
    CollectionViewCell* cell = cellContaining(QApplication::focusWidget());
    const auto from = cell ? indexPathForCell(cell) : std::nullopt;
    if (!from) {
        // The focus is on the list itself: start at the first item in view.
        const QList<IndexPath> shown = indexPathsForVisibleItems();
        if (!shown.isEmpty())
            focusItem(shown.first());
        return;
    }
    if (const auto to = neighbour(*from, key))
        focusItem(*to);
}

QList<CollectionViewCell*> CollectionView::visibleCells() const
{
    QList<CollectionViewCell*> result;
    for (const auto& cell : m_visible)
        if (cell)
            result.append(cell);
    return result;
}

QList<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    QList<IndexPath> result = m_visible.keys();
    // Sorted so that the first entry is the first item in view, where keyPressEvent starts.
    std::sort(result.begin(), result.end());
    return result;
}

CollectionViewCell* CollectionView::cellForItem(const IndexPath& indexPath) const
{
    // Null for an item that has no cell at the moment, even if the item exists.
    return m_visible.value(indexPath);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const
{
    const auto it = m_indexOf.constFind(cell);
    if (it == m_indexOf.constEnd())
        return std::nullopt;
    return *it;
}

// Adds the scroll offset to get content coordinates: y 50 at offset 300 is 350. The layout is
// asked for a 1 x 1 square around the point, and the exact test then drops items that merely touch
// the square.
std::optional<IndexPath> CollectionView::indexPathForItemAt(const QPoint& viewportPoint) const
{
    if (!m_layout)
        return std::nullopt;
    const qreal offset = verticalScrollBar()->value();
    const QPointF p(viewportPoint.x(), viewportPoint.y() + offset);
    for (const auto& a : m_layout->layoutAttributesForElements(QRectF(p - QPointF(0.5, 0.5), QSizeF(1, 1))))
        if (a.frame.contains(p))
            return a.indexPath;
    return std::nullopt;
}

// Counts shown and pooled cells, without those deleted elsewhere. A cell that was dequeued but
// never returned to the view is in neither place and is not counted.
int CollectionView::liveCellCount() const
{
    int count = 0;
    for (const auto& cell : m_visible)
        count += cell ? 1 : 0;
    for (const auto& pool : m_pool)
        for (const auto& cell : pool)
            count += cell ? 1 : 0;
    return count;
}

void CollectionView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, color);
    pal.setColor(QPalette::Window, color);
    viewport()->setPalette(pal);
    // A fully transparent colour turns the fill off, so what lies behind the view shows through.
    viewport()->setAutoFillBackground(color.alpha() > 0);
}

// Stops scrolling by gesture; setContentOffset still works, since a disabled scroll bar accepts a
// new value.
void CollectionView::setScrollEnabled(bool enabled)
{
    m_scrollEnabled = enabled;
    verticalScrollBar()->setEnabled(enabled);
    configureScroller();
}

void CollectionView::setScrollsWithMouseDrag(bool enabled)
{
    m_mouseDrag = enabled;
    configureScroller();
}

void CollectionView::cellTapped(CollectionViewCell* cell)
{
    // The item is looked up at the time of the tap, and a cell that has gone back to its pool has
    // none, so its tap is dropped.
    const auto ip = indexPathForCell(cell);
    if (!ip)
        return;
    if (CollectionViewDelegate* d = m_delegate.get())
        d->didSelectItemAt(this, *ip);
}

} // namespace kit
