/*
 * Turns a payload list of objects into devices of the barrier kind; otherwise the list stays
 * empty.
 */
#include "barriers/BarriersAnswer.h"

#include "exchange/Constants.h"
#include "exchange/Json.h"

BarriersAnswer::BarriersAnswer(const kit::HttpResponse& response, const QByteArray& body) : Answer(response, body)
{
    if (!payloadList())
        return;
    if (const auto objects = json::objectList(*responseData()))
        m_barriers = Device::listFromJSON(*objects, Constants::deviceKindBarriers());
}
