#pragma once

#include "exchange/Answer.h"
#include "guests/Guest.h"

#include <QList>
#include <memory>

// The created guest, from a verified payload object (its "rules" included). Only an HTTP 201
// answer whose "rules" is a list of objects also fills guestRules and sets existRules.
class CreateGuestAnswer : public Answer {
public:
    CreateGuestAnswer(const kit::HttpResponse& response, const QByteArray& body);

    std::shared_ptr<Guest> guest() const { return m_guest; }
    QList<std::shared_ptr<GuestRule>> guestRules() const { return m_guestRules; }
    bool existRules() const { return m_existRules; }

private:
    std::shared_ptr<Guest> m_guest;
    QList<std::shared_ptr<GuestRule>> m_guestRules;
    bool m_existRules = false;
};
