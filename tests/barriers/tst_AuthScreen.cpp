// The sign-in screen as a user meets it: offscreen window, typed text, clicks, a local HTTPS service.
#include "ScreenHarness.h"

#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/MainViewController.h"
#include "exchange/Configuration.h"
#include "exchange/StorageAuthentication.h"
#include "kit/UserDefaults.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NotificationCenter.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The harness uses these names both to register answers and to look up the requests that came in,
// so the two have to match.
const QString authWay = u"authorization"_s;
const QString profileWay = u"profile"_s;

// What the stored defaults file holds right now (read as a new run would read it).
QString storedValue(const QString& key)
{
    // A new object for each call makes the value come from the file and not from what the running
    // app has in memory. The marker for a missing key keeps it apart from an empty value: several
    // tests expect the key to be there and blank.
    kit::UserDefaults fresh(kit::UserDefaults::standardPath());
    return fresh.string(key).value_or(u"<absent>"_s);
}

} // namespace

// Each test builds its own ScreenHarness, and with it its own server, window and answers. Stored
// state outlives a harness, so init resets it before each test and each data row.
class TestAuthScreen : public QObject {
    Q_OBJECT

private:
    // Gives nullptr when the launch fails and also when another screen is on top, as with a stored
    // session. QVERIFY cannot be used here because it returns without a value, so the callers
    // check the pointer.
    AuthViewController* signInScreen(ScreenHarness& app)
    {
        if (!app.launch())
            return nullptr;
        return app.topAs<AuthViewController>();
    }

    // Returns right after the click, before any answer has arrived, so callers wait with the QTRY
    // macros. An empty string types nothing, which lets the same helper drive the tests of empty
    // fields.
    void typeAndSignIn(AuthViewController* screen, const QString& login, const QString& password)
    {
        QTest::mouseClick(screen->txtLogin(), Qt::LeftButton);
        QTest::keyClicks(screen->txtLogin(), login);
        QTest::mouseClick(screen->txtPassword(), Qt::LeftButton);
        QTest::keyClicks(screen->txtPassword(), password);
        QTest::mouseClick(screen->btnAuth(), Qt::LeftButton);
    }

    // Real key presses through the window, to whatever has the focus.
    static void press(kit::Window* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to the native window and not to a widget, so Qt itself finds the receiver, and Tab
        // and Escape take the same path as for a user. The window has to be active first.
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }

    // Gives an empty name when nothing has the focus, so a gap in the Tab order shows up as a
    // failed comparison and not as a crash.
    static QString focused()
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }

