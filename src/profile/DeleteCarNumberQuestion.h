#pragma once

#include "profile/CarNumberQuestion.h"

// Deletes a car number at the service: DELETE with "params" {"id"}.
class DeleteCarNumberQuestion : public CarNumberQuestion {
public:
    explicit DeleteCarNumberQuestion(std::shared_ptr<CarNumber> carNumber);

    QJsonObject body() const override;
};
