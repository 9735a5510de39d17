#pragma once

#include "exchange/Question.h"
#include "guests/GuestRule.h"

#include <memory>

// Deletes one rule: DELETE to "guest/", the rule's guest ID, "/rule/", the rule's ID, fixed when
// the request is made; the base body. Sent without a local check.
class DeleteGuestRuleQuestion : public Question {
public:
    // A null rule is taken as an empty one.
    explicit DeleteGuestRuleQuestion(std::shared_ptr<GuestRule> rule);

    std::shared_ptr<GuestRule> rule() const { return m_rule; }

private:
    std::shared_ptr<GuestRule> m_rule;
};
