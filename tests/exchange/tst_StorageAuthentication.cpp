/*
 * Checks where StorageAuthentication keeps the user's name and identifier: in memory, in a
 * settings file and, if one is available, in a secret store. setAuthentication() and setUserName()
 * change the record in memory, save() writes it out, and a new StorageAuthentication reads it
 * back. The tests look at the result from two sides, through the object at work and through a
 * second one opened over the same file. An empty identifier means there is no session, whether the
 * key is absent or holds an empty text.
 */
#include "exchange/StorageAuthentication.h"
#include "kit/SecretStore.h"
#include "kit/UserDefaults.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A secret store in memory that can be switched off.
class MemoryStore : public kit::SecretStore {
public:
    // While false, all three operations report unavailable and leave the entries alone, so one
    // object can play a desktop before and after its store appears.
    bool available = true;
    QHash<QString, QString> entries;

    Secret read(const QString& key) override
    {
        if (!available)
            return {Status::unavailable, {}};
        // A missing key is notFound, not unavailable: the store works and merely has nothing under
        // that key.
        return entries.contains(key) ? Secret{Status::ok, entries.value(key)} : Secret{Status::notFound, {}};
    }
    Status write(const QString& key, const QString& text) override
    {
        if (!available)
            return Status::unavailable;
        // Replaces an earlier text under the same key, as when uid-2 follows uid-1.
        entries.insert(key, text);
        return Status::ok;
    }
    Status remove(const QString& key) override
    {
        if (!available)
            return Status::unavailable;
        // Removing a key that is not there still ends in ok.
        entries.remove(key);
        return Status::ok;
    }
};

} // namespace

