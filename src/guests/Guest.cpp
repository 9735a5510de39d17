/*
 * Builds guests from JSON objects or empty, and keeps the rule summary non-null on each way in:
 * both constructors and the setter put an empty summary where none is given. Callers can therefore
 * use the summary without a null check.
 */
#include "guests/Guest.h"

#include "exchange/Json.h"

Guest::Guest() : m_ruleInfo(std::make_shared<RuleInfo>()) {}

Guest::Guest(const QJsonObject& json)
    : m_ID(json::integerFromTextOrNumber(json, QStringLiteral("id"))),
      m_uid(json::textOrEmpty(json, QStringLiteral("uid"))),
      m_name(json::textOrEmpty(json, QStringLiteral("name"))),
      m_carNumber(json::textOrEmpty(json, QStringLiteral("car_number")))
{
    if (const auto rules = json::objectList(json, QStringLiteral("rules")))
        m_rules = rulesFromJSON(*rules);
    const auto info = json::object(json, QStringLiteral("rule_info"));
    m_ruleInfo = info ? std::make_shared<RuleInfo>(*info) : std::make_shared<RuleInfo>();
}

Guest::~Guest() = default;

void Guest::addRule(std::shared_ptr<GuestRule> rule)
{
    // A null rule is dropped without notice; setRules, by contrast, stores its list as given.
    if (rule)
        m_rules.append(std::move(rule));
}

void Guest::setRuleInfo(std::shared_ptr<RuleInfo> ruleInfo)
{
    // The pointer is tested before it is moved, and the caller's object is shared, not copied.
    m_ruleInfo = ruleInfo ? std::move(ruleInfo) : std::make_shared<RuleInfo>();
}

QList<std::shared_ptr<Guest>> guestsFromJSON(const QList<QJsonObject>& objects)
{
    QList<std::shared_ptr<Guest>> guests;
    guests.reserve(objects.size());
    for (const QJsonObject& o : objects)
        guests.append(std::make_shared<Guest>(o));
    return guests;
}
