#pragma once

#include "exchange/Question.h"
#include "guests/Guest.h"

#include <memory>

// Changes a guest: PATCH to "guest/" and the guest's ID as it is when the request is sent, with
// "params" {"car_number", "name"} read from the shared guest when the body is built.
class UpdateGuestQuestion : public Question {
public:
    // A null guest is taken as an empty one.
    explicit UpdateGuestQuestion(std::shared_ptr<Guest> guest);

    std::shared_ptr<Guest> guest() const { return m_guest; }

    QString way() const override;
    QJsonObject body() const override;
    // The user identifier (badUserUID), then the name (emptyName), then the car number (emptyCarNumber).
    void validate() const override;

private:
    std::shared_ptr<Guest> m_guest;
};