private Q_SLOTS:
    void initTestCase() { prepareScreenTests(); }
    void init() { ScreenHarness::resetStoredState(); }

    void showsTheEmptyFormWithGreyPlaceholdersAndNoBar()
    {
        ScreenHarness app;
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        // The controller's flag and the bar's real visibility are checked apart, since one could
        // change without the other.
        QVERIFY(app.navigation()->isNavigationBarHidden());
        QVERIFY(!app.navigation()->navigationBar()->isVisible());
        QCOMPARE(screen->txtLogin()->text(), QString());
        QCOMPARE(screen->txtPassword()->text(), QString());
        QCOMPARE(screen->txtLogin()->placeholderText(), u"Логин"_s);
        QCOMPARE(screen->txtPassword()->placeholderText(), u"Пароль"_s);
        QCOMPARE(screen->txtLogin()->placeholderColor(), kit::Colors::lightGray());
        QCOMPARE(screen->txtPassword()->placeholderColor(), kit::Colors::lightGray());
        QCOMPARE(app.window()->size(), QSize(390, 844));
    }

    void passwordFieldHidesWhatIsTyped()
    {
        ScreenHarness app;
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        QTest::mouseClick(screen->txtPassword(), Qt::LeftButton);
        QTest::keyClicks(screen->txtPassword(), u"s3cret"_s);
        // The field keeps the real text for the request and hides it only on display, as one sign
        // for each character typed: six for "s3cret".
        QCOMPARE(screen->txtPassword()->text(), u"s3cret"_s);
        QVERIFY(screen->txtPassword()->isSecureTextEntry());
        QVERIFY(!screen->txtPassword()->displayText().contains(u"s3cret"_s));
        QCOMPARE(screen->txtPassword()->displayText().size(), 6);
        QTest::mouseClick(screen->txtLogin(), Qt::LeftButton);
        // The login is the counterpart, shown just as typed.
        QTest::keyClicks(screen->txtLogin(), u"anna"_s);
        QCOMPARE(screen->txtLogin()->displayText(), u"anna"_s);
    }

    void emptyFieldsAreRefusedWithoutSending_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // The login is checked first and its message ends the attempt, so a missing password is
        // not mentioned until the login is filled in.
        QTest::newRow("both empty: only the login is named") << QString() << QString() << u"Некорректный логин"_s;
        QTest::newRow("login empty") << QString() << u"secret"_s << u"Некорректный логин"_s;
        QTest::newRow("password empty") << u"anna@example.org"_s << QString() << u"Некорректный пароль"_s;
    }

    void emptyFieldsAreRefusedWithoutSending()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, message);
        ScreenHarness app;
        // A successful answer stands ready, so a form that was sent by mistake would also open the
        // next screen, which the check of the top screen catches.
        app.answer(authWay, QJsonObject{{u"user_uid"_s, u"never"_s}});
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        typeAndSignIn(screen, login, password);
        QTRY_COMPARE(app.toast(), message);
        QTRY_VERIFY(!screen->aView());
        // Looks at the requests of every kind, not only at sign-in: nothing at all may reach the
        // server.
        QVERIFY(app.server().requests().isEmpty());
        QCOMPARE(screen->txtLogin()->text(), login);
        QCOMPARE(screen->txtPassword()->text(), password);
        QCOMPARE(app.top(), screen);
        // The box goes away by itself after two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!app.toastShown(), 4000);
    }

    void failedSignInShowsItsMessageAndStoresNothing_data()
    {
        QTest::addColumn<int>("http");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("message");
        // The app checks signatures against this key. The other one below is a fresh key it knows
        // nothing of.
        const TestSigningKey& key = testSigningKey();
        TestSigningKey other;
        const QByteArray payload = R"({"user_uid":"uid-1","user_name":"Анна"})";
        // Refusals carry no payload.
        auto refusal = [](const QString& message, const QString& code) {
            // The error code is left out when there is none, so the first row tests an answer
            // without that field and not one with an empty code.
            QJsonObject o{{u"status"_s, false}, {u"message"_s, message}, {u"timestamp"_s, 1700000000}};
            if (!code.isEmpty())
                o.insert(u"error_code"_s, code);
            return QJsonDocument(o).toJson(QJsonDocument::Compact);
        };
        // Without an error code the server's own message is shown unchanged.
        QTest::newRow("refused with a message")
            << 200 << refusal(u"Неверный логин или пароль"_s, QString()) << false << u"Неверный логин или пароль"_s;
        // A known code decides the text: "visitor missing" must not appear, but the app's own
        // wording for the code.
        QTest::newRow("refused with a known error code") << 200 << refusal(u"visitor missing"_s, u"VISITOR_NOT_FOUND"_s)
                                                         << false << u"Пользователь(-и) не найдены"_s;
        // A code the app does not know also wins over the server's message "x", and the user is
        // told to check the app's version.
        QTest::newRow("refused with an unknown error code") << 200 << refusal(u"x"_s, u"SOMETHING_NEW"_s) << false
                                                            << u"Неизвестная ошибка, проверьте версию приложения"_s;
        // The body is read in spite of HTTP 500: the error code in it gives the text, not the
        // general sign-in failure.
        QTest::newRow("refused on HTTP 500 with an envelope")
            << 500 << refusal(QString(), u"TEMPORARY_UNAVAILABLE"_s) << false << u"Действие временное не доступно"_s;
        // The payload is one that would sign the user in; only the signature is wrong. It gets its
        // own message, apart from the general failure.
        QTest::newRow("payload signed by another key")
            << 200 << Envelope::signedBody(other, payload, 1) << false << u"Ответ от сервера ненадёжен"_s;
        // Here the signature is good but the content is null, which is refused. A signed empty
        // list is accepted, as signInWithoutAnObjectPayloadStillSignsIn shows.
        QTest::newRow("verified payload of the wrong shape")
            << 200 << Envelope::signedBody(key, QByteArray("null"), 1) << false << u"Ошибка авторизации"_s;
        QTest::newRow("body that is not JSON")
            << 200 << QByteArray("<html>busy</html>") << false << u"Ошибка авторизации"_s;
        QTest::newRow("empty body") << 502 << QByteArray() << false << u"Ошибка авторизации"_s;
        // The server closes the connection without an answer, and the user sees the same text as
        // for an unreadable one.
        QTest::newRow("connection dropped") << 200 << QByteArray() << true << u"Ошибка авторизации"_s;
    }

    void failedSignInShowsItsMessageAndStoresNothing()
    {
        QFETCH(int, http);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(QString, message);
        ScreenHarness app;
        // The handler runs later, while the QTRY macros turn the event loop, so it takes copies of
        // the row's values.
        app.on(authWay, [=](const TestHttpsServer::Request&) {
            TestHttpsServer::Response r;
            r.status = http;
            r.body = body;
            r.dropConnection = drop;
            return r;
        });
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        typeAndSignIn(screen, u"anna@example.org"_s, u"pw"_s);
        QTRY_COMPARE(app.toast(), message);
        QTRY_VERIFY(!screen->aView());
        QCOMPARE(app.requests(authWay).size(), 1); // sent once, also when the connection closes unanswered
        QCOMPARE(app.top(), screen);
        // Both places are checked: the session in memory and, on the next line, the file a new run
        // would read.
        QCOMPARE(StorageAuthentication::shared().authentication()->userUID(), QString());
        QCOMPARE(storedValue(StorageAuthentication::userUIDKey), QString());
        // What was typed stays in the form, so the user can correct it and try again. The fields
        // are emptied only when the screen appears anew.
        QCOMPARE(screen->txtLogin()->text(), u"anna@example.org"_s);
        QCOMPARE(screen->txtPassword()->text(), u"pw"_s);
    }

    void unreachableServiceShowsTheSignInFailure()
    {
        ScreenHarness app;
        // A loopback port that nobody listens on.
        QTcpServer probe;
        // Port 0 lets the system pick a free port. Closing the probe leaves a number that was free
        // a moment ago, so the connection is refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        // Set before the launch, so the sign-in goes to the dead port and not to the harness's
        // server.
        Configuration::current().setApiHost(u"127.0.0.1:%1"_s.arg(port));
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        typeAndSignIn(screen, u"anna@example.org"_s, u"pw"_s);
        // A refused connection fails at once (it is not tried again), so the overlay may be gone before
        // a check could see it; that it is posted and removed is the exchange path's own test.
        QTRY_COMPARE_WITH_TIMEOUT(app.toast(), u"Ошибка авторизации"_s, 15000);
        QTRY_VERIFY(!screen->aView());
        QCOMPARE(app.top(), screen);
    }

    void signInStoresTheSessionBeforeTheBarrierScreenLoads()
    {
        ScreenHarness app;
        app.on(authWay, [](const TestHttpsServer::Request&) {
            TestHttpsServer::Response r = ScreenHarness::envelope(QJsonObject{
                {u"api_key"_s, u"k"_s}, {u"user_name"_s, u"Мария Петрова"_s}, {u"user_uid"_s, u"uid-42"_s}});
            r.delayMs = 300; // long enough to see the overlay
            return r;
        });
        // The barrier screen asks for the profile as soon as it opens, so its answer has to be
        // registered before the sign-in.
        app.answer(profileWay, profilePayload({}));
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        typeAndSignIn(screen, u" "_s, u"p@ss word"_s);
        QTRY_VERIFY(screen->aView());
        QTRY_VERIFY(app.topAs<MainViewController>());
        // Checked without waiting: the overlay must already be gone by the time the barrier screen
        // is on top.
        QVERIFY(!screen->aView());

        // What was sent: login and password as typed (a login of one space passes), no session yet.
        const QJsonObject body = app.lastBody(authWay);
        // The whole object is compared, so an extra parameter would fail the test as well as a
        // wrong one.
        QCOMPARE(body.value(u"params"_s).toObject(),
                 (QJsonObject{{u"email"_s, u" "_s}, {u"password"_s, u"p@ss word"_s}}));
        QVERIFY(!body.contains(u"user_uid"_s));

        // The session was stored, and the barrier screen's first request already carries it.
        QCOMPARE(storedValue(StorageAuthentication::userUIDKey), u"uid-42"_s);
        QCOMPARE(storedValue(StorageAuthentication::userNameKey), u"Мария Петрова"_s);
        // This request shows the order of the steps: it can carry "uid-42" only if the session was
        // set before the barrier screen sent it.
        QTRY_COMPARE(app.requests(profileWay).size(), 1);
        QCOMPARE(app.lastBody(profileWay).value(u"user_uid"_s).toString(), u"uid-42"_s);

        auto* main = app.topAs<MainViewController>();
        QCOMPARE(main->title(), u"Мария Петрова"_s);
        QCOMPARE(app.navigation()->navigationBar()->title(), u"Мария Петрова"_s);
        QVERIFY(!app.navigation()->isNavigationBarHidden());
        // The sign-in screen lies underneath, but the bar must not offer a way back to it.
        QVERIFY(!app.navigation()->navigationBar()->isBackButtonShown());
    }

    void signInWithoutAnObjectPayloadStillSignsIn_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Success without a payload has nothing to verify, so it is accepted unsigned. The list in
        // the next row is signed, but has no fields to take a name or an identifier from.
        QTest::newRow("no payload") << QByteArray(R"({"status":true,"message":"","timestamp":1700000000})");
        QTest::newRow("payload is a list") << Envelope::signedBody(testSigningKey(), QByteArray("[]"), 1700000000);
    }

    void signInWithoutAnObjectPayloadStillSignsIn()
    {
        QFETCH(QByteArray, body);
        ScreenHarness app;
        app.on(authWay, [body](const TestHttpsServer::Request&) {
            return TestHttpsServer::Response{200, body, {}, 0, false};
        });
        app.answer(profileWay, profilePayload({}));
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        typeAndSignIn(screen, u"anna@example.org"_s, u"pw"_s);
        QTRY_VERIFY(app.topAs<MainViewController>());
        // The user gets in with a session that has no name, so the title is blank and, below, both
        // stored values are blank too.
        QCOMPARE(app.top()->title(), QString());
        QCOMPARE(storedValue(StorageAuthentication::userUIDKey), QString());
        QCOMPARE(storedValue(StorageAuthentication::userNameKey), QString());
        QVERIFY(!app.toastShown());
    }

    void storedSessionOpensTheBarrierScreenWithoutInput()
    {
        // Stored before the harness launches the app, since the choice of the first screen depends
        // on it.
        ScreenHarness::storeSession(u"Иван"_s, u"uid-7"_s);
        ScreenHarness app;
        app.answer(profileWay, profilePayload({}));
        QVERIFY(app.launch());
        QTRY_VERIFY(app.topAs<MainViewController>());
        // The sign-in screen is still the root, with the barrier screen pushed on top of it, so
        // there is a screen to return to after a sign-out.
        QCOMPARE(app.navigation()->viewControllers().size(), 2);
        QVERIFY(qobject_cast<AuthViewController*>(app.navigation()->viewControllers().first()));
        QCOMPARE(app.top()->title(), u"Иван"_s);
        QVERIFY(!app.navigation()->navigationBar()->isBackButtonShown());
        // The stored session is taken as it is; no new sign-in is sent to confirm it.
        QVERIFY(app.requests(authWay).isEmpty());
    }

    void keyboardMovesTheViewOnlyWhenItCoversTheField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("keyboardHeight");
        QTest::addColumn<int>("expectedTop");
        // In the window of 844 a keyboard of 600 begins at 844 - 600 = 244, above the bottom of
        // the field. The view then moves up by the full 600, not just by the part that is covered.
        QTest::newRow("tall keyboard over the password") << u"txtPassword"_s << 600 << -600;
        QTest::newRow("tall keyboard over the login") << u"txtLogin"_s << 600 << -600;
        // A keyboard of 120 begins at 844 - 120 = 724, below the password field, so the view stays
        // where it is.
        QTest::newRow("short keyboard below the password") << u"txtPassword"_s << 120 << 0;
        // Without a field being edited there is nothing to keep in sight, so even the tall
        // keyboard moves nothing.
        QTest::newRow("no field being edited") << QString() << 600 << 0;
    }

    void keyboardMovesTheViewOnlyWhenItCoversTheField()
    {
        QFETCH(QString, field);
        QFETCH(int, keyboardHeight);
        QFETCH(int, expectedTop);
        ScreenHarness app;
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        if (!field.isEmpty()) {
            // The rows name the field as text because they are built before any screen exists; the
            // widget is found here by its object name.
            auto* target = screen->findChild<kit::TextField*>(field);
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton);
            // The click must make the field the active one before the keyboard notice is posted,
            // or the row would test the case without a field.
            QCOMPARE(screen->activeTextField(), target);
        }
        const int h = app.window()->height();
        kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
        // Posting to the centre stands in for a real on-screen keyboard. The frame covers the full
        // width and ends at the window's bottom edge. Observers are called during post, so the
        // position can be compared at once.
        center.post(kit::Notification{kit::NotificationCenter::keyboardWillShowNotification(),
                                      QRect(0, h - keyboardHeight, app.window()->width(), keyboardHeight),
                                      {}});
        QCOMPARE(screen->y(), expectedTop);
        // Hiding brings the view back to 0, and leaves it there in the rows where it never moved.
        center.post(kit::Notification{kit::NotificationCenter::keyboardWillHideNotification(), {}, {}});
        QCOMPARE(screen->y(), 0);
    }

    void tapOnTheBackgroundAndReturnKeyEndEditing()
    {
        ScreenHarness app;
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        QTest::mouseClick(screen->txtLogin(), Qt::LeftButton);
        QVERIFY(screen->txtLogin()->isFirstResponder());
        // A point close to the corner hits the bare background, not one of the controls.
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(!screen->txtLogin()->isFirstResponder());
        QCOMPARE(screen->activeTextField(), nullptr);

        QTest::mouseClick(screen->txtPassword(), Qt::LeftButton);
        QTest::keyClicks(screen->txtPassword(), u"pw"_s);
        QVERIFY(screen->txtPassword()->isFirstResponder());
        // Return ends the editing in the password field but does not send the form: the text stays
        // and the server sees no request.
        QTest::keyClick(screen->txtPassword(), Qt::Key_Return);
        QVERIFY(!screen->txtPassword()->isFirstResponder());
        QCOMPARE(screen->activeTextField(), nullptr);
        QCOMPARE(screen->txtPassword()->text(), u"pw"_s);
        QVERIFY(app.server().requests().isEmpty());
    }

    void signsInWithTheKeyboardAlone()
    {
        ScreenHarness app;
        app.answer(authWay, QJsonObject{{u"user_name"_s, u"Мария"_s}, {u"user_uid"_s, u"uid-7"_s}});
        app.answer(profileWay, profilePayload({}));
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        // Qt gives the keyboard focus only to an active window, so without this step the Tab
        // presses would have no focus to move.
        QApplication::setActiveWindow(app.window());
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        // Every stop is a control on screen, in reading order, and the sign-in button is one.
        QStringList stops;
        // There are four stops; the fifth press shows that the order wraps round to the login. It
        // also leaves the focus there, where the typing below begins.
        for (int i = 0; i < 5; ++i) {
            press(app.window(), Qt::Key_Tab);
            stops.append(focused());
        }
        QCOMPARE(stops,
                 QStringList({u"txtLogin"_s, u"txtPassword"_s, u"btnAuth"_s, u"btnResetPassword"_s, u"txtLogin"_s}));
        QVERIFY(screen->txtLogin()->isFirstResponder());

        // The text goes to whatever has the focus, not to a named field. If Tab led elsewhere, the
        // login and password in the request would come out wrong.
        QTest::keyClicks(QApplication::focusWidget(), u"maria@example.ru"_s);
        press(app.window(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), u"secret"_s);
        press(app.window(), Qt::Key_Tab);
        QCOMPARE(focused(), u"btnAuth"_s);
        // On the button Return presses it; in a text field the same key only ends editing, as the
        // next test checks.
        press(app.window(), Qt::Key_Return);
        QTRY_VERIFY(app.topAs<MainViewController>());
        QCOMPARE(app.lastBody(authWay).value(u"params"_s).toObject(),
                 (QJsonObject{{u"email"_s, u"maria@example.ru"_s}, {u"password"_s, u"secret"_s}}));
    }

    void returnInAFieldStillEndsEditingWithoutSigningIn()
    {
        ScreenHarness app;
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        QApplication::setActiveWindow(app.window());
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        // Nothing has the focus at first, so the first Tab reaches the login and the second the
        // password.
        press(app.window(), Qt::Key_Tab);
        press(app.window(), Qt::Key_Tab);
        QVERIFY(screen->txtPassword()->isFirstResponder());
        QTest::keyClicks(QApplication::focusWidget(), u"pw"_s);
        press(app.window(), Qt::Key_Return);
        QVERIFY(!screen->txtPassword()->isFirstResponder());
        QCOMPARE(screen->txtPassword()->text(), u"pw"_s);
        QVERIFY(app.server().requests().isEmpty());
    }

    void resetPasswordScreenIsReachedAndLeftWithTheKeyboard()
    {
        ScreenHarness app;
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        QApplication::setActiveWindow(app.window());
        QVERIFY(QTest::qWaitForWindowActive(app.window()));
        // Looks at the focus before each press and stops on the link. Four presses are enough from
        // a form without focus: login, password, sign-in button, link.
        for (int i = 0; i < 4 && focused() != u"btnResetPassword"_s; ++i)
            press(app.window(), Qt::Key_Tab);
        QCOMPARE(focused(), u"btnResetPassword"_s);
        press(app.window(), Qt::Key_Space);
        QTRY_COMPARE(app.top()->objectName(), u"ResetPasswordViewController"_s);
        // Escape works as the back button does and uncovers the same sign-in screen object, not a
        // new one.
        press(app.window(), Qt::Key_Escape);
        QTRY_COMPARE(app.top(), screen);
        // The root: Escape goes nowhere.
        press(app.window(), Qt::Key_Escape);
        QCOMPARE(app.top(), screen);
    }

    void resetPasswordLinkOpensItsScreenWithTheBar()
    {
        ScreenHarness app;
        AuthViewController* screen = signInScreen(app);
        QVERIFY(screen);
        // Typed so that there is something to lose: the last check would prove nothing with a
        // field that was empty all along.
        QTest::keyClicks(screen->txtLogin(), u"anna"_s);
        QTest::mouseClick(screen->btnResetPassword(), Qt::LeftButton);
        QTRY_COMPARE(app.top()->objectName(), u"ResetPasswordViewController"_s);
        // The bar is hidden on the sign-in screen and has to come up with the pushed one, because
        // its back button is how the mouse leaves that screen.
        QVERIFY(!app.navigation()->isNavigationBarHidden());
        QVERIFY(app.navigation()->navigationBar()->isBackButtonShown());
        QTest::mouseClick(app.navigation()->navigationBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(app.top(), screen);
        // Going back must hide the bar again, not leave it over the sign-in form.
        QVERIFY(app.navigation()->isNavigationBarHidden());
        QCOMPARE(screen->txtLogin()->text(), QString()); // emptied each time it appears
    }
};

// These tests need widgets, so they run with a full application object, unlike the start-up test,
// which only launches another process.
QTEST_MAIN(TestAuthScreen)
#include "tst_AuthScreen.moc"
