// The session identifier in a real secret store: run by tests/support/with-secret-store, inside a
// private D-Bus session with an unlocked GNOME Keyring of its own and a scratch home. The app and
// kestrova-cli sign in, read the profile and sign out; without a store the owner-only file keeps it.
#include "ScreenHarness.h"

#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/MainViewController.h"
#include "exchange/StorageAuthentication.h"
#include "kit/SecretStore.h"
#include "kit/UserDefaults.h"
#include "kit/ui/Button.h"
#include "kit/ui/TextField.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

#ifndef KESTROVA_CLI_PATH
#error "KESTROVA_CLI_PATH must name kestrova-cli"
#endif

namespace {

using Status = kit::SecretStore::Status;

// One value serves as the server's answer, the expected store entry and the text searched for in
// files. It is long and unusual enough that a match in some unrelated file is not to be expected.
const QString kUID = u"b594a8ce0f1e4d6a9c3e7d2f11aa5e01"_s;

// The app test and the kestrova-cli tests all get this answer, so a session made from it has to
// show up as kUID in the store, in later request bodies, or in the file when there is no store.
QJsonObject signInPayload()
{
    return {{u"api_key"_s, u"k"_s}, {u"user_name"_s, u"Мария Петрова"_s}, {u"user_uid"_s, kUID}};
}

// Every file under the folder whose bytes hold the text.
QStringList filesHolding(const QString& folder, const QString& text)
{
    QStringList found;
    // Hidden is needed for more than dot files: without it the iterator would not go down into
    // folders such as .config, where the kestrova-cli defaults file of these tests lives.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            found.append(path);
    }
    return found;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share m_dir. Each slot that
// writes defaults there uses a folder of its own (session, moved, nostore), but the searches cover
// the whole of m_dir, so a slot that leaves kUID behind in a file would fail a later search.
class TestSecretStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // The -1 stands for a run that gave no usable exit code: not started, crashed or timed out.
    // Callers compare with 0, so each of these fails the test.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    // kestrova-cli against the harness's server, with the given defaults file and environment changes.
    Run cli(ScreenHarness& app, const QString& defaults, const QStringList& arguments, const QByteArray& input = {},
            const QStringList& unset = {}, const QHash<QString, QString>& set = {})
    {
        // Written anew on each call, because the server address belongs to the harness that was
        // passed in.
        const QString config = m_dir.filePath(u"client.json"_s);
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(QJsonDocument(QJsonObject{{u"api_host"_s, app.server().hostAndPort()},
                                             {u"public_key_pem"_s, testSigningKey().publicKeyPEM()},
                                             {u"ca_certificate_pem"_s, QString::fromUtf8(testTls().ca.toPem())}})
                       .toJson());
        // Closing flushes the text to disk before the program starts and reads it.
        file.close();
        // The copy of this process's environment carries the session bus address and the home
        // folder over, so the program meets the same store as the test. Removals come before
        // insertions: a name in both lists ends up set.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KESTROVA_CONFIG"_s, config);
        env.insert(u"KESTROVA_DEFAULTS_FILE"_s, defaults);
        for (const QString& name : unset)
            env.remove(name);
        for (auto it = set.begin(); it != set.end(); ++it)
            env.insert(it.key(), it.value());
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProgram(QStringLiteral(KESTROVA_CLI_PATH));
        process.setArguments(arguments);
        QEventLoop loop; // the server answers on this thread while the program runs
        connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        process.start();
        if (!process.waitForStarted(10000))
            return {};
        // Closing the channel after the input gives the program an end of file, so a command that
        // reads standard input cannot wait for more.
        process.write(input);
        process.closeWriteChannel();
        // The time limit only ends the loop; the state of the process afterwards tells whether it
        // finished. The loop is the timer's context object, so a timer still pending on return
        // dies with it.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        // A program may already have ended inside waitForStarted. Its finished signal then reached
        // a loop that was not running, which has no effect, and exec would sit idle until the 60
        // second timer.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        Run r;
        // exitCode means something only after a normal exit. A program still running here is
        // killed when process is destroyed at the end of the function.
        r.exitCode = process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
                         ? process.exitCode()
                         : -1;
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.err = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class. The variable's value is printed as
        // the reason.
        if (qEnvironmentVariableIsSet("KESTROVA_NO_SECRET_STORE"))
            QSKIP(
                qPrintable(u"no secret store could be started: "_s + qEnvironmentVariable("KESTROVA_NO_SECRET_STORE")));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
                 "run through tests/support/with-secret-store, which starts the session and the keyring");
        prepareScreenTests();
        // The daemon may own its bus name a moment after it has been started.
        QTRY_VERIFY_WITH_TIMEOUT(kit::SecretStore::standard().write(u"probe"_s, u"x"_s) == Status::ok, 15000);
        // Takes the probe entry out again and shows that removal works before any test depends on
        // it.
        QCOMPARE(kit::SecretStore::standard().remove(u"probe"_s), Status::ok);
    }

    // Qt Test calls this before each test function and also before each data row, so both rows of
    // withoutAStoreTheFileKeepsIt start from it.
    void init() { ScreenHarness::resetStoredState(); }

    void storeKeepsReadsAndRemoves()
    {
        kit::SecretStore& store = kit::SecretStore::standard();
        // A missing entry has a status of its own, so a caller can tell it from an entry with
        // empty text.
        QCOMPARE(store.read(u"none here"_s).status, Status::notFound);
        QCOMPARE(store.write(u"entry"_s, u"значение 1"_s), Status::ok);
        // A second write under the same key replaces the first: the read below must give "значение
        // 2". The Cyrillic text also shows that non-ASCII characters survive the round trip.
        QCOMPARE(store.write(u"entry"_s, u"значение 2"_s), Status::ok);
        const kit::SecretStore::Secret secret = store.read(u"entry"_s);
        QCOMPARE(secret.status, Status::ok);
        QCOMPARE(secret.text, u"значение 2"_s);
        QCOMPARE(store.remove(u"entry"_s), Status::ok);
        QCOMPARE(store.read(u"entry"_s).status, Status::notFound);
        QCOMPARE(store.remove(u"entry"_s), Status::ok); // nothing left to remove
    }

    // The store holds the identifier, the file only the name; sign-out removes it from both.
    void sessionIsInTheStoreNotInTheFile()
    {
        const QString file = m_dir.filePath(u"session/defaults.conf"_s);
        {
            // The block ends the life of both objects before the folder is searched, so what
            // follows can rely only on what reached the file and the store.
            kit::UserDefaults defaults(file);
            StorageAuthentication storage(defaults);
            storage.setAuthentication(std::make_shared<const Authentication>(u"Мария"_s, kUID));
            storage.save();
            QCOMPARE(kit::SecretStore::standard().read(StorageAuthentication::secretKey(defaults)).text, kUID);
        }
        // The whole folder is searched and not just defaults.conf, so a copy left in a
        // neighbouring file would be found too.
        QVERIFY(filesHolding(m_dir.path(), kUID).isEmpty());
        kit::UserDefaults defaults(file);
        QCOMPARE(defaults.string(u"user_name"_s), std::optional<QString>(u"Мария"_s));
        // Plays the next start of the program. The search above found no identifier on disk, so
        // the one it returns has to come from the store.
        StorageAuthentication restarted(defaults);
        QCOMPARE(restarted.authentication()->userUID(), kUID);
        restarted.signOut();
        QCOMPARE(kit::SecretStore::standard().read(StorageAuthentication::secretKey(defaults)).status,
                 Status::notFound);
        // Opened after the sign-out, so it sees what is on disk and not what the earlier object
        // remembers.
        kit::UserDefaults reopened(file);
        QVERIFY(!StorageAuthentication(reopened).hasSession());
    }

    // A file written where there was no store (or by an older version) gives its identifier up to the
    // store on the first start that finds one.
    void identifierInTheFileMovesIntoTheStore()
    {
        const QString file = m_dir.filePath(u"moved/defaults.conf"_s);
        {
            // The values go in through UserDefaults directly, past StorageAuthentication, which
            // would have put the identifier into the store. synchronize writes them out before the
            // block ends.
            kit::UserDefaults defaults(file);
            defaults.setString(u"user_name"_s, u"Мария"_s);
            defaults.setString(u"user_uid"_s, kUID);
            defaults.synchronize();
        }
        kit::UserDefaults defaults(file);
        StorageAuthentication storage(defaults);
        // The caller gets the identifier as if nothing had moved; the checks below then find it in
        // the store and no longer on disk.
        QCOMPARE(storage.authentication()->userUID(), kUID);
        QCOMPARE(kit::SecretStore::standard().read(StorageAuthentication::secretKey(defaults)).text, kUID);
        QVERIFY2(filesHolding(m_dir.path(), kUID).isEmpty(), qPrintable(filesHolding(m_dir.path(), kUID).join(u' ')));
        // A second start after the move: the file has no identifier to give up any more, so this
        // one is read from the store.
        kit::UserDefaults reopened(file);
        QCOMPARE(StorageAuthentication(reopened).authentication()->userUID(), kUID);
        storage.signOut();
    }

    void appSignsInReadsTheProfileAndSignsOut()
    {
        ScreenHarness app;
        app.answer(u"authorization"_s, signInPayload());
        app.answer(u"profile"_s, profilePayload({{u"Главный въезд"_s, u"ул. Лесная, 1"_s, true, u"u-1"_s}}));
        QVERIFY(app.launch());
        auto* signIn = app.topAs<AuthViewController>();
        QVERIFY(signIn);
        QTest::mouseClick(signIn->txtLogin(), Qt::LeftButton);
        QTest::keyClicks(signIn->txtLogin(), u"maria@example.ru"_s);
        QTest::mouseClick(signIn->txtPassword(), Qt::LeftButton);
        QTest::keyClicks(signIn->txtPassword(), u"pw-123456"_s);
        QTest::mouseClick(signIn->btnAuth(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<MainViewController>());
        // The barrier screen is on top before its request has reached the server, so the count
        // needs a wait of its own.
        QTRY_COMPARE(app.requests(u"profile"_s).size(), 1);
        QCOMPARE(app.lastBody(u"profile"_s).value(u"user_uid"_s).toString(), kUID);

        // The app keeps its session under the key of the standard defaults. The key is kept in a
        // variable to look up the same entry again after the sign-out.
        const QString key = StorageAuthentication::secretKey(kit::UserDefaults::standard());
        QCOMPARE(kit::SecretStore::standard().read(key).text, kUID);
        // A separate object on the same path shows what was written to disk, not what the app's
        // own defaults hold in memory.
        kit::UserDefaults file(kit::UserDefaults::standardPath());
        QCOMPARE(file.string(u"user_name"_s), std::optional<QString>(u"Мария Петрова"_s));
        // The expected value is an empty string inside the optional: the key has to be present and
        // blank, and a missing key would fail.
        QCOMPARE(file.string(u"user_uid"_s), std::optional<QString>(QString()));
        QVERIFY2(filesHolding(QDir::homePath(), kUID).isEmpty(),
                 qPrintable(filesHolding(QDir::homePath(), kUID).join(u' ')));
        QVERIFY(filesHolding(QFileInfo(kit::UserDefaults::standardPath()).absolutePath(), kUID).isEmpty());

        QVERIFY(chooseMenuRow(app.topAs<MainViewController>(), 5));
        QTRY_VERIFY(app.topAs<AuthViewController>());
        QCOMPARE(kit::SecretStore::standard().read(key).status, Status::notFound);
    }

    // Each command is a new process, so the session can pass from one to the next only through the
    // store and the defaults file.
    void cliSignsInReadsTheProfileAndSignsOut()
    {
        ScreenHarness app;
        app.answer(u"authorization"_s, signInPayload());
        app.answer(u"profile"_s, profilePayload({{u"Главный въезд"_s, u"ул. Лесная, 1"_s, true, u"u-1"_s}}));
        const QString defaults = QDir::home().filePath(u".config/Kestrova/cli.conf"_s);

        // The password goes in on standard input, so the argument list holds nothing but the
        // command and the login.
        const Run signIn = cli(app, defaults, {u"sign-in"_s, u"maria@example.ru"_s}, "pw-123456\n");
        QCOMPARE(signIn.exitCode, 0);
        QCOMPARE(signIn.out, u"Вход выполнен: Мария Петрова\n"_s);
        kit::UserDefaults file(defaults);
        QCOMPARE(file.string(u"user_uid"_s), std::optional<QString>(QString()));
        // The entry was written by another process. The test finds it because both derive the same
        // key from the same defaults file.
        QCOMPARE(kit::SecretStore::standard().read(StorageAuthentication::secretKey(file)).text, kUID);
        QVERIFY2(filesHolding(QDir::homePath(), kUID).isEmpty(),
                 qPrintable(filesHolding(QDir::homePath(), kUID).join(u' ')));

        const Run profile = cli(app, defaults, {u"profile"_s});
        QCOMPARE(profile.exitCode, 0);
        QVERIFY2(profile.out.contains(u"Главный въезд"_s), qPrintable(profile.out));
        QCOMPARE(app.lastBody(u"profile"_s).value(u"user_uid"_s).toString(), kUID);

        const Run signOut = cli(app, defaults, {u"sign-out"_s});
        QCOMPARE(signOut.exitCode, 0);
        QCOMPARE(kit::SecretStore::standard().read(StorageAuthentication::secretKey(file)).status, Status::notFound);
        QCOMPARE(cli(app, defaults, {u"--json"_s, u"profile"_s}).exitCode, 0); // the test server answers anyone
        // After the sign-out the field is missing altogether, not sent empty. This is what proves
        // the session is gone, since the exit code is 0 either way.
        QVERIFY(!app.lastBody(u"profile"_s).contains(u"user_uid"_s));
    }

    // A bus without a secret service, and no bus at all: the owner-only file keeps the identifier, as
    // before, and everything works the same.
    void withoutAStoreTheFileKeepsIt_data()
    {
        // A non-empty value replaces the bus address with one where nobody listens; an empty one
        // takes the variable out of the environment.
        QTest::addColumn<QString>("bus");
        QTest::newRow("no bus") << u"unix:path=/nonexistent/kestrova-no-bus"_s;
        QTest::newRow("no bus address") << QString();
    }

    void withoutAStoreTheFileKeepsIt()
    {
        QFETCH(QString, bus);
        ScreenHarness app;
        app.answer(u"authorization"_s, signInPayload());
        app.answer(u"profile"_s, profilePayload({{u"Главный въезд"_s, u"ул. Лесная, 1"_s, true, u"u-1"_s}}));
        // The row's name goes into the file name, "nostore/no bus.conf" for the first, so no row
        // finds a session left by another.
        const QString defaults = m_dir.filePath(u"nostore/%1.conf"_s.arg(QTest::currentDataTag()));
        QHash<QString, QString> set;
        QStringList unset;
        // Only the program's environment changes. The test process keeps its bus and can still ask
        // the real store further down.
        if (bus.isEmpty())
            unset.append(u"DBUS_SESSION_BUS_ADDRESS"_s);
        else
            set.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus);

        QCOMPARE(cli(app, defaults, {u"sign-in"_s, u"maria@example.ru"_s}, "pw-123456\n", unset, set).exitCode, 0);
        kit::UserDefaults file(defaults);
        QCOMPARE(file.string(u"user_uid"_s), std::optional<QString>(kUID));
        // Clearing the read and write bits of the owner must leave nothing. Mode 0600 passes; 0640
        // leaves the group's read bit and fails.
        QCOMPARE(QFile::permissions(defaults) &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        // The store answers this process, so notFound means that the program put no entry there.
        QCOMPARE(kit::SecretStore::standard().read(StorageAuthentication::secretKey(file)).status, Status::notFound);
        QCOMPARE(cli(app, defaults, {u"profile"_s}, {}, unset, set).exitCode, 0);
        QCOMPARE(app.lastBody(u"profile"_s).value(u"user_uid"_s).toString(), kUID);
        QCOMPARE(cli(app, defaults, {u"sign-out"_s}, {}, unset, set).exitCode, 0);
        // This object read the file before the sign-out ran in another process; without the reload
        // it would still give the old identifier.
        file.reload();
        QCOMPARE(file.string(u"user_uid"_s), std::optional<QString>(QString()));
    }
};

QTEST_MAIN(TestSecretStore)
#include "tst_SecretStore.moc"
