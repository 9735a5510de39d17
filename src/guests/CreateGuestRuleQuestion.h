#pragma once

#include "exchange/Question.h"
#include "guests/GuestRule.h"

#include <memory>

// Creates a rule: PUT to "guest/", the rule's guest ID, "/rule", fixed when the request is made,
// with "params" {"date_from", "time_from", "date_to", "time_to", "barrier_ids", "comment"} read
// from the shared rule when the body is built. The constructor runs the check, so a question that
// exists has passed it.
class CreateGuestRuleQuestion : public Question {
public:
    // Throws the check's KestrovaException. A null rule is taken as an empty one.
    explicit CreateGuestRuleQuestion(std::shared_ptr<GuestRule> rule);

    std::shared_ptr<GuestRule> rule() const { return m_rule; }

    QJsonObject body() const override;
    // In order: the user identifier, the first day, the start time, the last day, the end time,
    // the barriers, the comment. Neither the order of the days nor their form is checked.
    void validate() const override;

private:
    std::shared_ptr<GuestRule> m_rule;
};
