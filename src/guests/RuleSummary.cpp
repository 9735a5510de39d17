/*
 * Puts a rule's days, hours and barriers into one Russian sentence and lists what is odd about
 * them. fieldsOf flattens a GuestRule into Fields, the constructor parses those and composes the
 * sentence, then tests the same parsed values for the warnings, and text() joins both. A day or
 * time that does not parse counts as not given: it is left out of the sentence and raises no
 * warning.
 */
#include "guests/RuleSummary.h"

#include "barriers/Device.h"
#include "guests/GuestRule.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <optional>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("RuleSummary", text);
}

QLocale russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// "21 декабря 2026 г."
QString fullDay(const QDate& day)
{
    return russian().toString(day, QStringLiteral("d MMMM yyyy")) + tr(" г.");
}

// "с 21 по 31 декабря 2026 г.", "с 30 ноября по 6 декабря 2026 г.", "с 28 декабря 2026 г. по 3 января 2027 г."
QString period(const QDate& from, const QDate& to)
{
    if (from.year() != to.year())
        return tr("с %1 по %2").arg(fullDay(from), fullDay(to));
    // The years are equal by now, so the same month number means the same month and the first day
    // can drop it.
    const QString first =
        from.month() == to.month() ? QString::number(from.day()) : russian().toString(from, QStringLiteral("d MMMM"));
    return tr("с %1 по %2").arg(first, fullDay(to));
}

// «A», «A» и «B», «A», «B» и «C»
QString names(const QStringList& barriers)
{
    QStringList quoted;
    for (const QString& name : barriers)
        quoted.append(u'«' + name + u'»');
    // A single name must leave here, or the join below would be empty and give " и «A»". The list
    // must not be empty; the constructor checks that before calling.
    if (quoted.size() == 1)
        return quoted.first();
    const QString last = quoted.takeLast();
    return tr("%1 и %2").arg(quoted.join(QStringLiteral(", ")), last);
}

// Empty for text that is not a real day in this form, such as "2026-02-30".
std::optional<QDate> dayOf(const QString& text)
{
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

std::optional<QTime> timeOf(const QString& text)
{
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm"));
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

} // namespace

RuleSummary::RuleSummary(const Fields& fields, const QDate& today)
{
    const std::optional<QDate> from = dayOf(fields.dateFrom);
    const std::optional<QDate> to = dayOf(fields.dateTo);
    const std::optional<QTime> start = timeOf(fields.timeFrom);
    const std::optional<QTime> end = timeOf(fields.timeTo);

    // The days: one day, or a period (written in the order the fields give it).
    QString days;
    bool oneDay = false;
    if (from && to && *from == *to) {
        days = fullDay(*from);
        oneDay = true;
    } else if (from && to && *from < *to) {
        days = period(*from, *to);
    } else if (from && to) {
        // Reversed days are both written in full: period() would shorten 31 and 21 December to "с
        // 31 по 21 декабря 2026 г.".
        days = tr("с %1 по %2").arg(fullDay(*from), fullDay(*to));
    } else if (from) {
        days = tr("с %1").arg(fullDay(*from));
    } else if (to) {
        days = tr("по %1").arg(fullDay(*to));
    }

    // Only a single day drops "каждый день"; a period open at either end keeps it.
    QString hours;
    if (start && end)
        hours = (oneDay ? tr("с %1 до %2") : tr("каждый день с %1 до %2")).arg(fields.timeFrom, fields.timeTo);
    else if (start)
        hours = (oneDay ? tr("с %1") : tr("каждый день с %1")).arg(fields.timeFrom);
    else if (end)
        hours = (oneDay ? tr("до %1") : tr("каждый день до %1")).arg(fields.timeTo);

    // With 2026-12-21 as both days, 08:00 to 17:00 and barrier A this becomes "Гость сможет
    // проехать 21 декабря 2026 г. с 08:00 до 17:00 через «A».".
    QString sentence = tr("Гость сможет проехать");
    if (!days.isEmpty())
        sentence += u' ' + days;
    if (!hours.isEmpty())
        sentence += u' ' + hours;
    sentence +=
        fields.barriers.isEmpty() ? tr(", когда будут выбраны барьеры.") : tr(" через %1.").arg(names(fields.barriers));
    m_sentence = sentence;

    if (from && to && *to < *from)
        m_warnings.append(tr("Последний день раньше первого: правило не будет действовать ни одного дня."));
    // Equal times raise no warning.
    if (start && end && *end < *start)
        m_warnings.append(tr("Время окончания раньше времени начала: окно задаётся внутри одного дня, поэтому "
                             "такое окно пустое и гость не сможет проехать ни в какое время."));
    // For reversed days the later one counts: from the 10th to the 5th is not yet reported as over
    // on the 7th. A last day equal to today is not over either.
    const std::optional<QDate> last = to && from ? std::max(*from, *to) : (to ? to : from);
    if (last && *last < today)
        m_warnings.append(tr("Период уже закончился: последний день, %1, прошёл.").arg(fullDay(*last)));
    if (fields.barriers.isEmpty())
        m_warnings.append(tr("Не выбран ни один барьер: гость не сможет проехать."));
}

RuleSummary::Fields RuleSummary::fieldsOf(const GuestRule& rule, const QList<std::shared_ptr<Device>>& barriers)
{
    Fields fields{rule.dateFrom(), rule.timeFrom(), rule.dateTo(), rule.timeTo(), {}};
    for (const QString& id : rule.barrierIDs()) {
        // This stays as the name when no device has the ID, or the one that has it is unnamed.
        QString name = tr("барьер %1").arg(id);
        for (const std::shared_ptr<Device>& device : barriers) {
            if (QString::number(device->ID()) == id && !device->name().isEmpty()) {
                name = device->name();
                break;
            }
        }
        fields.barriers.append(name);
    }
    return fields;
}

QString RuleSummary::text() const
{
    return (QStringList{m_sentence} + m_warnings).join(u'\n');
}
