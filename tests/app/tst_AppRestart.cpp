// What survives a restart: the stored session, the stored layout, and a sign-out. Each "run" is a
// new process of this test program (started with --child) that launches the app as main() does,
// acts as the user, and reports what its window shows; this process serves it over HTTPS.
#include "ScreenHarness.h"

#include "app/AppDelegate.h"
#include "app/AppLauncher.h"
#include "app/MainStoryboard.h"
#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/DeviceViewCell.h"
#include "barriers/ui/MainViewController.h"
#include "core/AnswerTable.h"
#include "exchange/Configuration.h"
#include "exchange/Connector.h"
#include "kit/UserDefaults.h"
#include "kit/ui/Animations.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"

#include <QApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// --- the child: one run of the app ---------------------------------------------------------

QJsonObject report(AppLauncher& launcher)
{
    // The parts common to all screens are taken from the navigation stack. "catalog" and
    // "cardWidth" are added for the barrier screen alone, so on another screen those keys are
    // missing and read back as false and 0.
    kit::NavigationController* nav = launcher.navigationController();
    kit::ViewController* top = nav->topViewController();
    QJsonObject r{{u"top"_s, top->objectName()},
                  {u"title"_s, top->title()},
                  {u"stack"_s, static_cast<int>(nav->viewControllers().size())},
                  {u"barHidden"_s, nav->isNavigationBarHidden()},
                  {u"back"_s, nav->navigationBar()->isBackButtonShown()}};
    if (auto* main = qobject_cast<MainViewController*>(top)) {
        r.insert(u"catalog"_s, main->isViewWithCatalog());
        const auto cards = visibleCards(main);
        // A width of 0 means that no card is visible, which differs from both layout widths the
        // tests expect.
        r.insert(u"cardWidth"_s, cards.isEmpty() ? 0 : cards.first()->width());
    }
    return r;
}

// Waits until the top screen has come to rest: the barrier screen once it has no aView() and at
// least one device, the sign-in screen once the navigation has stopped moving. An empty device
// list or a third kind of screen never counts as settled, so the wait gives up after 15 seconds
// and the run ends with 5.
bool settle(AppLauncher& launcher)
{
    return QTest::qWaitFor(
        [&] {
            kit::ViewController* top = launcher.navigationController()->topViewController();
            if (auto* main = qobject_cast<MainViewController*>(top))
                return !main->aView() && !main->devices().isEmpty();
            return qobject_cast<AuthViewController*>(top) != nullptr &&
                   !launcher.navigationController()->isTransitioning();
        },
        15000);
}

// Expects "--child", the configuration path and a comma-separated list of actions. The exit code
// tells the parent where a run stopped: 3 configuration, 4 launch or window, 5 a screen that did
// not settle, 6 a menu row, 7 sign-in, 8 an action that does not fit the screen on top.
int runChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString error;
    if (!Configuration::current().loadFile(args.value(2), &error)) {
        std::fprintf(stderr, "child: %s\n", qPrintable(error));
        return 3;
    }
    kit::Animations::setEnabled(false);
    // The answer table and the screens have to be in place before launch(), because launching
    // already opens a screen and, with a stored session, asks the service for the profile.
    installAnswerTable(Connector::shared());
    MainStoryboard::registerScreens();
    AppDelegate delegate;
    AppLauncher launcher(delegate);
    if (!launcher.launch() || !QTest::qWaitForWindowExposed(launcher.window()))
        return 4;
    QCoreApplication::processEvents();
    if (!settle(launcher))
        return 5;
    // The top screen is looked up anew for each action, since the one before may have replaced it:
    // in "switch,signout,report" the first two act on the barrier screen and the report finds the
    // sign-in screen.
    for (const QString& action : args.value(3).split(u',', Qt::SkipEmptyParts)) {
        auto* main = qobject_cast<MainViewController*>(launcher.navigationController()->topViewController());
        auto* signIn = qobject_cast<AuthViewController*>(launcher.navigationController()->topViewController());
        if (action == u"switch"_s && main) {
            if (!chooseMenuRow(main, 3))
                return 6;
        } else if (action == u"signout"_s && main) {
            if (!chooseMenuRow(main, 5))
                return 6;
        } else if (action == u"signin"_s && signIn) {
            QTest::keyClicks(signIn->txtLogin(), u"anna@example.org"_s);
            QTest::keyClicks(signIn->txtPassword(), u"pw"_s);
            QTest::mouseClick(signIn->btnAuth(), Qt::LeftButton);
            // settle() would accept the sign-in screen that is still on top while the request
            // runs, so the change to the barrier screen is awaited here first.
            if (!QTest::qWaitFor(
                    [&] {
                        return qobject_cast<MainViewController*>(launcher.navigationController()->topViewController());
                    },
                    15000))
                return 7;
        } else if (action == u"report"_s) {
            std::printf("REPORT %s\n", QJsonDocument(report(launcher)).toJson(QJsonDocument::Compact).constData());
            // Output to a pipe is buffered; flushing hands the report over even if a later action
            // ends the process abnormally.
            std::fflush(stdout);
            // A report changes nothing on the screen, so there is nothing to settle.
            continue;
        } else {
            std::fprintf(stderr, "child: cannot %s here\n", qPrintable(action));
            return 8;
        }
        if (!settle(launcher))
            return 5;
    }
    return 0;
}

} // namespace

