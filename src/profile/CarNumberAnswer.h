#pragma once

#include "exchange/Answer.h"
#include "profile/CarNumber.h"

#include <memory>

// The base of the three car-number answers: the record of a verified payload object, else an
// empty record.
class CarNumberAnswer : public Answer {
public:
    CarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body);

    std::shared_ptr<CarNumber> carNumber() const { return m_carNumber; }

private:
    std::shared_ptr<CarNumber> m_carNumber;
};
