#pragma once

#include "profile/CarNumberQuestion.h"

// Changes a car number at the service: PATCH with "params" {"id", "number"}.
class UpdateCarNumberQuestion : public CarNumberQuestion {
public:
    explicit UpdateCarNumberQuestion(std::shared_ptr<CarNumber> carNumber);

    QJsonObject body() const override;
};
