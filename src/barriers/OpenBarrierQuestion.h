#pragma once

#include "barriers/BarrierQuestion.h"

// The open command: sent to barrier/open.
class OpenBarrierQuestion : public BarrierQuestion {
public:
    explicit OpenBarrierQuestion(const QString& barrierUID);

    // The stored way followed by "/open".
    QString way() const override;
};
