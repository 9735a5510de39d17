/*
 * Builds devices from the service's JSON and puts the usable ones first. Each object is read
 * leniently, so a damaged entry still gives a device, with empty values where keys were
 * unreadable. The icon name is worked out once, in the constructor; a later setIsActive() leaves
 * it as it is.
 */
#include "barriers/Device.h"

#include "exchange/Constants.h"
#include "exchange/Json.h"

#include <algorithm>

using namespace Qt::StringLiterals;

Device::Device() = default;

// m_icon is computed from m_isActive, which works because m_isActive is declared before it in the
// class: members are initialised in declaration order.
Device::Device(const QJsonObject& json, const QString& kind)
    : m_ID(json::integerOrZero(json, "id"_L1)),
      m_uid(json::textOrEmpty(json, "uid"_L1)),
      m_name(json::textOrEmpty(json, "name"_L1)),
      m_address(json::textOrEmpty(json, "address"_L1)),
      m_isActive(json::booleanOrFalse(json, "is_active"_L1)),
      m_icon(iconFor(kind, m_isActive))
{
}

QString Device::iconFor(const QString& kind, bool isActive)
{
    if (kind == Constants::deviceKindBarriers())
        return isActive ? QStringLiteral("ic_barrier_active") : QStringLiteral("ic_barrier_inactive");
    if (kind == Constants::deviceKindCameras())
        return isActive ? QStringLiteral("ic_camera_active") : QStringLiteral("ic_camera_inactive");
    // The asset of the active device is named so in the catalogue.
    return isActive ? QStringLiteral("ic_device_actice") : QStringLiteral("ic_device_inactive");
}

QList<std::shared_ptr<Device>> Device::listFromJSON(const QList<QJsonObject>& objects, const QString& kind)
{
    QList<std::shared_ptr<Device>> devices;
    devices.reserve(objects.size());
    for (const QJsonObject& o : objects)
        devices.append(std::make_shared<Device>(o, kind));
    sortActiveFirst(devices);
    return devices;
}

void Device::sortActiveFirst(QList<std::shared_ptr<Device>>& devices)
{
    // The comparison is true only for active before inactive, so equals keep their order. Inactive
    // A, active B, inactive C, active D become B, D, A, C.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const std::shared_ptr<Device>& a, const std::shared_ptr<Device>& b) {
                         return a->isActive() && !b->isActive();
                     });
}
