#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <memory>

// One barrier (or another controlled device) the signed-in user may use.
class Device {
public:
    // 0, empty texts, inactive.
    Device();
    // Reads "id", "uid", "name", "address" and "is_active"; missing or mistyped keys give the empty
    // values. The icon follows from the kind ("barriers", "cameras", anything else) and the state.
    Device(const QJsonObject& json, const QString& kind);

    qint64 ID() const { return m_ID; }
    void setID(qint64 id) { m_ID = id; }
    QString uid() const { return m_uid; }
    void setUid(const QString& uid) { m_uid = uid; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString address() const { return m_address; }
    void setAddress(const QString& address) { m_address = address; }
    bool isActive() const { return m_isActive; }
    void setIsActive(bool isActive) { m_isActive = isActive; }
    QString icon() const { return m_icon; }
    void setIcon(const QString& icon) { m_icon = icon; }

    // The image name for a kind of device in a state.
    static QString iconFor(const QString& kind, bool isActive);
    // One device per object, in the order given, then active ones first (stable).
    static QList<std::shared_ptr<Device>> listFromJSON(const QList<QJsonObject>& objects, const QString& kind);
    // Active devices first; within each group the order is kept.
    static void sortActiveFirst(QList<std::shared_ptr<Device>>& devices);

private:
    qint64 m_ID = 0;
    QString m_uid;
    QString m_name;
    QString m_address;
    bool m_isActive = false;
    QString m_icon;
};
