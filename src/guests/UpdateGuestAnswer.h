#pragma once

#include "exchange/Answer.h"
#include "guests/Guest.h"

#include <memory>

// The changed guest, from a verified payload object; else an empty guest (and hasGuest is false).
class UpdateGuestAnswer : public Answer {
public:
    UpdateGuestAnswer(const kit::HttpResponse& response, const QByteArray& body);

    std::shared_ptr<Guest> guest() const { return m_guest; }
    // Whether the payload was a guest object.
    bool hasGuest() const { return m_hasGuest; }

private:
    std::shared_ptr<Guest> m_guest;
    bool m_hasGuest = false;
};
