/*
 * Gives the create request's answer a type of its own over CarNumberAnswer.
 */
#pragma once

#include "profile/CarNumberAnswer.h"

// The answer to CreateCarNumberQuestion.
class CreateCarNumberAnswer : public CarNumberAnswer {
public:
    CreateCarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
