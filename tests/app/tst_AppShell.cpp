// The application shell: the program's options, the window, the storyboard, the delegates, the
// view and screen extensions and the transient message box.
#include "ScreenHarness.h"

#include "app/AppDelegate.h"
#include "app/AppLauncher.h"
#include "app/DesignableButton.h"
#include "app/DesignableLabel.h"
#include "app/DesignableView.h"
#include "app/FirstStartViewController.h"
#include "app/ScreenExtension.h"
#include "app/ViewController.h"
#include "app/ViewExtension.h"
#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/MainViewController.h"
#include "exchange/Configuration.h"
#include "exchange/Constants.h"
#include "guests/ui/GuestDetailViewController.h"
#include "guests/ui/GuestsViewController.h"
#include "kit/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "screens/ScreenHelper.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <thread>

using namespace Qt::StringLiterals;

#ifndef KESTROVA_APP_EXE
#error "KESTROVA_APP_EXE must name the application"
#endif

namespace {

// A screen in its own window, for the pieces that need one.
struct Hosted {
    kit::Window window;
    // The window takes over its root view controller and deletes it with itself, so a test creates
    // its screen with a plain new and must not delete it. The pointer is valid only as long as
    // this Hosted lives.
    kit::ViewController* screen;
    explicit Hosted(kit::ViewController* s) : screen(s)
    {
        window.setRootViewController(s);
        window.show();
    }
};

// Null both when the screen presents nothing and when it presents something other than an alert,
// so a test can poll this for a box to appear as well as to go.
kit::AlertController* presentedBox(kit::ViewController* screen)
{
    return qobject_cast<kit::AlertController*>(screen->presentedViewController());
}

// Starts from the environment of the test run and changes two entries. The defaults file is the
// caller's choice, and an inherited KESTROVA_CONFIG is taken out so that the child does not pick
// up a configuration the test did not ask for.
QProcessEnvironment appEnvironment(const QString& defaults)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KESTROVA_DEFAULTS_FILE"_s, defaults);
    env.remove(u"KESTROVA_CONFIG"_s);
    return env;
}

} // namespace

