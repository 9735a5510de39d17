#pragma once

#include "profile/_CarNumberAnswer.h"

// The answer to CreateCarNumberQuestion.
class CreateCarNumberAnswer : public _CarNumberAnswer {
public:
    CreateCarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
