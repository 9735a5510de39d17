#pragma once

#include "barriers/BarrierAnswer.h"

// The answer to the open command; success is its status.
class OpenBarrierAnswer : public BarrierAnswer {
public:
    OpenBarrierAnswer(const kit::HttpResponse& response, const QByteArray& body);
};
