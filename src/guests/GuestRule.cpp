#include "guests/GuestRule.h"

#include "exchange/Json.h"

using namespace Qt::StringLiterals;

// Only the creator type needs setting, as the numbers take 0 from their in-class initialisers;
// GuestRuleViewCell offers deletion only for rules of this type.
GuestRule::GuestRule() : m_creatorType(visitorCreatorType()) {}

GuestRule::GuestRule(const QJsonObject& json)
{
    // One pass over the members, dispatching on the key.
    for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it) {
        const QString key = it.key();
        const QJsonValueConstRef value = it.value();
        switch (key.size()) {
        case 2:
            if (key == "id"_L1)
                m_ID = json::integerOrZero(value);
            break;
        case 7:
            if (key == "date_to"_L1)
                m_dateTo = json::textOrEmpty(value);
            else if (key == "time_to"_L1)
                m_timeTo = json::textOrEmpty(value);
            else if (key == "comment"_L1)
                m_comment = json::textOrEmpty(value);
            break;
        case 8:
            if (key == "guest_id"_L1)
                m_guestID = json::integerOrZero(value);
            else if (key == "barriers"_L1)
                m_barriers = json::textList(value).value_or(QStringList());
            break;
        case 9:
            if (key == "date_from"_L1)
                m_dateFrom = json::textOrEmpty(value);
            else if (key == "time_from"_L1)
                m_timeFrom = json::textOrEmpty(value);
            break;
        case 10:
            if (key == "creator_id"_L1)
                m_creatorID = json::integerOrZero(value);
            break;
        case 11:
            if (key == "barrier_ids"_L1)
                m_barrierIDs = json::textList(value).value_or(QStringList());
            break;
        case 12:
            if (key == "creator_type"_L1)
                m_creatorType = json::textOrEmpty(value);
            break;
        default:
            break;
        }
    }
}

GuestRule::~GuestRule() = default;

QList<std::shared_ptr<GuestRule>> rulesFromJSON(const QList<QJsonObject>& objects)
{
    QList<std::shared_ptr<GuestRule>> rules;
    rules.reserve(objects.size());
    for (const QJsonObject& o : objects)
        rules.append(std::make_shared<GuestRule>(o));
    return rules;
}
