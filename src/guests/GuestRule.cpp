/*
 * Creates access rules, either blank ones or ones read from JSON objects; rulesFromJSON passes
 * each object to the JSON constructor and gathers the results as shared pointers.
 */
#include "guests/GuestRule.h"

#include "exchange/Json.h"

// Only the creator type needs setting, as the numbers take 0 from their in-class initialisers;
// GuestRuleViewCell offers deletion only for rules of this type.
GuestRule::GuestRule() : m_creatorType(visitorCreatorType()) {}

// The list reader gives an optional, so value_or turns an absent list into an empty one.
GuestRule::GuestRule(const QJsonObject& json)
    : m_ID(json::integerOrZero(json, QStringLiteral("id"))),
      m_guestID(json::integerOrZero(json, QStringLiteral("guest_id"))),
      m_creatorType(json::textOrEmpty(json, QStringLiteral("creator_type"))),
      m_creatorID(json::integerOrZero(json, QStringLiteral("creator_id"))),
      m_dateFrom(json::textOrEmpty(json, QStringLiteral("date_from"))),
      m_timeFrom(json::textOrEmpty(json, QStringLiteral("time_from"))),
      m_dateTo(json::textOrEmpty(json, QStringLiteral("date_to"))),
      m_timeTo(json::textOrEmpty(json, QStringLiteral("time_to"))),
      m_barrierIDs(json::textList(json, QStringLiteral("barrier_ids")).value_or(QStringList())),
      m_barriers(json::textList(json, QStringLiteral("barriers")).value_or(QStringList())),
      m_comment(json::textOrEmpty(json, QStringLiteral("comment")))
{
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
