/*
 * Addresses a request to one barrier; the caller chooses the path and, with the longer
 * constructor, the method too.
 */
#include "barriers/BarrierQuestion.h"

#include "exchange/KestrovaException.h"

BarrierQuestion::BarrierQuestion(const QString& barrierUID, const QString& way)
    : Question(way),
      m_barrierUID(barrierUID)
{
}

BarrierQuestion::BarrierQuestion(const QString& barrierUID, const QString& way, const QString& method)
    : Question(way, method),
      m_barrierUID(barrierUID)
{
}

QJsonObject BarrierQuestion::body() const
{
    return bodyWithParams({{QStringLiteral("barrier_uid"), m_barrierUID}});
}

// The base check throws first, so a missing user hides a missing barrier.
void BarrierQuestion::validate() const
{
    Question::validate();
    if (m_barrierUID.isEmpty())
        throw KestrovaException(KestrovaException::badBarrier);
}