// --- the test: runs the app again and again over the same stored defaults --------------------

class TestAppRestart : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScreenHarness> m_service;

    QString defaultsPath() const { return m_dir.filePath(u"defaults.conf"_s); }
    QString configPath() const { return m_dir.filePath(u"config.json"_s); }

    // One run of the app with the given actions; returns its reports.
    QList<QJsonObject> run(const QString& actions)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Successive runs are given the same defaults file, and it is what carries the session and
        // the layout from one process to the next.
        env.insert(u"KESTROVA_DEFAULTS_FILE"_s, defaultsPath());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"--child"_s, configPath(), actions});
        // The check macros leave the enclosing function with a plain return, which does not
        // compile in a function that returns a list, so they sit in a void lambda. A failed check
        // leaves the lambda only: the test is marked as failed, and the lines below still collect
        // what was printed.
        [&] {
            QVERIFY(child.waitForStarted());
            // The event loop keeps running here: this process answers the child's requests.
            QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 60000);
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QVERIFY2(
                child.exitCode() == 0,
                qPrintable(
                    u"exit %1: %2"_s.arg(child.exitCode()).arg(QString::fromLocal8Bit(child.readAllStandardError()))));
        }();
        QList<QJsonObject> reports;
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        // Lines without the marker are other output and are skipped; mid(7) cuts off the seven
        // characters of "REPORT " and leaves the JSON.
        for (const QByteArray& line : lines)
            if (line.startsWith("REPORT "))
                reports.append(QJsonDocument::fromJson(line.mid(7)).object());
        return reports;
    }

    // Returns the last report, so for "report,switch,report" it is the state after the switch.
    // Without a report the object is empty, and a check for a screen name then fails on an empty
    // string.
    QJsonObject runAndReport(const QString& actions)
    {
        const QList<QJsonObject> reports = run(actions);
        return reports.isEmpty() ? QJsonObject() : reports.last();
    }

    void storeSessionFile(const QString& name, const QString& uid)
    {
        kit::UserDefaults defaults(defaultsPath());
        defaults.setString(u"user_name"_s, name);
        defaults.setString(u"user_uid"_s, uid);
        // The values have to be in the file before the child starts, because it shares nothing
        // else with this process.
        QVERIFY(defaults.synchronize());
    }

