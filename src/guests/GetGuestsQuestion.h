#pragma once

#include "exchange/Question.h"

#include <QString>
#include <optional>

// One page of the user's guests: "guest", POST, "params" {"query" (only when given and not
// empty), "is_deleted" false, "limit", "offset"}. Sent without a local check.
class GetGuestsQuestion : public Question {
public:
    GetGuestsQuestion(const std::optional<QString>& query, qint64 limit, qint64 offset);

    std::optional<QString> query() const { return m_query; }
    qint64 limit() const { return m_limit; }
    qint64 offset() const { return m_offset; }

    QJsonObject body() const override;

private:
    std::optional<QString> m_query;
    qint64 m_limit = 0;
    qint64 m_offset = 0;
};
