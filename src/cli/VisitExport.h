#pragma once

#include <QDir>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class Visit;

// How kestrova-cli writes the journal: CSV (RFC 4180), a readable table, and the file names of the
// saved photographs.
class VisitExport {
public:
    VisitExport() = delete;

    // Saved photographs by visit; with photo files the CSV's last column names the file.
    using PhotoFiles = QHash<const Visit*, QString>;

    // Header and one line per visit, CRLF line ends: date, device, direction, source, car number, photo.
    static QString csv(const QList<std::shared_ptr<Visit>>& visits, const PhotoFiles* photoFiles);
    static QString table(const QList<std::shared_ptr<Visit>>& visits, qint64 count);

    // ISO 8601 with the local offset; empty for a visit without a time stamp.
    static QString isoDate(quint64 seconds);
    // Quoted when it holds a comma, a quote or LF; quotes doubled; other control characters escaped.
    static QString csvField(const QString& field);
    // "YYYYMMDD-HHMMSS_DEVICEID.jpg" of the moment in UTC; "-2", "-3"... before ".jpg" when the name
    // is already taken in `taken` or in the folder. The name is added to `taken`.
    static QString photoFileName(const Visit& visit, QSet<QString>& taken, const QDir& folder);
};