private Q_SLOTS:
    void initTestCase()
    {
        prepareScreenTests();
        // One service answers for the whole test class; its canned answers stay the same and
        // init() clears just the recorded requests.
        m_service = std::make_unique<ScreenHarness>();
        m_service->answer(u"profile"_s,
                          profilePayload({{u"Въезд"_s, u"a"_s, true, u"b-1"_s}, {u"Выезд"_s, u"b"_s, true, u"b-2"_s}}));
        m_service->answer(u"authorization"_s, QJsonObject{{u"user_name"_s, u"Анна"_s}, {u"user_uid"_s, u"uid-anna"_s}});
        // The child learns the address of the service, its signing key and its certificate
        // authority from this file, so it reaches this process instead of a real host.
        const QJsonObject config{{u"api_host"_s, m_service->server().hostAndPort()},
                                 {u"public_key_pem"_s, testSigningKey().publicKeyPEM()},
                                 {u"ca_certificate_pem"_s, QString::fromLatin1(testTls().ca.toPem())}};
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(config).toJson());
    }

    void init()
    {
        // Without this a session or layout stored by one test would decide the first screen of the
        // next.
        QFile::remove(defaultsPath());
        m_service->server().clearRequests();
    }

    void storedSessionOpensTheBarrierScreenAfterARestart()
    {
        storeSessionFile(u"Иван"_s, u"uid-ivan"_s);
        const QJsonObject shown = runAndReport(u"report"_s);
        QCOMPARE(shown.value(u"top"_s).toString(), u"MainViewController"_s);
        QCOMPARE(shown.value(u"title"_s).toString(), u"Иван"_s);
        // Two screens are on the stack, yet the back button has to stay hidden, so the user is not
        // offered a way back from the barrier screen.
        QCOMPARE(shown.value(u"stack"_s).toInt(), 2);
        QCOMPARE(shown.value(u"back"_s).toBool(), false);
        // The profile was asked for with the stored uid and no authorization was sent, which shows
        // that the session came from the file.
        QCOMPARE(m_service->lastBody(u"profile"_s).value(u"user_uid"_s).toString(), u"uid-ivan"_s);
        QVERIFY(m_service->requests(u"authorization"_s).isEmpty());
    }

    void noStoredSessionStaysOnSignIn()
    {
        const QJsonObject shown = runAndReport(u"report"_s);
        QCOMPARE(shown.value(u"top"_s).toString(), u"AuthViewController"_s);
        QCOMPARE(shown.value(u"stack"_s).toInt(), 1);
        QVERIFY(shown.value(u"barHidden"_s).toBool());
        // Nothing may be sent at all while nobody is signed in.
        QVERIFY(m_service->server().requests().isEmpty());
    }

    void lastLayoutIsUsedAfterARestart()
    {
        storeSessionFile(u"Иван"_s, u"uid-ivan"_s);
        // The switch turns the grid of 180-wide cards into one column of 370-wide cards; the next
        // run does not switch and has to show the column again.
        QJsonObject shown = runAndReport(u"report,switch,report"_s);
        QCOMPARE(shown.value(u"catalog"_s).toBool(), true);
        QCOMPARE(shown.value(u"cardWidth"_s).toInt(), 370);

        shown = runAndReport(u"report"_s);
        QCOMPARE(shown.value(u"catalog"_s).toBool(), true);
        QCOMPARE(shown.value(u"cardWidth"_s).toInt(), 370);

        // A second switch goes back to the grid. Restarting after it as well shows that both
        // values are stored, not just the one that differs from the default.
        shown = runAndReport(u"switch,report"_s);
        QCOMPARE(shown.value(u"catalog"_s).toBool(), false);
        QCOMPARE(shown.value(u"cardWidth"_s).toInt(), 180);

        shown = runAndReport(u"report"_s);
        QCOMPARE(shown.value(u"catalog"_s).toBool(), false);
        QCOMPARE(shown.value(u"cardWidth"_s).toInt(), 180);
    }

    void signOutThenRestartStaysOnSignInWithTheGrid()
    {
        storeSessionFile(u"Иван"_s, u"uid-ivan"_s);
        // The column is chosen before the sign-out on purpose: if the layout outlived the
        // sign-out, the last run would show 370 instead of 180.
        QJsonObject shown = runAndReport(u"switch,signout,report"_s);
        QCOMPARE(shown.value(u"top"_s).toString(), u"AuthViewController"_s);

        shown = runAndReport(u"report"_s);
        QCOMPARE(shown.value(u"top"_s).toString(), u"AuthViewController"_s);
        QCOMPARE(shown.value(u"stack"_s).toInt(), 1);

        // Signing in again shows the grid, not the column chosen before the sign-out.
        shown = runAndReport(u"signin,report"_s);
        QCOMPARE(shown.value(u"top"_s).toString(), u"MainViewController"_s);
        // This name comes from the service's authorization answer; the stored one was different,
        // so nothing is left of the earlier session.
        QCOMPARE(shown.value(u"title"_s).toString(), u"Анна"_s);
        QCOMPARE(shown.value(u"catalog"_s).toBool(), false);
        QCOMPARE(shown.value(u"cardWidth"_s).toInt(), 180);
    }
};

int main(int argc, char** argv)
{
    // The child has to branch off before the QApplication below, since a process may have one
    // application object and runChild() makes its own. It also keeps "--child" away from QTest,
    // which does not know that option.
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestAppRestart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AppRestart.moc"
