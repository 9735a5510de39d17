#pragma once

#include "guests/ui/DataCollectionRemoveItemProtocol.h"
#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/CollectionViewDelegate.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextFieldDelegate.h"
#include "kit/ui/ViewController.h"
#include "screens/OverlaySlot.h"

#include <QPointer>
#include <QStringList>

class QGridLayout;
class QLabel;

namespace kit {
class BarButtonItem;
class Button;
class CollectionView;
} // namespace kit

// Creates or edits the held guest (StorageGuest): its name and car number as two editable rows,
// collected on return and on a background tap and sent with the save button; below, the guest's
// rules, each deleted from its row, and the button that opens the rule editor. Going back with
// unsaved changes asks first.
class GuestDetailViewController : public kit::ViewController,
                                  public kit::CollectionViewDataSource,
                                  public kit::CollectionViewDelegate,
                                  public kit::TextFieldDelegate,
                                  public DataCollectionRemoveItemProtocol {
    Q_OBJECT
public:
    explicit GuestDetailViewController(QWidget* parent = nullptr);
    ~GuestDetailViewController() override;

    QWidget* aView() const { return m_aView.view(); }
    kit::CollectionView* rulesCollectionView() const { return m_rulesCollectionView; }
    kit::CollectionView* tableProfile() const { return m_tableProfile; }
    kit::Button* btnAddRule() const { return m_btnAddRule; }
    kit::BarButtonItem* btnSave() const { return m_btnSave; }
    QLabel* emptyData() const { return m_emptyData; }
    kit::TextField* activeTextField() const { return m_activeTextField; }
    QStringList labelProfiles() const { return m_labelProfiles; }
    QStringList valueProfiles() const { return m_valueProfiles; }

    // "saveGuest:": creates the held guest when it has no ID yet, else updates it.
    void saveGuest();
    // "addRule:": the rule editor for the held guest.
    void addRule();
    // "backgroundTap:": ends editing, then collects the values.
    void backgroundTap();
    // Writes changed row values into the held guest and then makes the save button active.
    void collectValues();
    // DataCollectionRemoveItemProtocol: drops the held guest's rule.
    void removeItem(const kit::IndexPath& indexPath) override;
    // Whether the rows show (or the held guest holds) a name or car number the service has not stored.
    bool hasUnsavedChanges() const;
    bool shouldPopOnBack() override;

    int numberOfItemsInSection(kit::CollectionView* collectionView, int section) override;
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* collectionView,
                                           const kit::IndexPath& indexPath) override;

    void textFieldDidBeginEditing(kit::TextField* field) override;
    void textFieldDidEndEditing(kit::TextField* field) override;
    bool shouldChangeCharacters(kit::TextField* field, const kit::Range& range, const QString& replacement) override;
    bool textFieldShouldReturn(kit::TextField* field) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadRules();
    void backToTheList(const QString& message);
    void keepKeyboardFocus();
    void updateEmptyData();
    void setSaveActive(bool active);
    void postSaveActive(bool active);
    void postAddRuleShown();
    void showAddRule(bool shown);
    void fitItemSizes();
    void updateTabOrder();

    OverlaySlot m_aView;
    kit::CollectionView* m_rulesCollectionView;
    kit::CollectionView* m_tableProfile;
    kit::Button* m_btnAddRule;
    kit::BarButtonItem* m_btnSave;
    QLabel* m_emptyData;
    QGridLayout* m_layout = nullptr;
    QPointer<kit::TextField> m_activeTextField;
    const QStringList m_labelProfiles;
    const QStringList m_valueProfiles;
    // The name and car number as the service last stored them (empty for a new guest).
    QString m_savedName;
    QString m_savedCarNumber;
    // A save in flight: another one is not started.
    bool m_saving = false;
    // Stored without its ID: the screen goes back to the list and does nothing more.
    bool m_leaving = false;
};
