#pragma once

#include "guests/ui/DataCollectionRemoveItemProtocol.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegate.h"
#include "kit/ui/ViewController.h"
#include "screens/OverlaySlot.h"
#include "screens/PagedList.h"

#include <QList>
#include <memory>

class Filters;
class Guest;
class QLabel;

namespace kit {
class BarButtonItem;
class CollectionView;
} // namespace kit

// The guests of the signed-in user, twenty at a time as the list is scrolled; each row deletes its
// guest, opens it or adds a rule to it. Every appearance loads the list again from the first page.
class GuestsViewController : public kit::ViewController,
                             public kit::CollectionViewDataSource,
                             public kit::CollectionViewDelegate,
                             public DataCollectionRemoveItemProtocol {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 265;

    explicit GuestsViewController(QWidget* parent = nullptr);
    ~GuestsViewController() override;

    kit::CollectionView* collectionView() const { return m_collectionView; }
    QLabel* emptyData() const { return m_emptyData; }
    kit::BarButtonItem* btnAddGuest() const { return m_btnAddGuest; }
    QWidget* aView() const { return m_aView.view(); }
    qint64 countGuests() const { return m_countGuests; }
    QList<std::shared_ptr<Guest>> guests() const { return m_guests; }
    qint64 page() const { return m_paging->page(); }
    // The request's parameters (query absent, limit 20); the paged list sets the offset of each page.
    std::shared_ptr<Filters> filters() const { return m_filters; }

    // "createGuest:": a new empty guest into the holder, then the detail screen.
    void createGuest();
    // The request for page `page`; with the overlay for the first page of a load.
    void loadGuests(bool showLoader);
    // DataCollectionRemoveItemProtocol.
    void removeItem(const kit::IndexPath& indexPath) override;

    int numberOfItemsInSection(kit::CollectionView* collectionView, int section) override;
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* collectionView,
                                           const kit::IndexPath& indexPath) override;
    void willDisplayCell(kit::CollectionView* collectionView, kit::CollectionViewCell* cell,
                         const kit::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    kit::CollectionView* m_collectionView;
    QLabel* m_emptyData;
    kit::BarButtonItem* m_btnAddGuest;
    OverlaySlot m_aView;
    qint64 m_countGuests = 0;
    QList<std::shared_ptr<Guest>> m_guests;
    std::shared_ptr<Filters> m_filters;
    // Each appearance loads from the first page; answers to the pages of an older load are dropped.
    PagedList* m_paging;
};
