/*
 * Unwraps the payload in two steps, first the list and then its objects; if either step yields
 * nothing, the rules stay empty.
 */
#include "guests/GetGuestRulesAnswer.h"

#include "exchange/Json.h"

GetGuestRulesAnswer::GetGuestRulesAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : Answer(response, body)
{
    if (const auto list = payloadList()) {
        if (const auto objects = json::objectList(QJsonValue(*list)))
            m_rules = rulesFromJSON(*objects);
    }
}
