#pragma once

#include "exchange/Answer.h"
#include "guests/Guest.h"

#include <memory>

// The changed guest, from a verified payload object; else an empty guest.
class UpdateGuestAnswer : public Answer {
public:
    UpdateGuestAnswer(const kit::HttpResponse& response, const QByteArray& body);

    std::shared_ptr<Guest> guest() const { return m_guest; }

private:
    std::shared_ptr<Guest> m_guest;
};
