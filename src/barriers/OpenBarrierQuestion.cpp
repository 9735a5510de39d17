/*
 * Appends to the stored way on each read: "barrier" gives "barrier/open".
 */
#include "barriers/OpenBarrierQuestion.h"

OpenBarrierQuestion::OpenBarrierQuestion(const QString& barrierUID)
    : BarrierQuestion(barrierUID, QStringLiteral("barrier"))
{
}

QString OpenBarrierQuestion::way() const
{
    return wayField() + QStringLiteral("/open");
}
