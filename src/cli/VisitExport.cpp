#include "cli/VisitExport.h"

#include "cli/AnswerOutput.h"
#include "exchange/Helper.h"
#include "journal/Visit.h"
#include "kit/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("kestrova-cli", text);
}

QString direction(const Visit& v)
{
    return v.directionOut() ? QStringLiteral("out") : QStringLiteral("in");
}

QString source(const Visit& v)
{
    // A source other than "app", an empty one included, is reported as the barrier.
    return v.source() == QStringLiteral("app") ? QStringLiteral("app") : QStringLiteral("barrier");
}

} // namespace

QString VisitExport::isoDate(quint64 seconds)
{
    if (seconds == 0)
        return {};
    // Compared as unsigned before the cast: a value beyond the qint64 range would otherwise turn
    // negative and give a date before 1970.
    const qint64 s = seconds > quint64(253402300799) ? qint64(253402300799) : qint64(seconds);
    return QDateTime::fromSecsSinceEpoch(s, kit::Clock::timeZone()).toString(Qt::ISODate);
}

QString VisitExport::csvField(const QString& field)
{
    // A line feed stays, quoted; every other control character is written as "\xHH" (AnswerOutput::shown),
    // so the file shown on a terminal drives nothing.
    const QString text = AnswerOutput::shown(field, u"\n");
    const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u'\n');
    if (!quote)
        return text;
    QString out = text;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString VisitExport::csv(const QList<std::shared_ptr<Visit>>& visits, const PhotoFiles* photoFiles)
{
    QString out = QStringLiteral("date,device,direction,source,car_number,photo\r\n");
    for (const auto& v : visits) {
        QString photo;
        // With a map given, a visit without an entry gets an empty field, not its URL. The key is
        // the object's address, so the map must be built from these same Visit objects.
        if (photoFiles) {
            photo = photoFiles->value(v.get());
        } else if (v->photoExist()) {
            if (const auto url = v->photoUrl())
                photo = url->toString();
        }
        const QStringList fields{isoDate(v->date()), v->deviceName(), direction(*v), source(*v), v->carNumber(), photo};
        QStringList quoted;
        for (const QString& f : fields)
            quoted.append(csvField(f));
        out += quoted.join(u',') + QStringLiteral("\r\n");
    }
    return out;
}

QString VisitExport::table(const QList<std::shared_ptr<Visit>>& visits, qint64 count)
{
    QString out;
    for (const auto& v : visits) {
        const QString date = v->date() ? Helper::formatTimestamp(v->date()) : tr("Дата посещения не указана");
        const QString device =
            v->deviceName().isEmpty() ? tr("Имя устройства не указано") : AnswerOutput::shown(v->deviceName());
        const QString car = v->carNumber().isEmpty() ? tr("Номер не указан") : AnswerOutput::shown(v->carNumber());
        out += date.leftJustified(19) + QStringLiteral("  ") + (v->directionOut() ? tr("Выезд") : tr("Въезд")) +
               QStringLiteral("  ") +
               (v->source() == QStringLiteral("app") ? tr("Приложение") : tr("Шлагбаум")).leftJustified(10) +
               QStringLiteral("  ") + car.leftJustified(10) + QStringLiteral("  ") + device + u'\n';
    }
    out += tr("Показано %1 из %2").arg(visits.size()).arg(count);
    return out;
}

QString VisitExport::photoFileName(const Visit& visit, QSet<QString>& taken, const QDir& folder)
{
    const qint64 s = visit.date() > quint64(253402300799) ? qint64(253402300799) : qint64(visit.date());
    const QString stem =
        QDateTime::fromSecsSinceEpoch(s, QTimeZone::utc()).toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'_' +
        QString::number(visit.deviceID());
    QString name = stem + QStringLiteral(".jpg");
    // With stem.jpg in `taken` and stem-2.jpg in the folder, the result is stem-3.jpg. The set
    // covers names handed out whose files may not be written yet.
    for (int n = 2; taken.contains(name) || QFileInfo::exists(folder.filePath(name)); ++n)
        name = stem + u'-' + QString::number(n) + QStringLiteral(".jpg");
    taken.insert(name);
    return name;
}
