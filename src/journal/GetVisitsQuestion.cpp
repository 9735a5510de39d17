/*
 * Copies the filter record into request fields once, at construction, and renders them as JSON
 * parameters when the body is asked for. Later changes to the record therefore don't reach a
 * question already built. A choice that restricts nothing is left out of the body instead of being
 * sent as a neutral value.
 */
#include "journal/GetVisitsQuestion.h"

#include "exchange/KestrovaException.h"

#include <QDate>
#include <QJsonArray>

namespace {
QDate day(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}
} // namespace

GetVisitsQuestion::GetVisitsQuestion(const std::shared_ptr<Filters>& filters) : Question(QStringLiteral("visits"))
{
    m_dateFrom = filters->dateFrom();
    m_dateTo = filters->dateTo();
    const QDate from = day(m_dateFrom);
    const QDate to = day(m_dateTo);
    if (!from.isValid())
        throw KestrovaException(KestrovaException::emptyDateFrom);
    if (!to.isValid())
        throw KestrovaException(KestrovaException::emptyDateTo);
    // Both days are valid here, so they compare as dates. A period from 2024-05-10 to 2024-05-01
    // becomes 05-01 to 05-10, in the passed record as well.
    if (from > to) {
        std::swap(m_dateFrom, m_dateTo);
        filters->setDateFrom(m_dateFrom);
        filters->setDateTo(m_dateTo);
    }
    m_deviceIDs = filters->deviceIDs();
    // Equal switches, both on or both off, restrict nothing and leave the source empty; when they
    // differ, the one that is on names it.
    if (filters->sourceApp() != filters->sourceBarrier())
        m_source = filters->sourceApp() ? QStringLiteral("app") : QStringLiteral("barrier");
    if (filters->directionOut() != filters->directionInput())
        m_directionOut = filters->directionOut();
    m_limit = filters->limit();
    m_offset = filters->offset();
}

QJsonObject GetVisitsQuestion::body() const
{
    QJsonObject params;
    params.insert(QStringLiteral("date"),
                  QJsonObject{{QStringLiteral("from"), m_dateFrom}, {QStringLiteral("to"), m_dateTo}});
    if (!m_deviceIDs.isEmpty()) {
        QJsonArray ids;
        for (const qint64 id : m_deviceIDs)
            ids.append(id);
        params.insert(QStringLiteral("device_ids"), ids);
    }
    if (m_directionOut)
        params.insert(QStringLiteral("direction_out"), *m_directionOut);
    if (!m_source.isEmpty())
        params.insert(QStringLiteral("source"), m_source);
    params.insert(QStringLiteral("limit"), m_limit);
    params.insert(QStringLiteral("offset"), m_offset);
    params.insert(QStringLiteral("sort"),
                  QJsonObject{{QStringLiteral("field"), QStringLiteral("date")}, {QStringLiteral("asc"), false}});
    return bodyWithParams(params);
}
