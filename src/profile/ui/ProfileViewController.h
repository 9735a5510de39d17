#pragma once

#include "kit/ui/CollectionViewDataSource.h"
#include "kit/ui/TextField.h"
#include "kit/ui/ViewController.h"
#include "screens/EditingFieldDelegate.h"
#include "screens/OverlaySlot.h"

#include <QPointer>
#include <QStringList>

namespace kit {
class Button;
class CollectionView;
class TextField;
} // namespace kit

// The personal-data tab: name, phone (masked) and e-mail of the stored visitor as three editable
// rows, collected into the stored visitor on return and on a background tap, and saved with the
// save button, which is active once a changed value was collected.
class ProfileViewController : public kit::ViewController,
                              public kit::CollectionViewDataSource,
                              public EditingFieldDelegate {
    Q_OBJECT
public:
    explicit ProfileViewController(QWidget* parent = nullptr);
    ~ProfileViewController() override;

    QWidget* aView() const { return m_aView.view(); }
    kit::CollectionView* table() const { return m_table; }
    kit::Button* btnSave() const { return m_btnSave; }
    QStringList labelProfiles() const { return m_labelProfiles; }
    QStringList valueProfiles() const { return m_valueProfiles; }

    // "saveData:": saves the stored visitor's name, phone and e-mail.
    void saveData();
    // "backgroundTap:": ends editing, then collects the values.
    void backgroundTap();
    // Writes changed row values into the stored visitor (the phone as its digits) and, when one
    // changed, makes the save button active (on the next turn of the main loop).
    void collectValues();

    // Collection view data source.
    int numberOfItemsInSection(kit::CollectionView* collectionView, int section) override;
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* collectionView,
                                           const kit::IndexPath& indexPath) override;

    // Text field delegate.
    bool shouldChangeCharacters(kit::TextField* field, const kit::Range& range, const QString& replacement) override;
    bool textFieldShouldReturn(kit::TextField* field) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setSaveActive(bool active);
    void postSaveActive();
    void updateTabOrder();

    OverlaySlot m_aView;
    kit::CollectionView* m_table;
    kit::Button* m_btnSave;
    const QStringList m_labelProfiles;
    const QStringList m_valueProfiles;
};
