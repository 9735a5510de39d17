#pragma once

#include "exchange/Question.h"
#include "journal/Filters.h"

#include <QList>
#include <memory>
#include <optional>

// One page of the journal: "visits", POST. Built from a filter record; a period whose first day
// is later than its last is sent swapped and written back swapped into that record.
class GetVisitsQuestion : public Question {
public:
    // Throws KestrovaException::emptyDateFrom / emptyDateTo when a day is not "yyyy-MM-dd".
    explicit GetVisitsQuestion(const std::shared_ptr<Filters>& filters);

    QString dateFrom() const { return m_dateFrom; }
    QString dateTo() const { return m_dateTo; }
    QList<qint64> deviceIDs() const { return m_deviceIDs; }
    // "app", "barrier", or empty for both.
    QString source() const { return m_source; }
    // Exits only, entries only, or none for both.
    std::optional<bool> directionOut() const { return m_directionOut; }
    qint64 limit() const { return m_limit; }
    qint64 offset() const { return m_offset; }

    QJsonObject body() const override;

private:
    QString m_dateFrom;
    QString m_dateTo;
    QList<qint64> m_deviceIDs;
    QString m_source;
    std::optional<bool> m_directionOut;
    qint64 m_limit = 0;
    qint64 m_offset = 0;
};
