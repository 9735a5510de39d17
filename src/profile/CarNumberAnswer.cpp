/*
 * Starts from an empty record and replaces it only when payloadObject() yields an object, so
 * carNumber() is never null.
 */
#include "profile/CarNumberAnswer.h"

CarNumberAnswer::CarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : Answer(response, body),
      m_carNumber(std::make_shared<CarNumber>())
{
    if (const auto data = payloadObject())
        m_carNumber = std::make_shared<CarNumber>(*data);
}