// The stored session over a real settings file; "restart" is a new store over the same file. The
// tests run without a session bus, so the desktop's secret store is not there and the file keeps
// the identifier (test_secret_store runs a real store).
class TestStorageAuthentication : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The temporary directory is shared by all tests of the class, so each test uses a
    // subdirectory of its own to start without a file from another.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void firstLaunchHasNoSession()
    {
        kit::UserDefaults defaults(path("first/defaults.conf"));
        StorageAuthentication store(defaults);
        QVERIFY(!store.hasSession());
        QCOMPARE(store.authentication()->userName(), QString());
        // Opening a store only reads: it must not leave an empty identifier key behind on first
        // launch.
        QVERIFY(!defaults.contains("user_uid"));
    }

    void saveSurvivesRestart()
    {
        const QString file = path("save/defaults.conf");
        {
            // The inner scope destroys the first store and its settings object, so the values
            // checked below can only come from the file.
            kit::UserDefaults defaults(file);
            StorageAuthentication store(defaults);
            store.setAuthentication(std::make_shared<const Authentication>("Мария Петрова", "uid-42"));
            store.save();
        }
        kit::UserDefaults defaults(file);
        StorageAuthentication restarted(defaults);
        QVERIFY(restarted.hasSession());
        QCOMPARE(restarted.authentication()->userName(), QStringLiteral("Мария Петрова"));
        QCOMPARE(restarted.authentication()->userUID(), QStringLiteral("uid-42"));
    }

    void settingsFileIsOwnerOnly()
    {
        const QString file = path("perm/defaults.conf");
        kit::UserDefaults defaults(file);
        StorageAuthentication store(defaults);
        store.setAuthentication(std::make_shared<const Authentication>("a", "b"));
        // The permissions are checked after the write, since that is when the file with the
        // identifier has to exist.
        store.save();
        QVERIFY(QFile::exists(file));
        const auto perms = QFile::permissions(file);
        QVERIFY(perms.testFlag(QFileDevice::ReadOwner));
        QVERIFY(!perms.testFlag(QFileDevice::ReadGroup));
        QVERIFY(!perms.testFlag(QFileDevice::ReadOther));
    }

    // clear keeps both keys with empty texts and leaves the record in memory alone.
    void clearKeepsKeysEmpty()
    {
        const QString file = path("clear/defaults.conf");
        kit::UserDefaults defaults(file);
        StorageAuthentication store(defaults);
        store.setAuthentication(std::make_shared<const Authentication>("Иван", "uid-1"));
        store.save();
        // A static call that is given just the settings; it knows nothing of the store object
        // above, whose record therefore stays.
        StorageAuthentication::clear(defaults);
        QCOMPARE(store.authentication()->userUID(), QStringLiteral("uid-1"));

        kit::UserDefaults reopened(file);
        QVERIFY(reopened.contains("user_name"));
        QVERIFY(reopened.contains("user_uid"));
        // Tells a key with an empty text from a missing key, which would give an empty optional.
        QCOMPARE(reopened.string("user_uid"), std::optional<QString>(QString()));
        StorageAuthentication restarted(reopened);
        QVERIFY(!restarted.hasSession());
    }

    void signOutEndsSessionInMemoryToo()
    {
        const QString file = path("signout/defaults.conf");
        kit::UserDefaults defaults(file);
        StorageAuthentication store(defaults);
        store.setAuthentication(std::make_shared<const Authentication>("Иван", "uid-1"));
        store.save();
        // Holds the current record across the sign-out. signOut() puts another record in its place
        // instead of changing this one, so a reader that still has the pointer keeps consistent
        // data.
        const auto before = store.authentication();
        store.signOut();
        QVERIFY(!store.hasSession());
        QCOMPARE(store.authentication()->userName(), QString());
        QCOMPARE(before->userUID(), QStringLiteral("uid-1")); // a holder of the old record is not disturbed
        // Opens the file anew, because the sign-out has to reach the disk too or the session would
        // return after a restart.
        kit::UserDefaults reopened(file);
        QVERIFY(!StorageAuthentication(reopened).hasSession());
    }

    // A stored identifier with an empty name still counts as a session.
    void identifierWithoutName()
    {
        const QString file = path("noname/defaults.conf");
        {
            kit::UserDefaults defaults(file);
            // Writes the identifier directly, without StorageAuthentication, to get a file that
            // has no name key.
            defaults.setString("user_uid", "uid-7");
            defaults.synchronize();
        }
        kit::UserDefaults defaults(file);
        StorageAuthentication store(defaults);
        QVERIFY(store.hasSession());
        QCOMPARE(store.authentication()->userName(), QString());
    }

    void renameIsInMemoryOnly()
    {
        const QString file = path("rename/defaults.conf");
        kit::UserDefaults defaults(file);
        StorageAuthentication store(defaults);
        store.setAuthentication(std::make_shared<const Authentication>("Старое", "uid-1"));
        store.save();
        // No save() follows, so the file keeps the old name. The identifier must survive, as the
        // rename concerns only one half of the record.
        store.setUserName("Новое");
        QCOMPARE(store.authentication()->userName(), QStringLiteral("Новое"));
        QCOMPARE(store.authentication()->userUID(), QStringLiteral("uid-1"));
        kit::UserDefaults reopened(file);
        QCOMPARE(StorageAuthentication(reopened).authentication()->userName(), QStringLiteral("Старое"));
    }

    // Where the store is there, it holds the identifier; where it is not, the file does; an identifier
    // in the file moves into the store once there is one; sign-out empties both.
    void identifierGoesWhereTheStoreIs()
    {
        const QString file = path("store/defaults.conf");
        // Declared before the storages that use it and kept through the whole test, so it plays
        // the desktop's store across restarts.
        MemoryStore store;
        store.available = false;
        {
            kit::UserDefaults defaults(file);
            StorageAuthentication storage(defaults, store);
            storage.setAuthentication(std::make_shared<const Authentication>("Иван", "uid-1"));
            storage.save();
            // With the store unavailable, save() falls back to the settings file instead of losing
            // the identifier.
            QCOMPARE(kit::UserDefaults(file).string("user_uid"), std::optional<QString>("uid-1"));
        }
        store.available = true;
        kit::UserDefaults defaults(file);
        // The entry's key is derived from the settings object, so the test asks for it instead of
        // spelling it out.
        const QString key = StorageAuthentication::secretKey(defaults);
        // Construction alone performs the move: uid-1 is read from the file, written to the store
        // and blanked in the file, with no save() in between.
        StorageAuthentication storage(defaults, store);
        QCOMPARE(storage.authentication()->userUID(), QStringLiteral("uid-1"));
        QCOMPARE(store.entries.value(key), QStringLiteral("uid-1"));
        // The key stays in the file with an empty text. The name is not moved and remains readable
        // there.
        QCOMPARE(kit::UserDefaults(file).string("user_uid"), std::optional<QString>(QString()));
        QCOMPARE(kit::UserDefaults(file).string("user_name"), std::optional<QString>("Иван"));

        storage.setAuthentication(std::make_shared<const Authentication>("Иван", "uid-2"));
        storage.save();
        QCOMPARE(store.entries.value(key), QStringLiteral("uid-2"));
        QCOMPARE(kit::UserDefaults(file).string("user_uid"), std::optional<QString>(QString()));
        kit::UserDefaults reopened(file);
        // The file holds only an empty text by now, so uid-2 can come from nowhere but the store.
        QCOMPARE(StorageAuthentication(reopened, store).authentication()->userUID(), QStringLiteral("uid-2"));

        storage.signOut();
        // Sign-out removes the entry altogether, unlike the file, where clear() leaves keys with
        // empty texts.
        QVERIFY(store.entries.isEmpty());
        kit::UserDefaults after(file);
        QVERIFY(!StorageAuthentication(after, store).hasSession());
    }

    // Two settings files (two accounts) keep two identifiers.
    void eachSettingsFileHasItsOwnEntry()
    {
        // One store is shared by both settings files, so only the derived key keeps the two
        // identifiers apart.
        MemoryStore store;
        kit::UserDefaults first(path("one/defaults.conf"));
        kit::UserDefaults second(path("two/defaults.conf"));
        StorageAuthentication a(first, store);
        a.setAuthentication(std::make_shared<const Authentication>("A", "uid-a"));
        a.save();
        StorageAuthentication b(second, store);
        // The first account's entry must not pass for a session of the second.
        QVERIFY(!b.hasSession());
        b.setAuthentication(std::make_shared<const Authentication>("B", "uid-b"));
        b.save();
        // Read again after the second save, which would have overwritten uid-a if both files led
        // to the same key.
        QCOMPARE(StorageAuthentication(first, store).authentication()->userUID(), QStringLiteral("uid-a"));
        QCOMPARE(StorageAuthentication(second, store).authentication()->userUID(), QStringLiteral("uid-b"));
    }

    // A value that is not a text (written by someone else) reads as empty.
    void nonTextReadsEmpty()
    {
        const QString file = path("nontext/defaults.conf");
        {
            // Writes with plain QSettings, since this test needs a value of another type in the
            // file. The inner scope and sync() put it on disk before it is opened again.
            QSettings raw(file, QSettings::NativeFormat);
            raw.setValue("user_uid", QStringList{"a", "b"});
            raw.sync();
        }
        kit::UserDefaults defaults(file);
        // The list is not joined or cut to its first element; it reads as empty, and so there is
        // no session.
        QVERIFY(!StorageAuthentication(defaults).hasSession());
    }
};

QTEST_GUILESS_MAIN(TestStorageAuthentication)
#include "tst_StorageAuthentication.moc"
