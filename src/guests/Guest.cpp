#include "guests/Guest.h"

#include "exchange/Json.h"

using namespace Qt::StringLiterals;

Guest::Guest() : m_ruleInfo(std::make_shared<RuleInfo>()) {}

Guest::Guest(const QJsonObject& json)
{
    // One pass over the members, dispatching on the key.
    bool hasRuleInfo = false;
    for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it) {
        const QString key = it.key();
        const QJsonValueConstRef value = it.value();
        if (key == "id"_L1) {
            m_ID = json::integerFromTextOrNumber(value);
        } else if (key == "uid"_L1) {
            m_uid = json::textOrEmpty(value);
        } else if (key == "name"_L1) {
            m_name = json::textOrEmpty(value);
        } else if (key == "car_number"_L1) {
            m_carNumber = json::textOrEmpty(value);
        } else if (key == "rules"_L1) {
            if (const auto rules = json::objectList(value))
                m_rules = rulesFromJSON(*rules);
        } else if (key == "rule_info"_L1) {
            if (const auto info = json::object(value)) {
                m_ruleInfo = std::make_shared<RuleInfo>(*info);
                hasRuleInfo = true;
            }
        }
    }
    if (!hasRuleInfo)
        m_ruleInfo = std::make_shared<RuleInfo>();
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
