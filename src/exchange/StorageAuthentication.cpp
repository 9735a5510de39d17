/*
 * Keeps the session in memory as one immutable record and on disk in two places: the name in the
 * defaults file, the identifier in the secret store when that takes it. Loading merges both places
 * into a new record, and saving writes the current record back out. The mutex guards only the
 * record pointer, so the defaults and the store are used outside it.
 */
#include "exchange/StorageAuthentication.h"

#include "kit/SecretStore.h"
#include "kit/UserDefaults.h"

#include <QFileInfo>

const QString StorageAuthentication::userNameKey = QStringLiteral("user_name");
const QString StorageAuthentication::userUIDKey = QStringLiteral("user_uid");

StorageAuthentication& StorageAuthentication::shared()
{
    // Created on first use and not deleted, so it stays usable while other static objects are
    // destroyed.
    static StorageAuthentication* storage = new StorageAuthentication(kit::UserDefaults::standard());
    return *storage;
}

StorageAuthentication::StorageAuthentication(kit::UserDefaults& defaults)
    : StorageAuthentication(defaults, kit::SecretStore::standard())
{
}

StorageAuthentication::StorageAuthentication(kit::UserDefaults& defaults, kit::SecretStore& secrets)
    : m_defaults(defaults),
      m_secrets(secrets),
      m_authentication(std::make_shared<const Authentication>())
{
    load();
}

QString StorageAuthentication::secretKey(const kit::UserDefaults& defaults)
{
    // One entry per defaults file: the name in a file and the identifier in the store belong together.
    return userUIDKey + u' ' + QFileInfo(defaults.path()).absoluteFilePath();
}

std::shared_ptr<const Authentication> StorageAuthentication::authentication() const
{
    QMutexLocker lock(&m_mutex);
    return m_authentication;
}

void StorageAuthentication::setAuthentication(std::shared_ptr<const Authentication> record)
{
    // Null becomes an empty record, which lets hasSession() and save() dereference without a
    // check.
    if (!record)
        record = std::make_shared<const Authentication>();
    QMutexLocker lock(&m_mutex);
    m_authentication = std::move(record);
}

void StorageAuthentication::setUserName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    // The identifier is read and the record swapped under one lock, so a session set by another
    // thread in between is not lost. Calling setAuthentication() here would deadlock, as this
    // mutex is not recursive.
    m_authentication = std::make_shared<const Authentication>(name, m_authentication->userUID());
}

void StorageAuthentication::load()
{
    using Status = kit::SecretStore::Status;
    const QString name = m_defaults.string(userNameKey).value_or(QString());
    const QString inFile = m_defaults.string(userUIDKey).value_or(QString());
    const kit::SecretStore::Secret secret = m_secrets.read(secretKey(m_defaults));
    QString uid = secret.status == Status::ok ? secret.text : QString();
    // An identifier in the file was written last (the store empties the file whenever it takes one),
    // so it is the session: it moves into the store, and leaves the file once the store has it.
    if (!inFile.isEmpty()) {
        uid = inFile;
        // The file is emptied only after the store reports success. If the store is unavailable or
        // the write fails, the file keeps its copy, and uid still holds it for this run.
        if (secret.status != Status::unavailable && m_secrets.write(secretKey(m_defaults), inFile) == Status::ok) {
            m_defaults.setString(userUIDKey, QString());
            m_defaults.synchronize();
        }
    }
    setAuthentication(std::make_shared<const Authentication>(name, uid));
}

void StorageAuthentication::save()
{
    using Status = kit::SecretStore::Status;
    const auto record = authentication();
    const QString key = secretKey(m_defaults);
    // An empty identifier removes the store's entry instead of writing an empty one. With any
    // result but ok, the identifier goes to the file below, where load() finds it.
    const bool inStore = record->userUID().isEmpty() ? m_secrets.remove(key) == Status::ok
                                                     : m_secrets.write(key, record->userUID()) == Status::ok;
    m_defaults.setString(userNameKey, record->userName());
    m_defaults.setString(userUIDKey, inStore ? QString() : record->userUID());
    m_defaults.synchronize();
}

void StorageAuthentication::clear()
{
    clear(shared().m_defaults, shared().m_secrets);
}

void StorageAuthentication::clear(kit::UserDefaults& defaults)
{
    clear(defaults, kit::SecretStore::standard());
}

void StorageAuthentication::clear(kit::UserDefaults& defaults, kit::SecretStore& secrets)
{
    defaults.setString(userNameKey, QString());
    defaults.setString(userUIDKey, QString());
    defaults.synchronize();
    secrets.remove(secretKey(defaults));
}

void StorageAuthentication::signOut()
{
    clear(m_defaults, m_secrets);
    setAuthentication(std::make_shared<const Authentication>());
}
