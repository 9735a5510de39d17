#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class Device;
class GuestRule;

// What a rule will allow, in one plain Russian sentence, and what looks wrong about it: built from the
// rule editor's fields as they are. The warnings never stop a rule from being saved.
class RuleSummary {
public:
    struct Fields {
        QString dateFrom;     // "yyyy-MM-dd"
        QString timeFrom;     // "HH:mm"
        QString dateTo;       // "yyyy-MM-dd"
        QString timeTo;       // "HH:mm"
        QStringList barriers; // names, in the order chosen
    };

    // `today` is the clock's day (the period is over when its last day is before it).
    RuleSummary(const Fields& fields, const QDate& today);

    // The rule's fields, each barrier ID named as the profile's barriers name it.
    static Fields fieldsOf(const GuestRule& rule, const QList<std::shared_ptr<Device>>& barriers);

    QString sentence() const { return m_sentence; }
    QStringList warnings() const { return m_warnings; }
    // The sentence and each warning on a line of its own.
    QString text() const;

private:
    QString m_sentence;
    QStringList m_warnings;
};
