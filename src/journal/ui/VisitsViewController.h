#pragma once

#include "journal/ClearFilterProtocol.h"
#include "journal/Filter.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegate.h"
#include "kit/ui/ViewController.h"
#include "screens/ChipBar.h"
#include "screens/OverlaySlot.h"
#include "screens/PagedList.h"

#include <QList>
#include <memory>

class QLabel;
class Visit;

namespace kit {
class BarButtonItem;
class CollectionView;
} // namespace kit

// The visit journal: the active filters as removable chips above the visits, loaded twenty at a
// time as the list is scrolled, newest first. Every appearance loads it again from the first page.
class VisitsViewController : public kit::ViewController,
                             public kit::CollectionViewDataSource,
                             public kit::CollectionViewDelegate,
                             public ClearFilterProtocol {
    Q_OBJECT
public:
    explicit VisitsViewController(QWidget* parent = nullptr);
    ~VisitsViewController() override;

    kit::CollectionView* collectionView() const { return m_collectionView; }
    kit::CollectionView* collectionViewFilters() const { return m_collectionViewFilters; }
    int heightViewFilters() const { return m_collectionViewFilters->barHeight(); }
    QLabel* txtEmptyData() const { return m_txtEmptyData; }
    QWidget* aView() const { return m_aView.view(); }
    QList<std::shared_ptr<Visit>> visits() const { return m_visits; }
    QList<Filter> activeFilters() const { return m_activeFilters; }
    qint64 countVisits() const { return m_countVisits; }
    qint64 page() const;
    kit::BarButtonItem* btnFilters() const { return m_btnFilters; }

    // The page request; the first page of a load covers the screen.
    void loadVisits(bool showLoader);
    // The chips from the shared filters.
    void buildActiveFilters();
    // ClearFilterProtocol: drops the chip's restriction and loads the journal again.
    void removeFilter(const Filter& filter) override;

    int numberOfItemsInSection(kit::CollectionView* collectionView, int section) override;
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* collectionView,
                                           const kit::IndexPath& indexPath) override;
    void willDisplayCell(kit::CollectionView* collectionView, kit::CollectionViewCell* cell,
                         const kit::IndexPath& indexPath) override;

    static constexpr int kItemHeight = 118;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void installLayouts();
    void reloadFromFirstPage();
    void reload();
    void openFilters();

    ChipBar* m_collectionViewFilters;
    kit::CollectionView* m_collectionView;
    QLabel* m_txtEmptyData;
    OverlaySlot m_aView;
    QList<std::shared_ptr<Visit>> m_visits;
    QList<Filter> m_activeFilters;
    qint64 m_countVisits = 0;
    kit::BarButtonItem* m_btnFilters;
    // A fresh load (appearance, chip removal) starts from the first page; older answers are dropped.
    PagedList* m_paging;
};
