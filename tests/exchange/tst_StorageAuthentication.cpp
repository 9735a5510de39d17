/*
 * Tests how the signed-in user is kept in memory and in a settings file. A StorageAuthentication
 * reads its record from the UserDefaults it is given, and changes reach the file only through
 * save(), clear() or signOut(). Tests therefore look twice: at the live store, and at a second one
 * opened over the same file. Files live in a temporary directory that goes away with the test
 * object.
 */
#include "exchange/StorageAuthentication.h"
#include "kit/UserDefaults.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The stored session over a real settings file; "restart" is a new store over the same file.
class TestStorageAuthentication : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Each test passes a subdirectory of its own, so no saved session can show up in another test.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void firstLaunchHasNoSession()
    {
        kit::UserDefaults defaults(path("first/defaults.conf"));
        StorageAuthentication store(defaults);
        QVERIFY(!store.hasSession());
        QCOMPARE(store.authentication()->userName(), QString());
        // Opening a store must not write: the key stays absent until something is saved.
        QVERIFY(!defaults.contains("user_uid"));
    }

    void saveSurvivesRestart()
    {
        const QString file = path("save/defaults.conf");
        {
            // The block ends the first store and its settings before the file is opened again, so
            // the values below can come only from disk.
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
        store.save();
        // Checked first because a missing file has no permission bits, and the two negative checks
        // below would pass for it.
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
        // Static and given only the settings, so it cannot reach the record that the store holds;
        // signOut() is the call that empties both.
        StorageAuthentication::clear(defaults);
        QCOMPARE(store.authentication()->userUID(), QStringLiteral("uid-1"));

        kit::UserDefaults reopened(file);
        QVERIFY(reopened.contains("user_name"));
        QVERIFY(reopened.contains("user_uid"));
        // The optional must hold an empty text. A removed key would give an empty optional, which
        // is a different answer.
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
        // Takes shared ownership of the current record. signOut() must put a new record in place
        // rather than change this one, so code in the middle of using it still sees uid-1.
        const auto before = store.authentication();
        store.signOut();
        QVERIFY(!store.hasSession());
        QCOMPARE(store.authentication()->userName(), QString());
        QCOMPARE(before->userUID(), QStringLiteral("uid-1")); // a holder of the old record is not disturbed
        kit::UserDefaults reopened(file);
        QVERIFY(!StorageAuthentication(reopened).hasSession());
    }

    // A stored identifier with an empty name still counts as a session.
    void identifierWithoutName()
    {
        const QString file = path("noname/defaults.conf");
        {
            kit::UserDefaults defaults(file);
            // Writes the identifier alone, so user_name is missing from the file. The session
            // depends on user_uid, and the name simply reads as empty.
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
        // Swaps in a record with the new name and the same identifier. No save() follows, so a
        // restart brings the old name back.
        store.setUserName("Новое");
        QCOMPARE(store.authentication()->userName(), QStringLiteral("Новое"));
        QCOMPARE(store.authentication()->userUID(), QStringLiteral("uid-1"));
        kit::UserDefaults reopened(file);
        QCOMPARE(StorageAuthentication(reopened).authentication()->userName(), QStringLiteral("Старое"));
    }

    // A value that is not a text (written by someone else) reads as empty.
    void nonTextReadsEmpty()
    {
        const QString file = path("nontext/defaults.conf");
        {
            // Writes through QSettings directly to get a value into the file that
            // UserDefaults.setString() could not produce.
            QSettings raw(file, QSettings::NativeFormat);
            // A list of two, because an ini file gives a list of one back as a plain string, which
            // would count as an identifier.
            raw.setValue("user_uid", QStringList{"a", "b"});
            raw.sync();
        }
        kit::UserDefaults defaults(file);
        QVERIFY(!StorageAuthentication(defaults).hasSession());
    }
};

QTEST_GUILESS_MAIN(TestStorageAuthentication)
#include "tst_StorageAuthentication.moc"
