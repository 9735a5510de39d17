#pragma once

#include "exchange/Answer.h"

// The answer to DeleteGuestRuleQuestion: the envelope alone.
class DeleteGuestRuleAnswer : public Answer {
public:
    DeleteGuestRuleAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
