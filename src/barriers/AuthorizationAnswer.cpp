/*
 * Takes the three sign-in texts from the payload when it is an object; with any other payload they
 * stay empty.
 */
#include "barriers/AuthorizationAnswer.h"

#include "exchange/Json.h"

AuthorizationAnswer::AuthorizationAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : Answer(response, body)
{
    if (const auto data = payloadObject()) {
        m_apiKey = json::textOrEmpty(*data, QStringLiteral("api_key"));
        m_userName = json::textOrEmpty(*data, QStringLiteral("user_name"));
        m_userUID = json::textOrEmpty(*data, QStringLiteral("user_uid"));
    }
}
