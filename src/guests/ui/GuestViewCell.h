#pragma once

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/IndexPath.h"
#include "screens/OverlaySlot.h"

#include <QPointer>
#include <memory>
#include <optional>

class DataCollectionRemoveItemProtocol;
class Guest;
class GuestsViewController;
class QGridLayout;
class QLabel;

namespace kit {
class ActivityIndicator;
class Button;
class View;
} // namespace kit

// One row of the guest list: name, car number and a summary of one of the guest's rules, with
// buttons to delete the guest, open it and add a rule. Under the reuse identifier "loading_cell"
// the same class is the row with a spinner shown while the next page loads.
class GuestViewCell : public kit::CollectionViewCell {
    Q_OBJECT
public:
    static const QString reuseIdentifier;        // "GuestViewCell"
    static const QString loadingReuseIdentifier; // "loading_cell"
    static constexpr int kHeight = 265;
    // Names longer than this many characters are cut and end in "...".
    static constexpr int kNameLimit = 20;

    explicit GuestViewCell(QWidget* parent = nullptr);
    ~GuestViewCell() override;

    QWidget* aView() const { return m_aView.view(); }
    kit::Button* iconDelete() const { return m_iconDelete; }
    kit::Button* iconEdit() const { return m_iconEdit; }
    QLabel* name() const { return m_name; }
    QLabel* carNumber() const { return m_carNumber; }
    QLabel* dateFrom() const { return m_dateFrom; }
    QLabel* timeFrom() const { return m_timeFrom; }
    QLabel* dateTo() const { return m_dateTo; }
    QLabel* timeTo() const { return m_timeTo; }
    QLabel* barriers() const { return m_barriers; }
    QLabel* additionalRules() const { return m_additionalRules; }
    kit::ActivityIndicator* actIndicator() const { return m_actIndicator; }
    kit::View* emptyData() const { return m_emptyData; }
    kit::Button* btnAddRule() const { return m_btnAddRule; }
    kit::View* rules() const { return m_rules; }
    std::shared_ptr<Guest> guest() const { return m_guest; }
    std::optional<kit::IndexPath> currentIndex() const { return m_currentIndex; }
    GuestsViewController* viewController() const { return m_viewController; }
    DataCollectionRemoveItemProtocol* delegate() const { return m_delegate; }

    // Fills the row for the guest at `index` of the screen.
    void configure(const std::shared_ptr<Guest>& guest, const kit::IndexPath& index, GuestsViewController* screen,
                   DataCollectionRemoveItemProtocol* delegate);
    // The spinner row.
    void configureLoading(const kit::IndexPath& index);
    // The stripe of the row's item number: odd rows grey, even rows white.
    void setStripe(int item);

    // "deleteGuest:": asks for confirmation, then deletes the guest at the service.
    void deleteGuest();
    // "editGuest:": the guest into the holder, then the detail screen.
    void editGuest();
    // "addRule:": the guest into the holder, then the rule editor.
    void addRule();

    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void runDelete();
    void open(const QString& identifier);
    void showContent(bool shown);
    void buildLayout();
    void fitColumns();
    void fitTexts();

    OverlaySlot m_aView;
    kit::Button* m_iconDelete;
    kit::Button* m_iconEdit;
    QLabel* m_name;
    QLabel* m_carNumber;
    QLabel* m_dateFrom;
    QLabel* m_timeFrom;
    QLabel* m_dateTo;
    QLabel* m_timeTo;
    QLabel* m_barriers;
    QLabel* m_additionalRules;
    kit::ActivityIndicator* m_actIndicator;
    kit::View* m_emptyData;
    kit::Button* m_btnAddRule;
    kit::View* m_rules;
    std::shared_ptr<Guest> m_guest;
    std::optional<kit::IndexPath> m_currentIndex;
    QPointer<GuestsViewController> m_viewController;
    DataCollectionRemoveItemProtocol* m_delegate = nullptr;
    // Captions inside the rule block, and the bottom separator.
    QLabel* m_captionFrom;
    QLabel* m_captionTo;
    QLabel* m_captionBarriers;
    QGridLayout* m_rulesGrid = nullptr;
    int m_captionWidth = 0;
    bool m_stacked = false; // captions on lines of their own (a large text size)
    QLabel* m_emptyText;
    kit::View* m_line;
};
