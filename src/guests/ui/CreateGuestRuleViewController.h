#pragma once

#include "journal/ClearFilterProtocol.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextFieldDelegate.h"
#include "kit/ui/ViewController.h"
#include "screens/ChipBar.h"
#include "screens/OverlaySlot.h"

#include <QPointer>
#include <memory>

class GuestRule;
class QGridLayout;
class QLabel;

namespace kit {
class Button;
class CollectionView;
class DatePicker;
class View;
} // namespace kit

// Makes one access rule for the held guest (StorageGuest): first and last day, daily start and end
// time, the barriers (chosen on the device selection screen through the shared journal filters and
// shown as removable chips) and a comment. Saving sends the rule; the service's rule is appended to
// the guest's rules and the editor closes. Going back with anything changed asks first.
class CreateGuestRuleViewController : public kit::ViewController,
                                      public kit::TextFieldDelegate,
                                      public ClearFilterProtocol {
    Q_OBJECT
public:
    explicit CreateGuestRuleViewController(QWidget* parent = nullptr);
    ~CreateGuestRuleViewController() override;

    kit::TextField* dateFrom() const { return m_dateFrom; }
    kit::TextField* timeFrom() const { return m_timeFrom; }
    kit::TextField* dateTo() const { return m_dateTo; }
    kit::TextField* timeTo() const { return m_timeTo; }
    kit::View* viewComment() const { return m_viewComment; }
    kit::TextField* comment() const { return m_comment; }
    kit::CollectionView* barrierIDsCollectionView() const { return m_barrierIDsCollectionView; }
    kit::Button* btnSave() const { return m_btnSave; }
    kit::Button* btnBarriers() const { return m_btnBarriers; }
    // What the rule will allow and what looks wrong with it (RuleSummary), under the fields.
    QLabel* lblRuleSummary() const { return m_lblRuleSummary; }
    kit::TextField* activeTextField() const { return m_activeTextField; }
    QWidget* aView() const { return m_aView.view(); }
    int heightViewBarriers() const { return m_barrierIDsCollectionView->barHeight(); }
    kit::DatePicker* datePicker() const { return m_datePicker; }
    kit::DatePicker* timePicker() const { return m_timePicker; }
    std::shared_ptr<GuestRule> rule() const { return m_rule; }

    // The pickers' "Ок" for each field, and "Отмена".
    void donePressedDateFrom();
    void donePressedTimeFrom();
    void donePressedDateTo();
    void donePressedTimeTo();
    void cancelPressed();
    // "saveRule:"
    void saveRule();
    // "backgroundTap:": ends editing, then collects the comment.
    void backgroundTap();
    // Opens the device selection screen, which fills the shared filters' devices (the profile's
    // barriers loaded first when there are none yet).
    void chooseBarriers();
    // ClearFilterProtocol: drops a barrier chip.
    void removeFilter(const Filter& filter) override;
    // Whether anything differs from what the editor opened with.
    bool hasUnsavedChanges() const;
    bool shouldPopOnBack() override;

    void textFieldDidBeginEditing(kit::TextField* field) override;
    void textFieldDidEndEditing(kit::TextField* field) override;
    bool shouldChangeCharacters(kit::TextField* field, const kit::Range& range, const QString& replacement) override;
    bool textFieldShouldReturn(kit::TextField* field) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openDevices();
    void confirmDay(kit::TextField* field, bool first);
    void confirmTime(kit::TextField* field, bool first);
    void collectComment();
    void keepKeyboardFocus();
    void takeBarrierIDs();
    void reloadChips();
    void postSaveActive();
    void updateSummary();
    void buildLayout();
    void fitTexts();

    kit::TextField* m_dateFrom;
    kit::TextField* m_timeFrom;
    kit::TextField* m_dateTo;
    kit::TextField* m_timeTo;
    kit::View* m_viewComment;
    kit::TextField* m_comment;
    ChipBar* m_barrierIDsCollectionView;
    kit::Button* m_btnSave;
    kit::Button* m_btnBarriers;
    QPointer<kit::TextField> m_activeTextField;
    OverlaySlot m_aView;
    kit::DatePicker* m_datePicker;
    kit::DatePicker* m_timePicker;
    std::shared_ptr<GuestRule> m_rule;
    // The days and times the editor opened with.
    QStringList m_openedWith;
    QLabel* m_captionDateFrom = nullptr;
    QLabel* m_captionTimeFrom = nullptr;
    QLabel* m_captionDateTo = nullptr;
    QLabel* m_captionTimeTo = nullptr;
    QLabel* m_captionBarriers = nullptr;
    QLabel* m_captionComment = nullptr;
    QGridLayout* m_days = nullptr; // the days and times with their captions
    QLabel* m_lblRuleSummary = nullptr;
    QString m_ruleSummary; // the label's whole text (a large text size may cut what it shows)
};
