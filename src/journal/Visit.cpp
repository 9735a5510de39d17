/*
 * Turns the service's journal items into visits and builds the addresses of their photographs. A
 * page goes through listFromJSON, which constructs a visit from each object, lets equal texts
 * share one copy and hands the list to moveUndatedLast. The photograph's path is stored unchecked;
 * only photoUrl passes it through confinedUrl, so a visit holding a path does not mean that there
 * is an address to fetch.
 */
#include "journal/Visit.h"

#include "exchange/Configuration.h"
#include "exchange/Json.h"

#include <algorithm>

using namespace Qt::StringLiterals;

Visit::Visit() = default;

Visit::Visit(const QJsonObject& json)
{
    // One pass over the members, dispatching on the key; the same typed readers as a lookup by key.
    for (auto it = json.constBegin(), end = json.constEnd(); it != end; ++it) {
        const QString key = it.key();
        const QJsonValueConstRef value = it.value();
        // The length narrows the choice to at most two comparisons for a key. A new key must go
        // under the case of its exact length: "photoExist" has 10 characters, and under any other
        // case it would never be read.
        switch (key.size()) {
        case 4:
            // Clamped before the conversion to unsigned: -5 would otherwise become a huge time
            // stamp instead of 0, the mark for an undated visit.
            if (key == "date"_L1)
                m_date = quint64(std::max<qint64>(0, json::integerOrZero(value)));
            break;
        case 5:
            if (key == "photo"_L1)
                m_photoPath = json::textOrEmpty(value);
            break;
        case 6:
            if (key == "source"_L1)
                m_source = json::textOrEmpty(value);
            break;
        case 9:
            if (key == "device_id"_L1)
                m_deviceID = json::integerOrZero(value);
            break;
        case 10:
            if (key == "car_number"_L1)
                m_carNumber = json::textOrEmpty(value);
            else if (key == "photoExist"_L1)
                m_photoExist = json::booleanOrFalse(value);
            break;
        case 11:
            if (key == "device_type"_L1)
                m_deviceType = json::textOrEmpty(value);
            else if (key == "device_name"_L1)
                m_deviceName = json::textOrEmpty(value);
            break;
        case 12:
            if (key == "visitor_name"_L1)
                m_visitorName = json::textOrEmpty(value);
            break;
        case 13:
            if (key == "department_id"_L1)
                m_departmentID = json::integerOrZero(value);
            else if (key == "direction_out"_L1)
                m_directionOut = json::booleanOrFalse(value);
            break;
        case 15:
            if (key == "department_name"_L1)
                m_departmentName = json::textOrEmpty(value);
            break;
        default:
            break;
        }
    }
}

QString Visit::serviceOrigin()
{
    return QStringLiteral("https://") + Configuration::current().apiHost();
}

std::optional<QUrl> Visit::photoUrl() const
{
    return confinedUrl(serviceOrigin(), m_photoPath);
}

std::optional<QUrl> Visit::confinedUrl(const QString& origin, const QString& path)
{
    // Without a leading "/" the path could continue the host name: origin host "a.b" and path
    // ".c/x" would give the host "a.b.c".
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
    // Compares the parsed parts, not the text. Two origins without an explicit port both report -1
    // and so match. As the schemes must be equal, the "https" test binds the origin too.
    if (url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port() ||
        !url.userInfo().isEmpty() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QList<std::shared_ptr<Visit>> Visit::listFromJSON(const QList<QJsonObject>& objects)
{
    QList<std::shared_ptr<Visit>> visits;
    visits.reserve(objects.size());
    // The names on a page repeat from visit to visit (a few devices, one department): an equal text
    // shares the copy of the first visit that had it. A page holds few distinct ones, so a short
    // list compared in turn is cheaper than hashing every text.
    QStringList seen;
    // Assigning the earlier string makes both share one buffer, since QString is implicitly
    // shared; a later change to one copy detaches it and leaves the others alone.
    auto shared = [&seen](QString& text) {
        if (text.isEmpty())
            return;
        for (const QString& s : std::as_const(seen)) {
            if (s.size() == text.size() && s == text) {
                text = s;
                return;
            }
        }
        // Once the list is full, a new text keeps its own copy, while texts equal to a listed one
        // are still shared.
        if (seen.size() < kSharedTexts)
            seen.append(text);
    };
    for (const QJsonObject& o : objects) {
        auto visit = std::make_shared<Visit>(o);
        shared(visit->m_deviceType);
        shared(visit->m_source);
        shared(visit->m_visitorName);
        shared(visit->m_departmentName);
        shared(visit->m_deviceName);
        visits.append(std::move(visit));
    }
    moveUndatedLast(visits);
    return visits;
}

void Visit::moveUndatedLast(QList<std::shared_ptr<Visit>>& visits)
{
    const auto dated = [](const std::shared_ptr<Visit>& v) { return v->date() != 0; };
    if (std::is_partitioned(visits.cbegin(), visits.cend(), dated))
        return; // the usual page: nothing to move
    std::stable_sort(visits.begin(), visits.end(),
                     [](const std::shared_ptr<Visit>& a, const std::shared_ptr<Visit>& b) {
                         // Two dated visits count as equal here, so the stable sort does not order
                         // them by time: dates 30, 0, 10, 0, 20 become 30, 10, 20, 0, 0.
                         return a->date() != 0 && b->date() == 0;
                     });
}
