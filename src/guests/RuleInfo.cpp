/*
 * Holds a rule count with one rule, replacing a missing or null rule by an empty one so that
 * readers need no null check.
 */
#include "guests/RuleInfo.h"

#include "exchange/Json.h"

RuleInfo::RuleInfo() : m_rule(std::make_shared<GuestRule>()) {}

RuleInfo::RuleInfo(const QJsonObject& json) : m_amount(json::integerOrZero(json, QStringLiteral("amount")))
{
    const auto data = json::object(json, QStringLiteral("data"));
    m_rule = data ? std::make_shared<GuestRule>(*data) : std::make_shared<GuestRule>();
}

RuleInfo::~RuleInfo() = default;

void RuleInfo::setRule(std::shared_ptr<GuestRule> rule)
{
    m_rule = rule ? std::move(rule) : std::make_shared<GuestRule>();
}
