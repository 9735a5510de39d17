#pragma once

#include "PasswordHash.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A database failure (locked, disk full, corrupt). Callers answer "temporarily unavailable".
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct UserRecord {
    qint64 id = 0;
    QString uid;
    QString login;
    QString name;
    QString phone;
    QString email;
    PasswordHash password;
    // A reset's mailed password: the old one keeps working beside it until it is first used or
    // `pendingUntil` (seconds since the epoch) passes, after which only the mailed one counts.
    std::optional<PasswordHash> pendingPassword;
    qint64 pendingUntil = 0;
};

struct DeviceRecord {
    qint64 id = 0;
    QString uid;
    QString kind;
    QString name;
    QString address;
    bool active = false;
    bool directionOut = false;
};

struct NewRule {
    qint64 guestId = 0;
    QString creatorType;
    qint64 creatorId = 0;
    QString dateFrom;
    QString timeFrom;
    QString dateTo;
    QString timeTo;
    QString comment;
    QList<DeviceRecord> devices;
};

struct NewVisit {
    qint64 userId = 0;
    qint64 deviceId = 0;
    qint64 date = 0;
    bool directionOut = false;
    QString source;
    QString carNumber;
    QString visitorName;
    qint64 departmentId = 0;
    QString departmentName;
    QString photo; // file name under photos/, empty when there is no picture
};

struct VisitQuery {
    std::optional<qint64> fromSecs; // inclusive
    std::optional<qint64> toSecs;   // inclusive
    std::optional<QList<qint64>> deviceIds;
    std::optional<bool> directionOut;
    QString source; // "" any, "barrier" anything but "app", otherwise exact
    bool ascending = false;
    qint64 limit = 20;
    qint64 offset = 0;
};

struct Page {
    qint64 count = 0;
    QJsonArray items;
};

// The service's SQLite database: WAL journal, foreign keys, a schema version in user_version, every
// statement prepared once per connection with bound values. One Store is one connection, used from the
// thread that made it; several Stores may share the file.
class Store {
public:
    static constexpr int schemaVersion = 3;

    // Process-wide SQLite settings; call once before the first Store. Without the allocation
    // statistics, connections on different threads share no lock for their memory.
    static void configureLibrary();

    explicit Store(const QString& path); // throws StoreError
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Runs `fn` in one transaction that holds the write lock from its start (so concurrent writers wait
    // instead of failing); any exception rolls it back and passes on.
    void transaction(const std::function<void()>& fn);

    QString meta(const QString& key) const;
    void setMeta(const QString& key, const QString& value);

    // Accounts.
    std::optional<UserRecord> userByUid(const QString& uid) const;
    std::optional<UserRecord> userByLogin(const QString& login) const;
    UserRecord addUser(const QString& login, const QString& name, const QString& phone, const QString& email,
                       const PasswordHash& password);
    // Sets the password and drops a pending reset.
    void setPassword(qint64 userId, const PasswordHash& password);
    void setPendingPassword(qint64 userId, const PasswordHash& password, qint64 until);
    void setProfile(qint64 userId, const QString& name, const QString& phone, const QString& email);

    // Devices the account may use, in the account's order.
    qint64 addDevice(const DeviceRecord& device);
    void grantDevice(qint64 userId, qint64 deviceId, int position);
    QList<DeviceRecord> devicesOf(qint64 userId) const;
    std::optional<DeviceRecord> deviceOfUserByUid(qint64 userId, const QString& uid) const;

    // Car numbers.
    QJsonArray carNumbersOf(qint64 userId) const;
    qint64 addCarNumber(qint64 userId, const QString& number);
    bool setCarNumber(qint64 userId, qint64 id, const QString& number);
    std::optional<QString> carNumberOf(qint64 userId, qint64 id) const;
    bool deleteCarNumber(qint64 userId, qint64 id);

    // Guests. A deleted guest is kept with is_deleted set and is no longer reachable by its id.
    Page guests(qint64 userId, bool deleted, const QString& query, qint64 limit, qint64 offset) const;
    qint64 addGuest(qint64 userId, const QString& name, const QString& carNumber);
    bool guestBelongsTo(qint64 userId, qint64 guestId) const; // only guests that are not deleted
    bool setGuest(qint64 userId, qint64 guestId, const QString& name, const QString& carNumber);
    bool deleteGuest(qint64 userId, qint64 guestId);
    QJsonObject guestJson(qint64 guestId, bool withRules) const;

    // Rules of a guest.
    qint64 addRule(const NewRule& rule);
    QJsonArray rulesOf(qint64 guestId) const;
    std::optional<QString> ruleCreatorType(qint64 guestId, qint64 ruleId) const;
    QJsonObject ruleJson(qint64 ruleId) const;
    void deleteRule(qint64 ruleId);

    // Journal.
    qint64 addVisit(const NewVisit& visit);
    Page visits(qint64 userId, const VisitQuery& query) const;
    bool photoKnown(const QString& fileName) const;

    static QJsonObject deviceJson(const DeviceRecord& d);

    // Statements this connection keeps prepared.
    int preparedStatements() const;

    class Statements;

private:
    void migrate();
    void rollback() noexcept;
    QString m_connection;
    std::unique_ptr<Statements> m_statements;
};
