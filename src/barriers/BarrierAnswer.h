#pragma once

#include "exchange/Answer.h"

// The answer to a barrier command: the envelope only.
class BarrierAnswer : public Answer {
public:
    BarrierAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
