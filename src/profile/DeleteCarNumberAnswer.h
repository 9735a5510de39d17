#pragma once

#include "profile/_CarNumberAnswer.h"

// The answer to DeleteCarNumberQuestion.
class DeleteCarNumberAnswer : public _CarNumberAnswer {
public:
    DeleteCarNumberAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
