#pragma once

#include "exchange/Answer.h"

// The answer to a password reset: the envelope only.
class ResetPasswordAnswer : public Answer {
public:
    ResetPasswordAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
