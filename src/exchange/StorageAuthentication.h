#pragma once

#include "exchange/Authentication.h"

#include <QMutex>
#include <memory>

namespace kit {
class SecretStore;
class UserDefaults;
} // namespace kit

// The session: one shared holder of the Authentication record, persisted under "user_name" and
// "user_uid". The record is replaced whole (never edited in place) so that a reader on any thread
// sees either the old or the new session. Where the desktop has a secret store, the identifier is
// kept there (under secretKey()) and the defaults keep "user_uid" empty; without one, the defaults
// (an owner-only file) keep it. An identifier found in the defaults is moved into the store when
// the session is read.
class StorageAuthentication {
public:
    static const QString userNameKey; // "user_name"
    static const QString userUIDKey;  // "user_uid"

    static StorageAuthentication& shared();

    // A store over the given defaults and secret store; the shared one uses the standard ones.
    explicit StorageAuthentication(kit::UserDefaults& defaults);
    StorageAuthentication(kit::UserDefaults& defaults, kit::SecretStore& secrets);

    // The secret store's key for the identifier that belongs to this defaults file.
    static QString secretKey(const kit::UserDefaults& defaults);

    // The current record (never null). Treat it as read-only: change the session with setAuthentication.
    std::shared_ptr<const Authentication> authentication() const;
    void setAuthentication(std::shared_ptr<const Authentication> record);
    // Replaces the record by a copy with another name (in memory only; not saved).
    void setUserName(const QString& name);
    bool hasSession() const { return !authentication()->userUID().isEmpty(); }

    // Reads the stored session into memory.
    void load();
    // Stores the record in memory and writes through.
    void save();
    // Stores empty texts under both keys, writes through and removes the identifier from the secret
    // store; the record in memory is left alone.
    static void clear();
    static void clear(kit::UserDefaults& defaults);
    static void clear(kit::UserDefaults& defaults, kit::SecretStore& secrets);
    // Ends the session: clear, and the record in memory becomes an empty one.
    void signOut();

private:
    kit::UserDefaults& m_defaults;
    kit::SecretStore& m_secrets;
    mutable QMutex m_mutex;
    std::shared_ptr<const Authentication> m_authentication;
};
