#pragma once

#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "profile/ui/DataCollectionProtocol.h"
#include "screens/EditingFieldDelegate.h"

#include <QPointer>

namespace kit {
class Button;
class CollectionView;
class TextField;
} // namespace kit

// The car-number tab: the stored visitor's car numbers, one editable row each, and the add button.
// The rows send their own requests; the screen lays out the list, adds empty rows and reloads when
// a row asks.
class CarNumbersViewController : public kit::ViewController,
                                 public kit::CollectionViewDataSource,
                                 public EditingFieldDelegate,
                                 public DataCollectionProtocol {
    Q_OBJECT
public:
    explicit CarNumbersViewController(QWidget* parent = nullptr);
    ~CarNumbersViewController() override;

    kit::CollectionView* collectionView() const { return m_collectionView; }
    kit::Button* btnAddCarNumber() const { return m_btnAddCarNumber; }

    // "addCarNumber:": every row to display mode, a new local row at the end in edit mode.
    void addCarNumber();
    // "backgroundTap:": ends editing; nothing is saved.
    void backgroundTap();

    // Reloads the list on the next turn of the main loop.
    void updateCollection() override;

    // Collection view data source.
    int numberOfItemsInSection(kit::CollectionView* collectionView, int section) override;
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* collectionView,
                                           const kit::IndexPath& indexPath) override;

    // Text field delegate of the rows.

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    kit::CollectionView* m_collectionView;
    kit::Button* m_btnAddCarNumber;
};
