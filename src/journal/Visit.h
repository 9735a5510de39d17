#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// One passage through a device of the account, as the journal lists it.
class Visit {
public:
    // Zeros, empty texts, the service's origin as the photograph.
    Visit();
    // Reads the journal item's keys in one pass over its members; a missing or mistyped key gives the
    // field's empty value (a negative or fractional "date" gives 0). "photo" is kept as received.
    explicit Visit(const QJsonObject& json);

    qint64 deviceID() const { return m_deviceID; }
    void setDeviceID(qint64 id) { m_deviceID = id; }
    qint64 departmentID() const { return m_departmentID; }
    void setDepartmentID(qint64 id) { m_departmentID = id; }
    // Seconds since 1970-01-01 00:00 UTC; 0 when the service gave none.
    quint64 date() const { return m_date; }
    void setDate(quint64 date) { m_date = date; }
    QString deviceType() const { return m_deviceType; }
    void setDeviceType(const QString& type) { m_deviceType = type; }
    // "app" for an opening from the application; anything else counts as the barrier's own.
    QString source() const { return m_source; }
    void setSource(const QString& source) { m_source = source; }
    QString carNumber() const { return m_carNumber; }
    void setCarNumber(const QString& number) { m_carNumber = number; }
    bool directionOut() const { return m_directionOut; }
    void setDirectionOut(bool out) { m_directionOut = out; }
    QString visitorName() const { return m_visitorName; }
    void setVisitorName(const QString& name) { m_visitorName = name; }
    QString departmentName() const { return m_departmentName; }
    void setDepartmentName(const QString& name) { m_departmentName = name; }
    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString& name) { m_deviceName = name; }
    // The service's origin followed by the received path.
    QString photo() const { return serviceOrigin() + m_photoPath; }
    // The path as received ("photo"), empty when there was none.
    QString photoPath() const { return m_photoPath; }
    void setPhotoPath(const QString& path) { m_photoPath = path; }
    bool photoExist() const { return m_photoExist; }
    void setPhotoExist(bool exist) { m_photoExist = exist; }

    // The photograph's address when it may be fetched: the path on the service's origin, confined to it.
    std::optional<QUrl> photoUrl() const;

    // "https://" and the configured API host, no trailing slash.
    static QString serviceOrigin();
    // The URL of origin + path when path starts with a single "/", holds no backslash or control
    // character, and the URL keeps the origin's scheme, host and port; otherwise none.
    static std::optional<QUrl> confinedUrl(const QString& origin, const QString& path);

    // One visit per object in the order received, then the ones without a time stamp moved to the
    // end (stable).
    static QList<std::shared_ptr<Visit>> listFromJSON(const QList<QJsonObject>& objects);
    static void moveUndatedLast(QList<std::shared_ptr<Visit>>& visits);

private:
    static constexpr qsizetype kSharedTexts = 16; // distinct texts a page shares at most
    qint64 m_deviceID = 0;
    qint64 m_departmentID = 0;
    quint64 m_date = 0;
    QString m_deviceType;
    QString m_source;
    QString m_carNumber;
    bool m_directionOut = false;
    bool m_photoExist = false;
    QString m_visitorName;
    QString m_departmentName;
    QString m_deviceName;
    QString m_photoPath;
};
