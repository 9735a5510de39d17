/*
 * Reads the created guest in steps, starting from an empty one so that guest() is not null, and
 * stops at the first step that does not hold.
 */
#include "guests/CreateGuestAnswer.h"

#include "exchange/Json.h"

CreateGuestAnswer::CreateGuestAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : Answer(response, body),
      m_guest(std::make_shared<Guest>())
{
    const auto data = payloadObject();
    if (!data)
        return;
    m_guest = std::make_shared<Guest>(*data);
    if (code() != 201)
        return;
    if (const auto rules = json::objectList(*data, QStringLiteral("rules"))) {
        m_guestRules = rulesFromJSON(*rules);
        m_existRules = true;
    }
}