// Qt Test runs each private slot as a test, in the order of declaration; a slot ending in _data
// fills the rows for the slot of the same name without the suffix. initTestCase runs once before
// the first, init and cleanup around each test and each row.
class TestAppShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { prepareScreenTests(); }
    // The tests share one defaults file, and several store a window geometry there. Without a
    // reset before each, the 420 by 700 window of one test would come back where another expects
    // the initial 390 by 844.
    void init() { ScreenHarness::resetStoredState(); }
    // A test that ends on a key press leaves the focus ring in keyboard mode; the next one starts with
    // the pointer, as a user with a mouse does.
    void cleanup()
    {
        QWidget pointer;
        pointer.resize(20, 20);
        pointer.show();
        // The click is worth sending only to a window that is on the screen. If it is not exposed
        // in time the click is left out and the finished test does not fail for it.
        if (QTest::qWaitForWindowExposed(&pointer))
            QTest::mouseClick(&pointer, Qt::LeftButton);
    }

    void helpIsPrintedWithoutADisplay()
    {
        QProcess app;
        QProcessEnvironment env = appEnvironment(QDir::temp().filePath(u"unused.conf"_s));
        // With no platform plugin named and no display to connect to, creating a GUI application
        // would end the process with an error. Status 0 therefore shows that the help is answered
        // before one is created.
        env.remove(u"QT_QPA_PLATFORM"_s);
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(KESTROVA_APP_EXE), {u"--help"_s});
        // waitForFinished is false when the program could not be started as well as when it is
        // still running after 20 seconds, so a missing executable fails here.
        QVERIFY(app.waitForFinished(20000));
        // Checked before the exit code, which means something only for a process that ended
        // normally and did not crash.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        const QString out = QString::fromUtf8(app.readAllStandardOutput());
        QVERIFY2(out.startsWith(u"Использование: kestrova-admin-panel [ПАРАМЕТРЫ]\n"_s), qPrintable(out));
        QVERIFY2(out.contains(u"--config ФАЙЛ"_s), qPrintable(out));
        QVERIFY2(out.contains(u"--quit-when-shown"_s), qPrintable(out));
        QVERIFY2(out.contains(u"kestrova/client.json"_s), qPrintable(out));
        // Each of these words would be a heading or phrase left in English in an otherwise Russian
        // help text.
        for (const QString& english : {u"Usage"_s, u"Options"_s, u"Displays"_s})
            QVERIFY2(!out.contains(english), qPrintable(out));
        // Compared with empty output, so even a warning from a library fails the test.
        QCOMPARE(app.readAllStandardError(), QByteArray());
    }

    // An option it does not know is answered in Russian too, with the exit status of a usage error.
    void unknownOptionIsAnsweredInRussian()
    {
        QProcess app;
        app.setProcessEnvironment(appEnvironment(QDir::temp().filePath(u"unused.conf"_s)));
        app.start(QStringLiteral(KESTROVA_APP_EXE), {u"--bogus"_s});
        QVERIFY(app.waitForFinished(20000));
        // 64 is EX_USAGE in sysexits.h, the customary status for a command line that could not be
        // understood.
        QCOMPARE(app.exitCode(), 64);
        const QString err = QString::fromUtf8(app.readAllStandardError());
        // The option is named without its dashes: --bogus is reported as bogus. startsWith also
        // requires that nothing else is written to the error stream before this line.
        QVERIFY2(err.startsWith(u"kestrova-admin-panel: неизвестный параметр: bogus\n"_s), qPrintable(err));
        QVERIFY2(err.contains(u"Подробнее: kestrova-admin-panel --help"_s), qPrintable(err));
    }

    void versionIsPrintedWithoutADisplay()
    {
        QProcess app;
        QProcessEnvironment env = appEnvironment(QDir::temp().filePath(u"unused.conf"_s));
        env.remove(u"QT_QPA_PLATFORM"_s);
        env.remove(u"DISPLAY"_s);
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(KESTROVA_APP_EXE), {u"--version"_s});
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitCode(), 0);
        // The whole output is compared, line end included, so nothing may be printed before or
        // after the version line. The text has Cyrillic letters, a dash and quotation marks, hence
        // the decoding as UTF-8.
        QCOMPARE(QString::fromUtf8(app.readAllStandardOutput()),
                 u"kestrova-admin-panel 0.1 — панель жильца службы доступа «Кестрова»\n"_s);
    }

    void theWindowComesBackWithItsSizeAndPlace()
    {
        {
            // The inner block ends the first run completely before the file is looked at and a
            // second run is launched.
            ScreenHarness app;
            QVERIFY(app.launch());
            app.window()->resize(420, 700);
            app.window()->move(30, 40);
            // The window system may carry out a move later than the call, so the position is
            // polled. Closing earlier could store the old place.
            QTRY_COMPARE(app.window()->pos(), QPoint(30, 40));
            app.window()->close();
        }
        kit::UserDefaults fresh(kit::UserDefaults::standardPath());
        // The stored form is x,y,width,height: a move to 30, 40 and a resize to 420 by 700 give
        // "30,40,420,700".
        QCOMPARE(fresh.string(AppLauncher::windowGeometryKey), std::optional<QString>(u"30,40,420,700"_s));
        const QFile::Permissions permissions = QFile::permissions(kit::UserDefaults::standardPath());
        QVERIFY(permissions.testFlags(QFile::ReadOwner | QFile::WriteOwner));
        // None of the four group and other bits may be set; the owner's two were required just
        // above.
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));

        ScreenHarness again;
        QVERIFY(again.launch());
        QCOMPARE(again.window()->size(), QSize(420, 700));
        QCOMPARE(again.window()->pos(), QPoint(30, 40));
    }

    // Under `make run` the app ends by a signal: the place is written a moment after it changes, with
    // no close, and not written again when it has not changed.
    void theWindowsPlaceIsSavedAsItChanges()
    {
        // The launcher is built here directly and not through ScreenHarness, because the test
        // needs the object itself to find its timer.
        AppDelegate delegate;
        AppLauncher launcher(delegate);
        QVERIFY(launcher.launch());
        QVERIFY(QTest::qWaitForWindowExposed(launcher.window()));
        // The timer is looked up by its object name, so renaming it in the launcher makes this
        // null and the test fails at the next check.
        auto* timer = launcher.findChild<QTimer*>(u"geometrySaveTimer"_s);
        QVERIFY(timer);
        // Makes a new UserDefaults on every call, so each try of QTRY_COMPARE looks at what is
        // stored by then and not at an object filled earlier.
        auto stored = [] {
            return kit::UserDefaults(kit::UserDefaults::standardPath()).string(AppLauncher::windowGeometryKey);
        };
        launcher.window()->resize(400, 760);
        launcher.window()->move(20, 30);
        QTRY_COMPARE(launcher.window()->pos(), QPoint(20, 30));
        QTRY_COMPARE(stored(), std::optional<QString>(u"20,30,400,760"_s));
        // The window is still open, so the value just read cannot have been written by closing it.
        QVERIFY(launcher.window()->isVisible());

        // Someone else's value in the file stays while the window does not change.
        {
            kit::UserDefaults other(kit::UserDefaults::standardPath());
            // Deliberately unlike the window's real 20,30,400,760: a needless write would replace
            // it and be noticed, while rewriting an equal value could not be seen.
            other.setString(AppLauncher::windowGeometryKey, u"1,1,1,1"_s);
            other.synchronize();
        }
        // A move event whose old and new positions are the same stands for a change that changes
        // nothing. sendEvent delivers it before returning, so the timer must already be running on
        // the next line.
        QMoveEvent same(launcher.window()->pos(), launcher.window()->pos());
        QCoreApplication::sendEvent(launcher.window(), &same);
        QVERIFY(timer->isActive());
        // Only after the timer has run out does an untouched value prove anything; before that the
        // write might simply not have happened yet.
        QTRY_VERIFY(!timer->isActive());
        QCOMPARE(stored(), std::optional<QString>(u"1,1,1,1"_s));
    }

    void windowCarriesTheIconTheDesktopNameAndCtrlQQuits()
    {
        ScreenHarness app;
        QVERIFY(app.launch());
        QCOMPARE(QGuiApplication::desktopFileName(), u"ru.kestrova.AdminPanel"_s);
        QVERIFY(!app.window()->windowIcon().isNull());
        // An icon can be non-null and still have no image to draw, so a 48 by 48 pixmap is asked
        // for as well.
        QVERIFY(!app.window()->windowIcon().pixmap(48, 48).isNull());
        app.window()->move(44, 55);
        QTRY_COMPARE(app.window()->pos(), QPoint(44, 55));
        // Sent to the window's handle and not to a chosen widget, so the key takes the path of a
        // real one and goes to whatever has the focus.
        QTest::keyClick(app.window()->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!app.window()->isVisible());
        // Only the first two fields are compared, "44,55" out of "44,55,width,height", because
        // this test sets the place and not the size. A missing key becomes an empty string and
        // fails the comparison.
        QCOMPARE(kit::UserDefaults(kit::UserDefaults::standardPath())
                     .string(AppLauncher::windowGeometryKey)
                     .value_or(QString())
                     .section(u',', 0, 1),
                 u"44,55"_s);
    }

    // The screens' shortcuts are in their bar buttons' tool tips; Ctrl+N adds a guest from anywhere on
    // the guest list, its bar included, and only while the list is the screen shown.
    void shortcutsAreInToolTipsAndCtrlNWorksFromTheBar()
    {
        ScreenHarness app;
        // The session and both answers are prepared before the launch, since with a stored session
        // the app goes on to the barriers screen by itself and asks for its data there.
        ScreenHarness::storeSession(u"Мария"_s, u"uid-1"_s);
        app.answer(u"profile"_s, profilePayload({{u"Главный въезд"_s, u"ул. Лесная, 1"_s, true, u"u-1"_s}}));
        app.answer(u"guest"_s, QJsonObject{{u"count"_s, 0}, {u"items"_s, QJsonArray()}});
        QVERIFY(app.launch());
        // The type is tested before the call through the pointer: until the barriers screen is on
        // top topAs gives null, and the polling goes through that state.
        QTRY_VERIFY(app.topAs<MainViewController>() && !app.topAs<MainViewController>()->aView());
        QVERIFY(chooseMenuRow(app.topAs<MainViewController>(), 1));
        QTRY_VERIFY(app.topAs<GuestsViewController>());
        auto* list = app.topAs<GuestsViewController>();
        // value(0) gives a null pointer for an empty list where at(0) would assert, so a missing
        // button is reported by the check below and does not stop the whole run.
        kit::BarButtonItem* add = list->navigationItem()->rightBarButtonItems().value(0);
        QVERIFY(add && add->view());
        QCOMPARE(add->view()->toolTip(), u"Добавить гостя (Ctrl+N)"_s);
        // The focus on the bar's back button, outside the screen's own widgets.
        QWidget* back = app.window()->findChild<QWidget*>(u"backButton"_s);
        // If there is no visible back button the add button takes its place. Either way the focus
        // sits in the bar, which is the case a shortcut bound to the screen's own widgets would
        // miss.
        QWidget* focusOnBar = back && back->isVisible() ? back : add->view();
        focusOnBar->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), focusOnBar);
        QTest::keyClick(app.window()->windowHandle(), Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(app.topAs<GuestDetailViewController>());
        auto* detail = app.topAs<GuestDetailViewController>();
        kit::BarButtonItem* save = detail->navigationItem()->rightBarButtonItems().value(0);
        QVERIFY(save && save->view());
        QCOMPARE(save->view()->toolTip(), u"Сохранить (Ctrl+S)"_s);
        // Ctrl+N on the guest screen above the list does not reach the list.
        QTest::keyClick(app.window()->windowHandle(), Qt::Key_N, Qt::ControlModifier);
        // Had the list reacted, a second guest screen would have been pushed and the count would
        // be 5. Handling pending events first lets a delayed push show up in it.
        QCoreApplication::processEvents();
        QCOMPARE(app.navigation()->viewControllers().size(), 4); // sign-in, barriers, guests, the new guest
    }

    // Without a usable configuration the window first says what is missing and asks for a file; a file
    // that fails the checks is refused with the reason, a good one is copied owner-only and sign-in follows.
    void firstStartAsksForAConfigurationThenSignsIn()
    {
        if (!Constants::defaultPublicKeyPEM().isEmpty())
            QSKIP("this build carries a service key: it starts without a configuration file");
        // Makes sure the problem reported is the missing file and not the content of one left from
        // before.
        QFile::remove(Configuration::userFile());
        QString problem;
        QVERIFY(!Configuration::current().loadUserFile(&problem));
        QVERIFY2(problem.startsWith(u"нет файла конфигурации "_s + Configuration::userFile()), qPrintable(problem));

        QTemporaryDir dir;
        const QString bad = dir.filePath(u"bad.json"_s);
        const QString good = dir.filePath(u"client.json"_s);
        {
            // The block closes the file, and so flushes it, before the application reads it. The
            // text is not JSON, which is the reason expected further down.
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("api_host = 1");
        }
        // Kept as bytes, because the copy made by the application is later compared with it byte
        // for byte.
        const QByteArray content =
            QJsonDocument(QJsonObject{{u"api_host"_s, u"127.0.0.1:9"_s},
                                      {u"public_key_pem"_s, testSigningKey().publicKeyPEM()},
                                      {u"ca_certificate_pem"_s, QString::fromUtf8(testTls().ca.toPem())}})
                .toJson();
        {
            QFile f(good);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QString chosen;
        int asked = 0;
        // The chooser replaces the file dialog, which would otherwise wait for a user. It captures
        // by reference, so the test sets the next answer by assigning to chosen and reads from
        // asked how often it was called.
        FirstStartViewController::setFileChooser([&](QWidget*) {
            ++asked;
            return chosen;
        });
        // The chooser outlives this function while it refers to its local variables. The guard
        // resets it on every way out, including the early return of a failed QVERIFY, and being
        // declared after those variables it runs before they are destroyed.
        const auto restore = qScopeGuard([] { FirstStartViewController::setFileChooser({}); });

        AppDelegate delegate;
        AppLauncher launcher(delegate);
        // Has to come before launch, which decides by it whether the window opens on the first
        // start screen or on the navigation stack.
        launcher.setFirstStart(problem);
        QVERIFY(launcher.launch());
        QVERIFY(QTest::qWaitForWindowExposed(launcher.window()));
        auto* screen = qobject_cast<FirstStartViewController*>(launcher.window()->rootViewController());
        QVERIFY(screen);
        // The sign-in stack is not built until there is a configuration, so the launcher has no
        // navigation controller yet.
        QVERIFY(!launcher.navigationController());
        QCOMPARE(screen->lblProblem()->text(), problem);

        // Cancelled: nothing changes.
        QTest::mouseClick(screen->btnChooseConfiguration(), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(launcher.window()->rootViewController(), screen);

        chosen = bad;
        QTest::mouseClick(screen->btnChooseConfiguration(), Qt::LeftButton);
        QCOMPARE(screen->lblProblem()->text(), u"конфигурация "_s + bad + u": это не объект JSON"_s);
        // A refused file must not be copied, or the next start would find it as the user's
        // configuration.
        QVERIFY(!QFile::exists(Configuration::userFile()));
        QCOMPARE(launcher.window()->rootViewController(), screen);

        chosen = good;
        QTest::keyClick(screen->btnChooseConfiguration(), Qt::Key_Space); // the keyboard works as well
        // Polled, as the change of screens need not be finished when the key press returns. The
        // root controller is replaced here, so screen is not used from this point on.
        QTRY_VERIFY(launcher.navigationController());
        QTRY_VERIFY(qobject_cast<AuthViewController*>(launcher.navigationController()->topViewController()));
        QCOMPARE(Configuration::current().apiHost(), u"127.0.0.1:9"_s);
        QFile copied(Configuration::userFile());
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), content);
        // In QFile::Permissions the lowest hex digit holds the bits for others and the next one
        // those for the group: ReadOther is 0x0004 and ReadGroup 0x0040. Masking with 0x0077
        // leaves just these, and none may be set.
        QCOMPARE(QFile::permissions(Configuration::userFile()) & 0x0077, QFile::Permissions());
        // The same for the folder that holds the file, reached through its absolute path.
        QCOMPARE(QFileInfo(QFileInfo(Configuration::userFile()).absolutePath()).permissions() & 0x0077,
                 QFile::Permissions());
        QString again;
        // The copy itself must load, which shows that the next start would get by without asking.
        QVERIFY(Configuration::current().loadUserFile(&again));
        QFile::remove(Configuration::userFile());
    }

    // The file is named by --config FILE, --config=FILE or KESTROVA_CONFIG.
    void unusableConfigurationStopsWithTheReason_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("named");
        // Empty content means that the file is not created at all; the other rows create one that
        // cannot be parsed. The second column tells how the path is handed over.
        QTest::newRow("missing file") << QByteArray() << u"--config"_s;
        QTest::newRow("not JSON") << QByteArray("api_host = 1") << u"--config"_s;
        QTest::newRow("not JSON, --config=") << QByteArray("api_host = 1") << u"--config="_s;
        QTest::newRow("not JSON, KESTROVA_CONFIG") << QByteArray("api_host = 1") << u"KESTROVA_CONFIG"_s;
    }

    void unusableConfigurationStopsWithTheReason()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config.json"_s);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QProcess app;
        QProcessEnvironment env = appEnvironment(dir.filePath(u"defaults.conf"_s));
        // If the application wrongly accepted the configuration it would quit by itself with
        // status 0 and fail the check of the exit code, rather than run on until the 20 seconds
        // are over.
        QStringList arguments{u"--quit-when-shown"_s};
        // For a path P the rows give: KESTROVA_CONFIG set to P and no option; the single argument
        // --config=P; or the two arguments --config and P. In the last two --quit-when-shown
        // follows.
        if (named == u"KESTROVA_CONFIG"_s)
            env.insert(named, path);
        else if (named == u"--config="_s)
            arguments.prepend(named + path);
        else
            arguments = QStringList{named, path} + arguments;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(KESTROVA_APP_EXE), arguments);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QVERIFY(app.exitCode() != 0);
        const QString err = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(err.contains(u"kestrova-admin-panel: конфигурация "_s + path + u": "_s), qPrintable(err));
    }

    void quitsByItselfOnceTheFirstScreenIsShown()
    {
        QTemporaryDir dir;
        QProcess app;
        app.setProcessEnvironment(appEnvironment(dir.filePath(u"defaults.conf"_s)));
        // The defaults file lies in a new temporary folder, so the program starts with nothing
        // stored. Status 0 means that it got as far as showing a screen and then left its event
        // loop normally.
        app.start(QStringLiteral(KESTROVA_APP_EXE), {u"--quit-when-shown"_s});
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

    void windowIsPhoneSizedAndResizable()
    {
        ScreenHarness app;
        QVERIFY(app.launch());
        kit::Window* window = app.window();
        QCOMPARE(window->size(), QSize(390, 844));
        // Smaller minimums and large maximums show that 390 by 844 is only the starting size and
        // not a fixed one.
        QVERIFY(window->minimumWidth() < 390 && window->minimumHeight() < 844);
        QVERIFY(window->maximumWidth() > 2000 && window->maximumHeight() > 2000);
        QCOMPARE(kit::Screen::mainWidth(), 390);
        window->resize(600, 900);
        // The screen width the layout code sees is that of the window, not of the monitor, and it
        // has to follow a resize at once.
        QCOMPARE(kit::Screen::mainWidth(), 600);
        QCOMPARE(app.navigation()->geometry(), QRect(0, 0, 600, 900));
        QVERIFY(app.topAs<AuthViewController>());
        QCOMPARE(app.navigation()->viewControllers().size(), 1);
    }

    void delegatesAnswerTheLaunch()
    {
        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunching());
        const auto configuration = delegate.configurationForConnectingSceneSession(u"role-x"_s);
        QCOMPARE(configuration.name, u"Default Configuration"_s);
        // The role is handed back as it was given; role-x is a made-up value, so a fixed answer
        // could not pass.
        QCOMPARE(configuration.role, u"role-x"_s);
    }

    void storyboardGivesEveryIdentifiersScreen_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("title");
        // Tells whether the identifier is expected to give the app's plain ViewController in place
        // of a screen class of its own. It is false in every row here.
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("guests") << u"GuestsViewController"_s << u"Гости"_s << false;
        QTest::newRow("guest") << u"GuestDetailViewController"_s << u"Гость"_s << false;
        QTest::newRow("rule") << u"CreateGuestRuleViewController"_s << u"Правило доступа"_s << false;
        QTest::newRow("profile") << u"VisitorEditorViewController"_s << u"Личные данные"_s << false;
        QTest::newRow("password") << u"ChangePasswordViewController"_s << u"Смена пароля"_s << false;
        QTest::newRow("reset") << u"ResetPasswordViewController"_s << u"Сброс пароля"_s << false;
    }

    void storyboardGivesEveryIdentifiersScreen()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, title);
        QFETCH(bool, placeholder);
        QVERIFY(kit::Storyboard::main().contains(identifier));
        // The storyboard hands the new screen to the caller, and with no parent to delete it the
        // unique_ptr does.
        std::unique_ptr<kit::ViewController> screen(kit::Storyboard::main().instantiateViewController(identifier));
        QVERIFY(screen);
        // ViewController without kit:: is the class of the app, not the base class of all screens,
        // so the cast fails for a screen that has its own class.
        QCOMPARE(dynamic_cast<ViewController*>(screen.get()) != nullptr, placeholder);
        QCOMPARE(screen->objectName(), identifier);
        // The title is read only after the view is loaded, because a screen may set it while
        // loading.
        screen->loadViewIfNeeded();
        QCOMPARE(screen->navigationItem()->title(), title);
    }

    void storyboardGivesTheJournalScreens()
    {
        const QList<std::pair<QString, QString>> screens{{u"VisitsViewController"_s, u"Журнал"_s},
                                                         {u"FiltersViewController"_s, u"Фильтры"_s},
                                                         {u"FilterDevicesViewController"_s, u"Барьеры"_s}};
        for (const auto& [identifier, title] : screens) {
            std::unique_ptr<kit::ViewController> screen(kit::Storyboard::main().instantiateViewController(identifier));
            QVERIFY(screen);
            // Compares the exact class name, so a subclass or a plain ViewController under the
            // right identifier fails. It works only while each identifier is spelled like its
            // class.
            QCOMPARE(screen->metaObject()->className(), identifier.toLatin1());
            QCOMPARE(screen->objectName(), identifier);
            QCOMPARE(screen->title(), title);
        }
    }

    void storyboardOpensOnTheSignInStack()
    {
        // Deleting the stack through this pointer is enough; the test does not delete the sign-in
        // screen it holds separately.
        std::unique_ptr<kit::ViewController> first(kit::Storyboard::main().instantiateInitialViewController());
        auto* stack = qobject_cast<kit::NavigationController*>(first.get());
        QVERIFY(stack);
        QCOMPARE(stack->viewControllers().size(), 1);
        QVERIFY(qobject_cast<AuthViewController*>(stack->viewControllers().first()));
        std::unique_ptr<kit::ViewController> main(
            kit::Storyboard::main().instantiateViewController(u"MainViewController"_s));
        QVERIFY(qobject_cast<MainViewController*>(main.get()));
    }

    void viewExtensionReadsAndWritesTheLayer()
    {
        DesignableView view;
        ViewExtension::setCornerRadius(&view, 12);
        ViewExtension::setBorderWidth(&view, 2.5);
        ViewExtension::setBorderColor(&view, QColor(Qt::red));
        ViewExtension::setShadowRadius(&view, 6);
        ViewExtension::setShadowOpacity(&view, 0.4f);
        ViewExtension::setShadowOffset(&view, QSizeF(1, 3));
        ViewExtension::setShadowColor(&view, QColor(Qt::blue));
        QCOMPARE(ViewExtension::cornerRadius(&view), 12.0);
        QCOMPARE(ViewExtension::borderWidth(&view), 2.5);
        QCOMPARE(ViewExtension::borderColor(&view), std::optional<QColor>(QColor(Qt::red)));
        QCOMPARE(ViewExtension::shadowRadius(&view), 6.0);
        QCOMPARE(ViewExtension::shadowOpacity(&view), 0.4f);
        QCOMPARE(ViewExtension::shadowOffset(&view), QSizeF(1, 3));
        QCOMPARE(ViewExtension::shadowColor(&view), std::optional<QColor>(QColor(Qt::blue)));

        // None written, none read back.
        ViewExtension::setBorderColor(&view, std::nullopt);
        ViewExtension::setShadowColor(&view, std::nullopt);
        QCOMPARE(ViewExtension::borderColor(&view), std::optional<QColor>());
        QCOMPARE(ViewExtension::shadowColor(&view), std::optional<QColor>());
        // A label whose border colour was never written reads the same as one that was cleared. It
        // is a child of the view and is deleted with it.
        QCOMPARE(ViewExtension::borderColor(new DesignableLabel(&view)), std::optional<QColor>());
    }

    void designableViewsShowTheirLayer_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("view") << 0;
        QTest::newRow("button") << 1;
        QTest::newRow("label") << 2;
    }

    void designableViewsShowTheirLayer()
    {
        QFETCH(int, kind);
        QWidget host;
        host.resize(200, 120);
        // The view is a child of the host on the stack, which deletes it at the end of the test.
        QWidget* view = kind == 0   ? static_cast<QWidget*>(new DesignableView(&host))
                        : kind == 1 ? static_cast<QWidget*>(new DesignableButton(&host))
                                    : static_cast<QWidget*>(new DesignableLabel(&host));
        view->setGeometry(20, 20, 160, 80);
        ViewExtension::setBorderWidth(view, 4);
        ViewExtension::setBorderColor(view, QColor(255, 0, 0));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage image = view->grab().toImage();
        // The border is 4 wide, so x = 1 lies inside it, and half the height keeps clear of the
        // corners. Measuring by the image and not the widget also holds on a scaled display: at a
        // ratio of 2 the image is 320 by 160 and the border covers x = 0 to 7.
        const QColor edge = image.pixelColor(1, image.height() / 2);
        QVERIFY2(edge.red() > 200 && edge.green() < 60 && edge.blue() < 60, qPrintable(edge.name()));
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        // The inside must not pass for the border's red. This catches a view that fills itself
        // with the border colour and would satisfy the check of the edge.
        QVERIFY(middle.red() < 200 || middle.green() > 60);
    }

    void tapAroundHidesTheKeyboardAndStillPressesTheButton()
    {
        auto* screen = new ViewController;
        auto* field = new kit::TextField(screen);
        field->setGeometry(20, 100, 300, 44);
        auto* button = new kit::Button(u"Сохранить"_s, screen);
        button->setGeometry(20, 200, 300, 44);
        int pressed = 0;
        connect(button, &QAbstractButton::clicked, screen, [&pressed] { ++pressed; });
        Hosted hosted(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&hosted.window));
        ScreenExtension::hideKeyboardWhenTappedAround(screen);

        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->isFirstResponder());
        // One click has to do two things: take the focus from the field and press the button
        // exactly once. A tap handler that swallowed the event would leave pressed at 0.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!field->isFirstResponder());
        QCOMPARE(pressed, 1);

        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->isFirstResponder());
        // The point is on the bare screen: the field covers y from 100 to 143 and the button from
        // 200 to 243, and both begin at x = 20.
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(10, 400));
        QVERIFY(!field->isFirstResponder());
        QCOMPARE(pressed, 1);
    }

    void messageBoxLooksAsItShouldAndGoesAfterTwoSeconds()
    {
        auto* screen = new ViewController;
        Hosted hosted(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&hosted.window));
        ScreenHelper::showToast(u"Готово"_s, screen);
        QVERIFY(!presentedBox(screen)); // posted, not shown at once
        QTRY_VERIFY(presentedBox(screen));
        // Started when the polling first sees the box, which may be a little after it appeared.
        // The measured time can thus fall short of two seconds, and the limit below is 1800
        // milliseconds.
        QElapsedTimer shown;
        shown.start();
        kit::AlertController* box = presentedBox(screen);
        QCOMPARE(box->title(), QString());
        QCOMPARE(box->message(), u"Готово"_s);
        QVERIFY(box->actions().isEmpty());
        // With no actions and no buttons there is nothing for the user to press, so the box can go
        // only by its own timer.
        QVERIFY(box->actionButtons().isEmpty());
        QCOMPARE(box->view()->backgroundColor(), kit::Colors::withAlpha(kit::Colors::lightGray(), 0.6));
        QCOMPARE(box->view()->layer()->cornerRadius(), 15.0);
        // No key closes it early.
        QTest::keyClick(box, Qt::Key_Escape);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(presentedBox(screen), box);
        QTRY_VERIFY_WITH_TIMEOUT(!presentedBox(screen), 20000);
        // Not before its two seconds are up; a busy machine may only make it later.
        QVERIFY2(shown.elapsed() >= 1800, qPrintable(QString::number(shown.elapsed())));
    }

    void secondMessageWhileOneIsShownIsDropped()
    {
        auto* screen = new ViewController;
        Hosted hosted(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&hosted.window));
        ScreenHelper::showToast(u"Первое"_s, screen, 0.5);
        // Both calls are made before the event loop runs, so both requests are waiting when the
        // first box appears. The second then finds the screen occupied and is dropped, not queued.
        ScreenHelper::showToast(u"Второе"_s, screen, 0.5);
        QTRY_VERIFY(presentedBox(screen));
        QCOMPARE(presentedBox(screen)->message(), u"Первое"_s);
        QCoreApplication::processEvents();
        QCOMPARE(presentedBox(screen)->message(), u"Первое"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!presentedBox(screen), 3000);
        QCoreApplication::processEvents();
        // If the second message had only been put off, it would come up now that the first is
        // gone.
        QVERIFY(!presentedBox(screen));
        // The box must be deleted and not merely hidden, or each message would leave one more
        // child on the screen.
        QCOMPARE(screen->findChildren<kit::AlertController*>().size(), 0);
    }

    void messageFromAnotherThreadIsShownOnTheMainThread()
    {
        auto* screen = new ViewController;
        Hosted hosted(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&hosted.window));
        std::thread worker([screen] { ScreenHelper::showToast(u"Из сети"_s, screen, 0.3); });
        // The worker has ended before the main thread handles events again, so the request must
        // outlive the thread that made it. Were showToast to wait for the main thread, this join
        // would never return.
        worker.join();
        QTRY_VERIFY(presentedBox(screen));
        QCOMPARE(presentedBox(screen)->message(), u"Из сети"_s);
        // Widgets may be used only on the GUI thread, which is the one running the tests, so the
        // box must have been created there and not in the worker.
        QCOMPARE(presentedBox(screen)->thread(), QThread::currentThread());
        QTRY_VERIFY_WITH_TIMEOUT(!presentedBox(screen), 3000);
    }

    void messageForAScreenThatIsGoneIsDropped()
    {
        auto* screen = new ViewController;
        // On the heap and not in a Hosted, so that the window, and the screen with it, can be
        // deleted between the posting of the message and its delivery.
        auto* window = new kit::Window;
        window->setRootViewController(screen);
        window->show();
        ScreenHelper::showToast(u"Поздно"_s, screen);
        delete window;
        QCoreApplication::processEvents(); // must not touch the deleted screen
        // Looks through all widgets of the application, since a box made for a deleted screen
        // could have another parent or none.
        for (QWidget* widget : QApplication::allWidgets())
            QVERIFY(!qobject_cast<kit::AlertController*>(widget));
    }
};

// Creates the QApplication the widgets need and runs the tests on its thread. The class is
// declared in a .cpp file, so the moc output for its Q_OBJECT is included below it.
QTEST_MAIN(TestAppShell)
#include "tst_AppShell.moc"
