/*
 * Gives the answer to a car number change its own type, with the behaviour inherited from
 * CarNumberAnswer.
 */
#pragma once

#include "profile/CarNumberAnswer.h"

// The answer to UpdateCarNumberQuestion.
class UpdateCarNumberAnswer : public CarNumberAnswer {
public:
    UpdateCarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
