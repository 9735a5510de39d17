#pragma once

#include "exchange/Answer.h"
#include "guests/GuestRule.h"

#include <memory>

// The created rule, from a verified payload object; else the empty rule.
class CreateGuestRuleAnswer : public Answer {
public:
    CreateGuestRuleAnswer(const kit::HttpResponse& response, const QByteArray& body);

    std::shared_ptr<GuestRule> rule() const { return m_rule; }

private:
    std::shared_ptr<GuestRule> m_rule;
};
