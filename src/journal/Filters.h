#pragma once

#include <QList>
#include <QString>
#include <optional>

// The journal's filter state: the period, the chosen devices, the direction and source switches,
// paging, and the flags through which the filter screens coordinate their returns. Shared by
// pointer; the journal and its filter screens share one (StorageFilters), the guest list keeps its own.
class Filters {
public:
    static constexpr qint64 pageSize = 20;

    // The last week up to today, nothing else restricted.
    Filters();
    virtual ~Filters();

    Filters(const Filters&) = delete;
    Filters& operator=(const Filters&) = delete;

    // Every field back to its initial value; the period is computed from today again.
    virtual void reset();

    virtual QString dateFrom() const { return m_dateFrom; }
    virtual void setDateFrom(const QString& date) { m_dateFrom = date; }
    virtual QString dateTo() const { return m_dateTo; }
    virtual void setDateTo(const QString& date) { m_dateTo = date; }
    virtual QList<qint64> deviceIDs() const { return m_deviceIDs; }
    virtual void setDeviceIDs(const QList<qint64>& ids) { m_deviceIDs = ids; }
    // Appends, even when the identifier is already there.
    virtual void addDeviceID(qint64 id) { m_deviceIDs.append(id); }
    // Removes the first occurrence; nothing when absent.
    virtual void removeDeviceID(qint64 id) { m_deviceIDs.removeOne(id); }

    virtual bool directionOut() const { return m_directionOut; }
    virtual void setDirectionOut(bool on) { m_directionOut = on; }
    virtual bool directionInput() const { return m_directionInput; }
    virtual void setDirectionInput(bool on) { m_directionInput = on; }
    virtual bool sourceApp() const { return m_sourceApp; }
    virtual void setSourceApp(bool on) { m_sourceApp = on; }
    virtual bool sourceBarrier() const { return m_sourceBarrier; }
    virtual void setSourceBarrier(bool on) { m_sourceBarrier = on; }
    // A switch or a device was changed since the last clear: the filter screens' clear buttons work.
    virtual bool useFilters() const { return m_useFilters; }
    virtual void setUseFilters(bool on) { m_useFilters = on; }
    // One-shot: the period screen closes itself when it next appears.
    virtual bool showData() const { return m_showData; }
    virtual void setShowData(bool on) { m_showData = on; }

    virtual std::optional<QString> query() const { return m_query; }
    // The device selection chooses a guest rule's barriers: the device screen has no show button.
    virtual bool useGuestRule() const { return m_useGuestRule; }
    virtual void setUseGuestRule(bool on) { m_useGuestRule = on; }
    virtual void setQuery(const std::optional<QString>& query) { m_query = query; }
    virtual qint64 limit() const { return m_limit; }
    virtual void setLimit(qint64 limit) { m_limit = limit; }
    virtual qint64 offset() const { return m_offset; }
    virtual void setOffset(qint64 offset) { m_offset = offset; }

    // Today on the device's clock as "yyyy-MM-dd".
    static QString todayText();

private:
    QString m_dateFrom;
    QString m_dateTo;
    QList<qint64> m_deviceIDs;
    bool m_directionOut = false;
    bool m_directionInput = false;
    bool m_sourceApp = false;
    bool m_sourceBarrier = false;
    bool m_useFilters = false;
    bool m_showData = false;
    bool m_useGuestRule = false;
    std::optional<QString> m_query;
    qint64 m_limit = pageSize;
    qint64 m_offset = 0;
};
