/*
 * Asks for a slice of the guest list; the body is built anew on each call from values fixed at
 * construction. With a limit of 20, offset 40 asks for the third page. A missing and an empty
 * query give the same body.
 */
#include "guests/GetGuestsQuestion.h"

GetGuestsQuestion::GetGuestsQuestion(const std::optional<QString>& query, qint64 limit, qint64 offset)
    : Question(QStringLiteral("guest")),
      m_query(query),
      m_limit(limit),
      m_offset(offset)
{
}

QJsonObject GetGuestsQuestion::body() const
{
    QJsonObject params{{QStringLiteral("is_deleted"), false},
                       {QStringLiteral("limit"), m_limit},
                       {QStringLiteral("offset"), m_offset}};
    if (m_query && !m_query->isEmpty())
        params.insert(QStringLiteral("query"), *m_query);
    return bodyWithParams(params);
}
