#pragma once

#include "exchange/Answer.h"

// The answer to DeleteGuestQuestion: the envelope alone.
class DeleteGuestAnswer : public Answer {
public:
    DeleteGuestAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
