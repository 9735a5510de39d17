/*
 * Starts from an empty guest and replaces it, setting the flag, only when payloadObject() yields
 * an object.
 */
#include "guests/UpdateGuestAnswer.h"

UpdateGuestAnswer::UpdateGuestAnswer(const kit::HttpResponse& response, const QByteArray& body)
    : Answer(response, body),
      m_guest(std::make_shared<Guest>())
{
    if (const auto data = payloadObject()) {
        m_guest = std::make_shared<Guest>(*data);
        m_hasGuest = true;
    }
}
