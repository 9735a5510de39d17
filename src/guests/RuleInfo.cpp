/*
 * Reads a guest's rule count and one rule from JSON; both constructors and the setter fall back to
 * an empty GuestRule, so the rule pointer stays non-null.
 */
#include "guests/RuleInfo.h"

#include "exchange/Json.h"

using namespace Qt::StringLiterals;

RuleInfo::RuleInfo() : m_rule(std::make_shared<GuestRule>()) {}

RuleInfo::RuleInfo(const QJsonObject& json)
{
    for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it) {
        const QString key = it.key();
        if (key == "amount"_L1) {
            m_amount = json::integerOrZero(it.value());
        } else if (key == "data"_L1) {
            if (const auto data = json::object(it.value()))
                m_rule = std::make_shared<GuestRule>(*data);
        }
    }
    // Still null here when "data" was absent or was not an object.
    if (!m_rule)
        m_rule = std::make_shared<GuestRule>();
}

RuleInfo::~RuleInfo() = default;

void RuleInfo::setRule(std::shared_ptr<GuestRule> rule)
{
    m_rule = rule ? std::move(rule) : std::make_shared<GuestRule>();
}
