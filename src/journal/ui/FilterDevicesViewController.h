#pragma once

#include "journal/TriggerOnChangeValue.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegate.h"
#include "kit/ui/ViewController.h"

namespace kit {
class BarButtonItem;
class Button;
class CollectionView;
} // namespace kit

// The barriers of the profile, each with a switch, kept in the shared filters' devices. Serves
// the journal (show returns to it at once) and the guest rule editor (without the show button).
class FilterDevicesViewController : public kit::ViewController,
                                    public kit::CollectionViewDataSource,
                                    public kit::CollectionViewDelegate,
                                    public TriggerOnChangeValue {
    Q_OBJECT
public:
    explicit FilterDevicesViewController(QWidget* parent = nullptr);
    ~FilterDevicesViewController() override;

    kit::CollectionView* collectionView() const { return m_collectionView; }
    kit::BarButtonItem* btnClearFilters() const { return m_btnClearFilters; }
    kit::Button* btnShow() const { return m_btnShow; }

    void clearFilters();
    void showData();
    void valueChanged() override;

    int numberOfItemsInSection(kit::CollectionView* collectionView, int section) override;
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* collectionView,
                                           const kit::IndexPath& indexPath) override;

    static constexpr int kItemHeight = 47;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void styleClearButton(bool enabled);

    kit::CollectionView* m_collectionView;
    kit::BarButtonItem* m_btnClearFilters;
    kit::Button* m_btnShow;
};
