/*
 * Gives the delete request's answer a type of its own over CarNumberAnswer.
 */
#pragma once

#include "profile/CarNumberAnswer.h"

// The answer to DeleteCarNumberQuestion.
class DeleteCarNumberAnswer : public CarNumberAnswer {
public:
    DeleteCarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
