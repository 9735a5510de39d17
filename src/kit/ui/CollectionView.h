#pragma once

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegate.h"
#include "kit/ui/CollectionViewLayout.h"
#include "kit/ui/Delegate.h"
#include "kit/ui/IndexPath.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QTimer;
class QVariantAnimation;

namespace kit {

// A scrolling list or grid of cells placed by a layout (FlowLayout, AlignedFlowLayout).
// Cells exist only for the items in view: a cell that scrolls out goes to the pool of its
// reuse identifier and is handed out again by dequeueReusableCell, so the number of live
// cells follows the viewport, not the number of items. Scrolls with the wheel, by touch
// and by dragging with the mouse, kinetically.
//
// Keyboard: the arrow keys move the focus from the item that holds it to the one beside, above
// or below (its first control, or the cell itself when it has none), scrolling to keep it in
// view; Tab does the same through the items in order (see FocusChain).
//
//   view->registerCell<DeviceViewCell>(u"DeviceViewCell"_s);
//   // in the data source:
//   auto* cell = view->dequeueReusableCell<DeviceViewCell>(u"DeviceViewCell"_s, indexPath);
class CollectionView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using CellFactory = std::function<CollectionViewCell*()>;
    enum class ScrollPosition { top, centeredVertically, bottom };

    explicit CollectionView(QWidget* parent = nullptr);
    explicit CollectionView(CollectionViewLayout* layout, QWidget* parent = nullptr);
    ~CollectionView() override;

    CollectionViewDataSource* dataSource() const { return m_dataSource.get(); }
    void setDataSource(CollectionViewDataSource* dataSource);
    CollectionViewDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(CollectionViewDelegate* delegate);

    CollectionViewLayout* collectionViewLayout() const { return m_layout; }
    // Takes ownership; the previous layout is deleted.
    void setCollectionViewLayout(CollectionViewLayout* layout, bool animated = false);

    void registerCell(const QString& reuseIdentifier, CellFactory factory);
    template <class Cell> void registerCell(const QString& reuseIdentifier)
    {
        registerCell(reuseIdentifier, [] { return new Cell; });
    }
    // A cell for the item: one waiting in the pool (after prepareForReuse) or a new one.
    CollectionViewCell* dequeueReusableCell(const QString& reuseIdentifier, const IndexPath& indexPath);
    template <class Cell> Cell* dequeueReusableCell(const QString& reuseIdentifier, const IndexPath& indexPath)
    {
        return dynamic_cast<Cell*>(dequeueReusableCell(reuseIdentifier, indexPath));
    }

    // Asks the data source again and reconfigures the cells in view (synchronously).
    void reloadData();
    // The data source has new items at the end of its last section and nothing else changed (the
    // next page of a list): only they are placed, not every item before them. The cells in view
    // are configured again. Anything else is taken as reloadData.
    void appendItems(int section);
    // Items removed: the view asks the data source again, keeping its scroll position.
    void deleteItems(const QList<IndexPath>& indexPaths);
    void layoutIfNeeded();
    // Runs the changes (reloadData, a new layout, ...) with one layout pass at the end instead of
    // one per change: the layout's per-item pass runs once.
    void performBatchUpdates(const std::function<void()>& updates);

    int numberOfSections() const;
    int numberOfItems(int section) const;
    QSizeF contentSize() const;
    QSize boundsSize() const; // the visible area, also before the view is first shown
    QPointF contentOffset() const;
    void setContentOffset(const QPointF& offset, bool animated = false);
    void scrollToItem(const IndexPath& indexPath, ScrollPosition position, bool animated = false);

    // Scrolls as little as needed for the whole item to be seen.
    void scrollToVisibleItem(const IndexPath& indexPath);
    // Keeps the item whose cell holds `descendant` in view.
    void scrollToVisible(const QWidget* descendant);
    // When `focused` is the last (first) stop of its cell, brings the next (previous) item into view.
    void revealItemNextTo(const QWidget* focused, bool next);
    // Brings the first (or last) item into view, as the keyboard focus comes into the list from
    // before (or after) it. False when the list has no items.
    bool revealEdge(bool first);
    // The cell that holds `descendant`, or nullptr.
    CollectionViewCell* cellContaining(const QWidget* descendant) const;

    QList<CollectionViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleItems() const;
    CollectionViewCell* cellForItem(const IndexPath& indexPath) const; // only for items in view
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
    std::optional<IndexPath> indexPathForItemAt(const QPoint& viewportPoint) const;
    int liveCellCount() const; // cells in view plus cells waiting for reuse

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled);
    bool scrollsWithMouseDrag() const { return m_mouseDrag; }
    void setScrollsWithMouseDrag(bool enabled);

    // For layouts: the size hint of the item's cell as the data source configures it.
    QSizeF measureItem(const IndexPath& indexPath);
    void layoutInvalidated(CollectionViewLayout* layout);

Q_SIGNALS:
    void didScroll();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<IndexPath> neighbour(const IndexPath& from, int key) const;
    std::optional<IndexPath> step(const IndexPath& from, bool forward) const;
    void focusItem(const IndexPath& indexPath);
    friend class CollectionViewCell;
    void cellTapped(CollectionViewCell* cell);
    void layoutCells();
    void prepareIfNeeded();
    void reloadCounts();
    void recycle(CollectionViewCell* cell);
    void updateScrollRange();
    void flashIndicator();
    void configureScroller();

    DelegatePointer<CollectionViewDataSource> m_dataSource;
    DelegatePointer<CollectionViewDelegate> m_delegate;
    QPointer<CollectionViewLayout> m_layout;
    QHash<QString, CellFactory> m_factories;
    QHash<IndexPath, QPointer<CollectionViewCell>> m_visible;
    QHash<const CollectionViewCell*, IndexPath> m_indexOf;
    QHash<QString, QList<QPointer<CollectionViewCell>>> m_pool;
    std::vector<int> m_counts;
    bool m_countsDirty = true;
    bool m_layoutDirty = true;
    bool m_reconfigureAll = false;
    bool m_inLayout = false;
    bool m_layoutAgain = false;
    int m_batchDepth = 0;
    int m_preparedWidth = -1;
    QColor m_background;
    bool m_scrollEnabled = true;
    bool m_mouseDrag = true;
    QWidget* m_indicator;
    QTimer* m_indicatorTimer;
    QVariantAnimation* m_offsetAnimation = nullptr;
};

} // namespace kit
