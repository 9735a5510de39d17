#pragma once

#include "exchange/Question.h"
#include "profile/CarNumber.h"

#include <memory>

// The base of the three car-number requests on "profile/carNumber": the record they carry and
// their shared check.
class CarNumberQuestion : public Question {
public:
    // A null record is taken as an empty one.
    CarNumberQuestion(std::shared_ptr<CarNumber> carNumber, const QString& method);

    std::shared_ptr<CarNumber> carNumber() const { return m_carNumber; }

    // The user identifier first (badUserUID), then the number (emptyCarNumber), for every one of
    // the three, deletion included.
    void validate() const override;

private:
    std::shared_ptr<CarNumber> m_carNumber;
};
