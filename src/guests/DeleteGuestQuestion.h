#pragma once

#include "exchange/Question.h"
#include "guests/Guest.h"

#include <memory>

// Deletes a guest: DELETE to "guest/" and the guest's ID as it was when the request was made; the
// base body. Sent without a local check.
class DeleteGuestQuestion : public Question {
public:
    // A null guest is taken as an empty one.
    explicit DeleteGuestQuestion(std::shared_ptr<Guest> guest);

    std::shared_ptr<Guest> guest() const { return m_guest; }

private:
    std::shared_ptr<Guest> m_guest;
};
