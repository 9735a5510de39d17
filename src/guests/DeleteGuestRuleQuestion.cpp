/*
 * Composes the path from two IDs while the base is initialised, before the rule pointer is moved
 * away. Rule 7 of guest 42 gives "guest/42/rule/7"; a null rule gives "guest/0/rule/0".
 */
#include "guests/DeleteGuestRuleQuestion.h"

#include "exchange/Constants.h"

namespace {
QString wayOf(const std::shared_ptr<GuestRule>& rule)
{
    return QStringLiteral("guest/") + QString::number(rule ? rule->guestID() : 0) + QStringLiteral("/rule/") +
           QString::number(rule ? rule->ID() : 0);
}
} // namespace

DeleteGuestRuleQuestion::DeleteGuestRuleQuestion(std::shared_ptr<GuestRule> rule)
    : Question(wayOf(rule), Constants::methodDelete()),
      m_rule(rule ? std::move(rule) : std::make_shared<GuestRule>())
{
}
