/*
 * Gathers fixed protocol words, paths and defaults behind static getters of a class that cannot be
 * instantiated; the strings are returned by value, so no global string depends on initialisation
 * order.
 */
#pragma once

#include <QHash>
#include <QString>

// Fixed values of the application.
class Constants {
public:
    Constants() = delete;

    static QString methodPost() { return QStringLiteral("POST"); }
    static QString methodPut() { return QStringLiteral("PUT"); }
    static QString methodPatch() { return QStringLiteral("PATCH"); }
    static QString methodDelete() { return QStringLiteral("DELETE"); }

    static QString deviceKindBarriers() { return QStringLiteral("barriers"); }
    static QString deviceKindCameras() { return QStringLiteral("cameras"); }
    static QString deviceKindDevices() { return QStringLiteral("devices"); }

    // These codes are the keys of errorCodeTable, so a code added here has no user text until the
    // table gets a row for it.
    static QString errorTemporaryUnavailable() { return QStringLiteral("TEMPORARY_UNAVAILABLE"); }
    static QString errorDeviceDeactivated() { return QStringLiteral("DEVICE_DEACTIVATED"); }
    static QString errorDeviceEmptyUUID() { return QStringLiteral("DEVICE_EMPTY_UUID"); }
    static QString errorDeviceUnregistered() { return QStringLiteral("DEVICE_UNREGISTERED"); }
    static QString errorVisitorEmptyID() { return QStringLiteral("VISITOR_EMPTY_ID"); }
    static QString errorVisitorNotFound() { return QStringLiteral("VISITOR_NOT_FOUND"); }
    static QString unknownErrorMessage();
    // "error_code" -> the user's text.
    static const QHash<QString, QString>& errorCodeTable();

    // Compiled-in defaults; the configuration file overrides them (see Configuration).
    static QString defaultApiHost();
    static QString defaultPublicKeyPEM();
    // Begins and ends with a slash: "list" appended to it gives "/api/mobileVisitorApp/v1.0/list",
    // while "/list" would double the slash.
    static QString apiBasePath() { return QStringLiteral("/api/mobileVisitorApp/v1.0/"); }
    static QString userAgent() { return QStringLiteral("AppPacFromKestrovaAdminPanel"); }
    // In seconds, as a floating-point value; an interface that counts milliseconds needs 60000.
    static constexpr double requestTimeoutSeconds = 60.0;
};
