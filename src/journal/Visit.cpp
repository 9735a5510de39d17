/*
 * Builds visits from journal items and decides which photograph addresses may be fetched. The
 * constructor joins the service's origin and the received path as they are; photoUrl() later cuts
 * the origin off again and lets confinedUrl() judge the rest. listFromJSON() reads a page, shares
 * its repeated texts and then reorders it.
 */
#include "journal/Visit.h"

#include "exchange/Configuration.h"
#include "exchange/Json.h"

#include <QSet>

#include <algorithm>

Visit::Visit() : m_photo(serviceOrigin()) {}

// A negative date is raised to 0 before the cast, since -1 would otherwise turn into a huge
// unsigned time stamp.
Visit::Visit(const QJsonObject& json)
    : m_deviceID(json::integerOrZero(json, QStringLiteral("device_id"))),
      m_departmentID(json::integerOrZero(json, QStringLiteral("department_id"))),
      m_date(quint64(std::max<qint64>(0, json::integerOrZero(json, QStringLiteral("date"))))),
      m_deviceType(json::textOrEmpty(json, QStringLiteral("device_type"))),
      m_source(json::textOrEmpty(json, QStringLiteral("source"))),
      m_carNumber(json::textOrEmpty(json, QStringLiteral("car_number"))),
      m_directionOut(json::booleanOrFalse(json, QStringLiteral("direction_out"))),
      m_photoExist(json::booleanOrFalse(json, QStringLiteral("photoExist"))),
      m_visitorName(json::textOrEmpty(json, QStringLiteral("visitor_name"))),
      m_departmentName(json::textOrEmpty(json, QStringLiteral("department_name"))),
      m_deviceName(json::textOrEmpty(json, QStringLiteral("device_name"))),
      m_photo(serviceOrigin() + json::textOrEmpty(json, QStringLiteral("photo")))
{
}

QString Visit::serviceOrigin()
{
    return QStringLiteral("https://") + Configuration::current().apiHost();
}

std::optional<QUrl> Visit::photoUrl() const
{
    const QString origin = serviceOrigin();
    // The setter accepts any text, so the stored address need not begin with the origin; such a
    // photograph has no address to fetch.
    if (!m_photo.startsWith(origin))
        return std::nullopt;
    return confinedUrl(origin, m_photo.mid(origin.size()));
}

std::optional<QUrl> Visit::confinedUrl(const QString& origin, const QString& path)
{
    if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//")))
        return std::nullopt;
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == u'\\')
            return std::nullopt;
    }
    const QUrl base(origin, QUrl::StrictMode);
    const QUrl url(origin + path, QUrl::StrictMode);
    if (!base.isValid() || !url.isValid())
        return std::nullopt;
    // Compares the parts as QUrl parsed them, not the text, so the result rests on the host that a
    // request would really use.
    if (url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port() ||
        !url.userInfo().isEmpty() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QList<std::shared_ptr<Visit>> Visit::listFromJSON(const QList<QJsonObject>& objects)
{
    QList<std::shared_ptr<Visit>> visits;
    visits.reserve(objects.size());
    // The names on a page repeat from visit to visit; equal texts share one copy.
    QSet<QString> texts;
    // For a text already in the set, insert() returns the element held there, and the visit takes
    // over its implicitly shared data. The set can go at the end of the function, because the
    // strings count their own references.
    auto shared = [&texts](const QString& text) { return *texts.insert(text); };
    for (const QJsonObject& o : objects) {
        auto visit = std::make_shared<Visit>(o);
        visit->m_deviceType = shared(visit->m_deviceType);
        visit->m_source = shared(visit->m_source);
        visit->m_visitorName = shared(visit->m_visitorName);
        visit->m_departmentName = shared(visit->m_departmentName);
        visit->m_deviceName = shared(visit->m_deviceName);
        visits.append(std::move(visit));
    }
    moveUndatedLast(visits);
    return visits;
}

void Visit::moveUndatedLast(QList<std::shared_ptr<Visit>>& visits)
{
    std::stable_sort(visits.begin(), visits.end(),
                     [](const std::shared_ptr<Visit>& a, const std::shared_ptr<Visit>& b) {
                         // Two dated or two undated visits count as equal, so the stable sort
                         // keeps their order: dates 5, 0, 9, 0 become 5, 9, 0, 0.
                         return a->date() != 0 && b->date() == 0;
                     });
}
