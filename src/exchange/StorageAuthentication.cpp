/*
 * Holds the session as an immutable record behind a mutex and copies it to and from the user
 * defaults. Changes swap the pointer to the record, and nothing reaches the defaults until save(),
 * clear() or signOut() runs.
 */
#include "exchange/StorageAuthentication.h"

#include "kit/UserDefaults.h"

const QString StorageAuthentication::userNameKey = QStringLiteral("user_name");
const QString StorageAuthentication::userUIDKey = QStringLiteral("user_uid");

StorageAuthentication& StorageAuthentication::shared()
{
    // Created on first use and not deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static StorageAuthentication* storage = new StorageAuthentication(kit::UserDefaults::standard());
    return *storage;
}

StorageAuthentication::StorageAuthentication(kit::UserDefaults& defaults)
    : m_defaults(defaults),
      m_authentication(std::make_shared<const Authentication>())
{
    load();
}

std::shared_ptr<const Authentication> StorageAuthentication::authentication() const
{
    QMutexLocker lock(&m_mutex);
    // The caller's copy of the pointer keeps this record alive after a later replacement.
    return m_authentication;
}

void StorageAuthentication::setAuthentication(std::shared_ptr<const Authentication> record)
{
    // Null becomes an empty record, which lets readers dereference without a check.
    if (!record)
        record = std::make_shared<const Authentication>();
    QMutexLocker lock(&m_mutex);
    m_authentication = std::move(record);
}

void StorageAuthentication::setUserName(const QString& name)
{
    // Reading the old identifier and storing the new record share one lock, so a replacement in
    // between cannot be lost. Calling authentication() here would deadlock, as the mutex is not
    // recursive.
    QMutexLocker lock(&m_mutex);
    m_authentication = std::make_shared<const Authentication>(name, m_authentication->userUID());
}

void StorageAuthentication::load()
{
    const QString name = m_defaults.string(userNameKey).value_or(QString());
    const QString uid = m_defaults.string(userUIDKey).value_or(QString());
    setAuthentication(std::make_shared<const Authentication>(name, uid));
}

void StorageAuthentication::save()
{
    // One snapshot, so the name and identifier stored belong to the same session.
    const auto record = authentication();
    m_defaults.setString(userNameKey, record->userName());
    m_defaults.setString(userUIDKey, record->userUID());
    m_defaults.synchronize();
}

void StorageAuthentication::clear()
{
    clear(shared().m_defaults);
}

void StorageAuthentication::clear(kit::UserDefaults& defaults)
{
    defaults.setString(userNameKey, QString());
    defaults.setString(userUIDKey, QString());
    defaults.synchronize();
}

void StorageAuthentication::signOut()
{
    clear(m_defaults);
    setAuthentication(std::make_shared<const Authentication>());
}
