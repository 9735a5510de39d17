#pragma once

#include "exchange/Question.h"
#include "guests/Guest.h"

#include <memory>

// The rules of one guest: POST to "guest/", the guest's ID, "/rule", fixed when the request is made;
// the base body. Sent without a local check.
class GetGuestsRulesQuestion : public Question {
public:
    // A null guest is taken as an empty one.
    explicit GetGuestsRulesQuestion(std::shared_ptr<Guest> guest);

    std::shared_ptr<Guest> guest() const { return m_guest; }

private:
    std::shared_ptr<Guest> m_guest;
};
