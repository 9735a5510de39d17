// The store's file and folder: owner-only before the first value is written, whatever the folder was.
#include "kit/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder also needs the execute bit, without which its owner couldn't reach the files inside.
constexpr QFileDevice::Permissions ownerFolder = ownerFile | QFileDevice::ExeOwner;

// Permission bits of the group and of others.
QFileDevice::Permissions others(const QString& path)
{
    // Masks out the owner's bits, so an empty result means that nobody but the owner has access. A
    // path that doesn't exist gives an empty result too, so its existence has to be checked
    // separately.
    return QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

} // namespace

class TestUserDefaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileIsOwnerOnlyBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<bool>("folderThere");
        QTest::addColumn<QFileDevice::Permissions>("folderPermissions");
        // The owner's 7 plus read and execute for group and others gives 755.
        const QFileDevice::Permissions readableByAll = ownerFolder | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                       QFileDevice::ReadOther | QFileDevice::ExeOther;
        // The permissions are unused in this row, since the test creates no folder.
        QTest::newRow("folder made by the store") << false << QFileDevice::Permissions();
        QTest::newRow("folder there, readable by all (755)") << true << readableByAll;
        QTest::newRow("folder there, owner-only (700)") << true << ownerFolder;
    }
    void fileIsOwnerOnlyBeforeAnythingIsWritten()
    {
        QFETCH(bool, folderThere);
        QFETCH(QFileDevice::Permissions, folderPermissions);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath("Kestrova");
        if (folderThere) {
            QVERIFY(QDir().mkdir(folder));
            // Set explicitly because the mode mkdir gives depends on the process's umask.
            QVERIFY(QFile::setPermissions(folder, folderPermissions));
        }
        const QString path = folder + "/KestrovaAdminPanel.conf";
        {
            // The inner scope destroys this store before a second one opens the same file.
            kit::UserDefaults defaults(path);
            // Made owner-only before the first value: a reader never sees a wider file.
            QVERIFY(QFile::exists(path));
            QCOMPARE(others(path), QFileDevice::Permissions());
            defaults.setString("user_uid", "secret-uid");
            QVERIFY(defaults.synchronize());
            // Checked again after each save, since a save that replaced the file could bring back
            // wider permissions.
            QCOMPARE(others(path), QFileDevice::Permissions());
            defaults.setString("user_name", "Анна");
            QVERIFY(defaults.synchronize());
            QCOMPARE(others(path), QFileDevice::Permissions());
        }
        // Only a folder the store made itself has to be owner-only; nothing is asserted about one
        // that was already there.
        if (!folderThere) {
            QCOMPARE(others(folder), QFileDevice::Permissions());
            QVERIFY(QFileInfo(folder).permissions().testFlags(ownerFolder));
        }
        // A new store on the same path has to find the value in the file, which shows that the
        // narrow permissions don't keep the owner from reading it.
        kit::UserDefaults again(path);
        QCOMPARE(again.string("user_uid"), std::optional<QString>("secret-uid"));
    }

    // A file an older version left readable is narrowed when the store opens it.
    void widerFileIsNarrowedOnOpen()
    {
        QTemporaryDir root;
        const QString path = root.filePath("defaults.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nuser_uid=old\n");
        file.close();
        // Owner read and write plus read for group and others, that is 644. Set after closing, so
        // the starting point doesn't depend on the umask.
        QVERIFY(QFile::setPermissions(path, ownerFile | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        kit::UserDefaults defaults(path);
        QCOMPARE(others(path), QFileDevice::Permissions());
        // Narrowing must keep the contents: the old value is still readable through the store.
        QCOMPARE(defaults.string("user_uid"), std::optional<QString>("old"));
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_UserDefaults.moc"
