#pragma once

#include "profile/CarNumberQuestion.h"

// Creates a car number at the service: PUT with "params" {"number"}.
class CreateCarNumberQuestion : public CarNumberQuestion {
public:
    explicit CreateCarNumberQuestion(std::shared_ptr<CarNumber> carNumber);

    QJsonObject body() const override;
};
