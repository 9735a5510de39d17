#pragma once

#include "exchange/Question.h"
#include "guests/Guest.h"

#include <memory>

// Creates a guest: "guest", PUT, with "params" {"car_number", "name"} read from the shared guest
// when the body is built.
class CreateGuestQuestion : public Question {
public:
    // A null guest is taken as an empty one.
    explicit CreateGuestQuestion(std::shared_ptr<Guest> guest);

    std::shared_ptr<Guest> guest() const { return m_guest; }

    QJsonObject body() const override;
    // The user identifier (badUserUID), then the name (emptyName), then the car number (emptyCarNumber).
    void validate() const override;

private:
    std::shared_ptr<Guest> m_guest;
};
