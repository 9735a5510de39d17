#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// One access rule of a guest: a day and time window and the barriers it admits. Shared by pointer
// between an answer, a screen's list and the guest being edited.
class GuestRule {
public:
    // The rule the user starts in the editor: every number 0, every text and list empty, creator
    // type "visitor".
    GuestRule();
    // Reads every key by its type; missing or mistyped keys give the empty values, and a missing
    // "creator_type" gives the empty text (not "visitor").
    explicit GuestRule(const QJsonObject& json);
    virtual ~GuestRule();

    GuestRule(const GuestRule&) = delete;
    GuestRule& operator=(const GuestRule&) = delete;

    virtual qint64 ID() const { return m_ID; }
    virtual void setID(qint64 id) { m_ID = id; }
    virtual qint64 guestID() const { return m_guestID; }
    virtual void setGuestID(qint64 id) { m_guestID = id; }
    virtual QString creatorType() const { return m_creatorType; }
    virtual void setCreatorType(const QString& type) { m_creatorType = type; }
    virtual qint64 creatorID() const { return m_creatorID; }
    virtual void setCreatorID(qint64 id) { m_creatorID = id; }
    virtual QString dateFrom() const { return m_dateFrom; }
    virtual void setDateFrom(const QString& date) { m_dateFrom = date; }
    virtual QString timeFrom() const { return m_timeFrom; }
    virtual void setTimeFrom(const QString& time) { m_timeFrom = time; }
    virtual QString dateTo() const { return m_dateTo; }
    virtual void setDateTo(const QString& date) { m_dateTo = date; }
    virtual QString timeTo() const { return m_timeTo; }
    virtual void setTimeTo(const QString& time) { m_timeTo = time; }
    // Decimal texts of barrier IDs, in order.
    virtual QStringList barrierIDs() const { return m_barrierIDs; }
    virtual void setBarrierIDs(const QStringList& ids) { m_barrierIDs = ids; }
    // Display names of those barriers as the service sends them.
    virtual QStringList barriers() const { return m_barriers; }
    virtual void setBarriers(const QStringList& names) { m_barriers = names; }
    virtual QString comment() const { return m_comment; }
    virtual void setComment(const QString& comment) { m_comment = comment; }

    // The creator type of rules the signed-in user made (and may delete).
    static QString visitorCreatorType() { return QStringLiteral("visitor"); }

private:
    qint64 m_ID = 0;
    qint64 m_guestID = 0;
    QString m_creatorType;
    qint64 m_creatorID = 0;
    QString m_dateFrom;
    QString m_timeFrom;
    QString m_dateTo;
    QString m_timeTo;
    QStringList m_barrierIDs;
    QStringList m_barriers;
    QString m_comment;
};

// One rule per object, in the same order.
QList<std::shared_ptr<GuestRule>> rulesFromJSON(const QList<QJsonObject>& objects);
