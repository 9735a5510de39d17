#pragma once

#include "profile/_CarNumberQuestion.h"

// Deletes a car number at the service: DELETE with "params" {"id"}.
class DeleteCarNumberQuestion : public _CarNumberQuestion {
public:
    explicit DeleteCarNumberQuestion(std::shared_ptr<CarNumber> carNumber);

    QJsonObject body() const override;
};
