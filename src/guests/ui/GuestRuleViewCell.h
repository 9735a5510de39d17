#pragma once

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/IndexPath.h"
#include "screens/OverlaySlot.h"

#include <QPointer>
#include <memory>
#include <optional>

class DataCollectionRemoveItemProtocol;
class GuestDetailViewController;
class GuestRule;
class QLabel;

namespace kit {
class Button;
class View;
} // namespace kit

// One access rule of the guest detail screen: its days, daily times, barriers and comment, with a
// button that deletes the rule when the signed-in user made it.
class GuestRuleViewCell : public kit::CollectionViewCell {
    Q_OBJECT
public:
    static const QString reuseIdentifier; // "GuestRuleViewCell"
    static constexpr int kHeight = 240;

    explicit GuestRuleViewCell(QWidget* parent = nullptr);
    ~GuestRuleViewCell() override;

    QWidget* aView() const { return m_aView.view(); }
    QLabel* dateFrom() const { return m_dateFrom; }
    QLabel* timeFrom() const { return m_timeFrom; }
    QLabel* dateTo() const { return m_dateTo; }
    QLabel* timeTo() const { return m_timeTo; }
    QLabel* barriers() const { return m_barriers; }
    QLabel* comment() const { return m_comment; }
    kit::Button* iconDelete() const { return m_iconDelete; }
    std::shared_ptr<GuestRule> rule() const { return m_rule; }
    std::optional<kit::IndexPath> currentIndex() const { return m_currentIndex; }
    GuestDetailViewController* viewController() const { return m_viewController; }
    DataCollectionRemoveItemProtocol* delegate() const { return m_delegate; }

    void configure(const std::shared_ptr<GuestRule>& rule, const kit::IndexPath& index,
                   GuestDetailViewController* screen, DataCollectionRemoveItemProtocol* delegate);

    // "deleteGuestRule:": a rule the user made is deleted after a confirmation; any other is refused.
    void deleteGuestRule();

    void prepareForReuse() override;
    QSize sizeHint() const override;

private:
    void runDelete();
    void buildLayout();

    OverlaySlot m_aView;
    QLabel* m_dateFrom;
    QLabel* m_timeFrom;
    QLabel* m_dateTo;
    QLabel* m_timeTo;
    QLabel* m_barriers;
    QLabel* m_comment;
    kit::Button* m_iconDelete;
    std::shared_ptr<GuestRule> m_rule;
    std::optional<kit::IndexPath> m_currentIndex;
    QPointer<GuestDetailViewController> m_viewController;
    DataCollectionRemoveItemProtocol* m_delegate = nullptr;
    QLabel* m_captionFrom;
    QLabel* m_captionTo;
    QLabel* m_captionBarriers;
    QLabel* m_captionComment;
    kit::View* m_line;
};
