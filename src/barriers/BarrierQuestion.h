#pragma once

#include "exchange/Question.h"

// A command for one barrier, named by its identifier.
class BarrierQuestion : public Question {
public:
    BarrierQuestion(const QString& barrierUID, const QString& way);
    BarrierQuestion(const QString& barrierUID, const QString& way, const QString& method);

    QString barrierUID() const { return m_barrierUID; }
    void setBarrierUID(const QString& uid) { m_barrierUID = uid; }

    // "user_uid" under the base rule and "params" with the single text "barrier_uid".
    QJsonObject body() const override;
    // The user identifier first (badUserUID), then the barrier identifier (badBarrier).
    void validate() const override;

private:
    QString m_barrierUID;
};
