#pragma once

#include "PasswordHash.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Store;
struct Throttles;
struct UserRecord;

// One answer before it is put into the envelope.
struct Reply {
    int http = 200;
    bool status = false;
    QString message;
    QString errorCode;                 // empty: no "error_code" key
    std::optional<QJsonValue> payload; // a JSON object or a list of objects; signed when present
};

// The ways under the API base path. Each request is authorised by its "user_uid" (except sign-in
// and password reset) and reaches only the account's own records; a record of another account is
// answered exactly like one that does not exist.
class Api {
public:
    // Sign-ins and resets are throttled when `throttles` is given (shared by every thread's Api). New
    // passwords are hashed with `hashIterations` rounds (fewer only where the hash is not what is tested).
    Api(Store& store, QString dataDir, Throttles* throttles = nullptr,
        int hashIterations = PasswordHash::defaultIterations);

    // `way` is the path below the base path split at "/", `method` the HTTP method in capitals,
    // `client` the address the request came from.
    Reply handle(const QString& method, const QStringList& way, const QByteArray& body, const QString& client = {});

    // How long a reset's mailed password waits beside the old one before it alone counts.
    static constexpr qint64 resetGraceSecs = 24 * 60 * 60;

    // The longest texts the service stores, in characters (Unicode code points); a longer one is refused
    // with 400 and nothing is stored. A car number as the app takes it.
    static constexpr qsizetype maxCarNumberLength = 10;
    static constexpr qsizetype maxNameLength = 200;
    static constexpr qsizetype maxEmailLength = 254;
    static constexpr qsizetype maxPhoneLength = 32;
    static constexpr qsizetype maxCommentLength = 1000;
    static constexpr qsizetype maxQueryLength = 100;
    static constexpr qsizetype maxPasswordLength = 256;
    // How many of them one account or guest holds.
    static constexpr int maxCarNumbers = 20;
    static constexpr int maxRulesPerGuest = 100;

    static Reply malformed();
    static Reply unknownWay();
    static Reply tooLarge();
    // Too many requests of one connection wait for their answers.
    static Reply tooManyRequests();

private:
    Reply route(const QString& method, const QStringList& way, const QByteArray& body, const QString& client);

    Reply authorization(const QJsonObject& params, const QString& client);
    Reply resetPassword(const QJsonObject& params, const QString& client);
    Reply openBarrier(const UserRecord& user, const QJsonObject& params);
    Reply profile(const UserRecord& user);
    Reply setProfile(const UserRecord& user, const QJsonObject& params, const QString& client);
    Reply createCarNumber(const UserRecord& user, const QJsonObject& params);
    Reply updateCarNumber(const UserRecord& user, const QJsonObject& params);
    Reply deleteCarNumber(const UserRecord& user, const QJsonObject& params);
    Reply guests(const UserRecord& user, const QJsonObject& params);
    Reply createGuest(const UserRecord& user, const QJsonObject& params);
    Reply updateGuest(const UserRecord& user, qint64 guestId, const QJsonObject& params);
    Reply deleteGuest(const UserRecord& user, qint64 guestId);
    Reply rules(const UserRecord& user, qint64 guestId);
    Reply createRule(const UserRecord& user, qint64 guestId, const QJsonObject& params);
    Reply deleteRule(const UserRecord& user, qint64 guestId, qint64 ruleId);
    Reply visits(const UserRecord& user, const QJsonObject& params);

    void appendToOutbox(const QString& login, const QString& password);
    // `check` run under the sign-in throttles of `loginKey` from `client`; empty when they hold it back.
    std::optional<int> throttledCheck(const QString& loginKey, const QString& client,
                                      const std::function<int()>& check);

    Store& m_store;
    QString m_dataDir;
    Throttles* m_throttles;
    int m_hashIterations;
};
