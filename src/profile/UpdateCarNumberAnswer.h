#pragma once

#include "profile/_CarNumberAnswer.h"

// The answer to UpdateCarNumberQuestion.
class UpdateCarNumberAnswer : public _CarNumberAnswer {
public:
    UpdateCarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
