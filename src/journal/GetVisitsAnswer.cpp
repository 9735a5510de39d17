/*
 * Reads a page out of the reply's payload; when there is no payload object, the count stays 0 and
 * the list empty.
 */
#include "journal/GetVisitsAnswer.h"

#include "exchange/Json.h"

GetVisitsAnswer::GetVisitsAnswer(const kit::HttpResponse& response, const QByteArray& body) : Answer(response, body)
{
    const auto data = payloadObject();
    if (!data)
        return;
    m_count = json::integerOrZero(*data, QStringLiteral("count"));
    if (const auto items = json::objectList(*data, QStringLiteral("items")))
        m_visits = Visit::listFromJSON(*items);
}
