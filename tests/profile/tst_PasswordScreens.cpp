// The change-password and reset-password screens as a user meets them: opened from the barrier
// screen's menu and from the sign-in screen, typed into, sent to a local HTTPS service.
#include "EditorFixture.h"

#include "barriers/ui/AuthViewController.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "profile/ui/ChangePasswordViewController.h"
#include "profile/ui/ResetPasswordViewController.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using EditorFixture::type;

namespace {

// Used both to register the server's handler and to look up what arrived there, so the two cannot
// drift apart.
const QString resetWay = u"resetPassword"_s;

// The profile way serves both the loading and the saving of a profile, so the method is needed to
// tell them apart. A body that is not a JSON object still counts, as an empty object, so the size
// of the list is the number of matching requests.
QList<QJsonObject> bodies(const ScreenHarness& app, const QString& way, const QByteArray& method)
{
    QList<QJsonObject> found;
    for (const TestHttpsServer::Request& r : app.requests(way))
        if (r.method == method)
            found.append(QJsonDocument::fromJson(r.body).object());
    return found;
}

// The click moves the focus first, as a user would, so the text goes to this field and the one
// before it stops being edited. An empty text still visits the field but leaves it as it was.
void fill(kit::TextField* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    type(field, text);
}

} // namespace

class TestPasswordScreens : public QObject {
    Q_OBJECT

private:
    // Signed in with a loaded profile; "Смена пароля" chosen in the menu. `save` answers the PATCH.
    ChangePasswordViewController* openChange(ScreenHarness& app, ScreenHarness::Handler save)
    {
        // The session is stored before the launch, so the application starts signed in and goes to
        // the main screen rather than to sign-in.
        ScreenHarness::storeSession(u"Мария"_s, u"uid-1"_s);
        const QJsonObject profile = profilePayload({});
        // One handler answers the profile way for the whole test: a PATCH goes to save, everything
        // else gets the loaded profile. Both are captured by value because requests arrive after
        // openChange has returned.
        app.on(EditorFixture::profileWay, [profile, save](const TestHttpsServer::Request& r) {
            if (r.method == "PATCH")
                return save(r);
            return ScreenHarness::envelope(profile);
        });
        // Each failed step returns null instead of asserting, since an assertion macro would only
        // leave this helper. The callers check the pointer with QVERIFY before using it.
        if (!app.launch())
            return nullptr;
        // Waiting for the screen alone is not enough. The PATCH also carries the name, phone and
        // e-mail of the loaded profile, so the menu is used only once the e-mail has arrived.
        if (!QTest::qWaitFor([&] {
                return app.topAs<MainViewController>() && !StorageVisitor::shared().visitor()->email().isEmpty();
            }))
            return nullptr;
        // The row is picked by position, not by title, so reordering the menu means changing this
        // number.
        if (!chooseMenuRow(app.topAs<MainViewController>(), 4))
            return nullptr;
        if (!QTest::qWaitFor([&] { return app.topAs<ChangePasswordViewController>(); }))
            return nullptr;
        return app.topAs<ChangePasswordViewController>();
    }

    // Signed out; "Забыли пароль?" clicked on the sign-in screen.
    ResetPasswordViewController* openReset(ScreenHarness& app, const TestHttpsServer::Response& response)
    {
        // The handler keeps its own copy of the response and gives it to every reset request.
        app.on(resetWay, [response](const TestHttpsServer::Request&) { return response; });
        // The sign-in screen is expected as soon as the launch returns, with no waiting. That
        // holds because init() has cleared the stored session.
        if (!app.launch() || !app.topAs<AuthViewController>())
            return nullptr;
        QTest::mouseClick(app.topAs<AuthViewController>()->btnResetPassword(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return app.topAs<ResetPasswordViewController>(); }))
            return nullptr;
        return app.topAs<ResetPasswordViewController>();
    }

    // Static, so that its address can be passed directly as a handler.
    static TestHttpsServer::Response accepted(const TestHttpsServer::Request&)
    {
        TestHttpsServer::Response r = ScreenHarness::envelope(
            QJsonObject{{u"name"_s, u"Мария"_s}, {u"phone"_s, u"79990001122"_s}, {u"email"_s, u"maria@example.org"_s}});
        // The delay keeps the request under way long enough for a test to see aView() appear
        // before it goes again.
        r.delayMs = 200;
        return r;
    }

private Q_SLOTS:
    void initTestCase() { prepareScreenTests(); }
    // Runs before every test and every data row. The stored state and the shared visitor outlive a
    // ScreenHarness, so without this a row could start signed in with the previous row's profile.
    void init()
    {
        ScreenHarness::resetStoredState();
        StorageVisitor::shared().setVisitor(nullptr);
    }

    // The checks run in a fixed order: current password, new password, repetition, length,
    // equality. Only the first failure is reported, and each row is built so that a known one
    // comes first.
    void changeChecksInOrderAndSendsNothing_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::newRow("all empty") << QString() << QString() << QString() << u"Заполните текущий пароль"_s;
        QTest::newRow("only the current") << u"old-pw"_s << QString() << QString() << u"Заполните новый пароль"_s;
        QTest::newRow("current and new") << u"old-pw"_s << u"secret1"_s << QString() << u"Повторите новый пароль"_s;
        QTest::newRow("five characters repeated exactly")
            << u"old-pw"_s << u"abcde"_s << u"abcde"_s << u"Пароль должен состоять не менее, чем из 6 символов"_s;
        // Five emoji take ten UTF-16 units, so a check on QString's size would let them pass the
        // minimum of six. The count must be of characters as the user sees them.
        QTest::newRow("five user-perceived characters in more units")
            << u"old-pw"_s << u"😀😀😀😀😀"_s << u"😀😀😀😀😀"_s << u"Пароль должен состоять не менее, чем из 6 символов"_s;
        // The passwords differ only in the case of the last letter, so the comparison has to be
        // case-sensitive.
        QTest::newRow("six, repetition differs in one")
            << u"old-pw"_s << u"abcdef"_s << u"abcdeF"_s << u"Пароли не совпадают"_s;
        QTest::newRow("no current, the rest fine")
            << QString() << u"abcdef"_s << u"abcdef"_s << u"Заполните текущий пароль"_s;
    }

    void changeChecksInOrderAndSendsNothing()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        ScreenHarness app;
        // The server would accept a change, so the missing PATCH below can only come from the
        // screen's own checks.
        ChangePasswordViewController* screen = openChange(app, &TestPasswordScreens::accepted);
        QVERIFY(screen);
        fill(screen->txtPassword(), current);
        fill(screen->txtPasswordNew(), fresh);
        fill(screen->txtPasswordRepeat(), repeat);
        QTest::mouseClick(screen->btnChangePassword(), Qt::LeftButton);
        QTRY_COMPARE(app.toast(), message);
        QTRY_VERIFY(!screen->aView());
        // Loading the profile has already sent a request to this way, so only PATCH requests are
        // counted.
        QVERIFY(bodies(app, EditorFixture::profileWay, "PATCH").isEmpty());
        // A failed check leaves all three entries in place, so the user corrects one and tries
        // again.
        QCOMPARE(screen->txtPassword()->text(), current);
        QCOMPARE(screen->txtPasswordNew()->text(), fresh);
        QCOMPARE(screen->txtPasswordRepeat()->text(), repeat);
    }

    // Spaces count as characters and are not trimmed: six of them pass the length check and are
    // sent as they are.
    void changeOfSixSpacesIsSentAndEmptiesTheFields()
    {
        ScreenHarness app;
        ChangePasswordViewController* screen = openChange(app, &TestPasswordScreens::accepted);
        QVERIFY(screen);
        for (kit::TextField* field : {screen->txtPassword(), screen->txtPasswordNew(), screen->txtPasswordRepeat()}) {
            QVERIFY(field->isSecureTextEntry());
            QCOMPARE(field->placeholderColor(), kit::Colors::lightGray());
        }
        fill(screen->txtPassword(), u"old pw"_s);
        // What the field shows must not contain the typed text, while text() still returns it for
        // sending.
        QVERIFY(!screen->txtPassword()->displayText().contains(u"old"_s));
        fill(screen->txtPasswordNew(), u"      "_s);
        fill(screen->txtPasswordRepeat(), u"      "_s);
        // Return leaves the field and sends nothing; Enter on the focused button sends.
        QTest::keyClick(screen->txtPasswordRepeat(), Qt::Key_Return);
        // Checked before the button is used, so the single PATCH counted later can only come from
        // Enter on the button.
        QVERIFY(!screen->txtPasswordRepeat()->isFirstResponder());
        QVERIFY(bodies(app, EditorFixture::profileWay, "PATCH").isEmpty());
        screen->btnChangePassword()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen->btnChangePassword(), Qt::Key_Enter);
        // The appearance is awaited before the disappearance. Waiting only for aView() to be gone
        // would succeed at once, before the request had started, and the fields would be read too
        // early.
        QTRY_VERIFY(screen->aView());
        QTRY_VERIFY(!screen->aView());
        QCOMPARE(screen->txtPassword()->text(), QString());
        QCOMPARE(screen->txtPasswordNew()->text(), QString());
        QCOMPARE(screen->txtPasswordRepeat()->text(), QString());
        // A successful change is silent; the emptied fields are the only sign of it.
        QVERIFY(!app.toastShown());
        const QList<QJsonObject> sent = bodies(app, EditorFixture::profileWay, "PATCH");
        QCOMPARE(sent.size(), 1);
        // The new password travels as password and the old one as password_current. Comparing the
        // whole object also catches an extra or missing key, and "old pw" must keep its space.
        QCOMPARE(sent.first().value(u"params"_s).toObject(), (QJsonObject{{u"name"_s, u"Мария"_s},
                                                                          {u"phone"_s, u"79990001122"_s},
                                                                          {u"email"_s, u"maria@example.org"_s},
                                                                          {u"password"_s, u"      "_s},
                                                                          {u"password_repeat"_s, u"      "_s},
                                                                          {u"password_current"_s, u"old pw"_s}}));
        // No password reached the stored profile.
        QCOMPARE(StorageVisitor::shared().visitor()->password(), QString());
        QCOMPARE(StorageVisitor::shared().visitor()->passwordNew(), QString());
    }

    // A refusal shows the server's own message. A reply that cannot be read as an answer, such as
    // an HTML page with status 502, shows the screen's general error text instead.
    void changeNotAcceptedKeepsTheFields_data()
    {
        QTest::addColumn<TestHttpsServer::Response>("response");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << ScreenHarness::bare(false, u"Неверный текущий пароль"_s)
                                 << u"Неверный текущий пароль"_s;
        QTest::newRow("not an answer") << ScreenHarness::raw(502, "<html/>") << u"Ошибка восстановления пароля"_s;
    }

    void changeNotAcceptedKeepsTheFields()
    {
        QFETCH(TestHttpsServer::Response, response);
        QFETCH(QString, message);
        ScreenHarness app;
        ChangePasswordViewController* screen =
            openChange(app, [response](const TestHttpsServer::Request&) { return response; });
        QVERIFY(screen);
        fill(screen->txtPassword(), u"old-pw"_s);
        fill(screen->txtPasswordNew(), u"secret1"_s);
        fill(screen->txtPasswordRepeat(), u"secret1"_s);
        QTest::mouseClick(screen->btnChangePassword(), Qt::LeftButton);
        QTRY_COMPARE(app.toast(), message);
        QTRY_VERIFY(!screen->aView());
        // Only a successful change empties the fields; after a failure the entries stay for
        // another try.
        QCOMPARE(screen->txtPassword()->text(), u"old-pw"_s);
        QCOMPARE(screen->txtPasswordNew()->text(), u"secret1"_s);
        QCOMPARE(screen->txtPasswordRepeat()->text(), u"secret1"_s);
    }

    void resetWithAnEmptyLoginSendsNothing()
    {
        ScreenHarness app;
        // The response is only a placeholder, since the test requires that no request arrives.
        ResetPasswordViewController* screen = openReset(app, ScreenHarness::envelope(QJsonValue()));
        QVERIFY(screen);
        QVERIFY(!app.navigation()->isNavigationBarHidden());
        QCOMPARE(screen->txtLogin()->placeholderText(), u"Логин"_s);
        QCOMPARE(screen->txtLogin()->placeholderColor(), kit::Colors::lightGray());
        QTest::mouseClick(screen->btnResetPassword(), Qt::LeftButton);
        QTRY_COMPARE(app.toast(), u"Введите логин"_s);
        QTRY_VERIFY(!screen->aView());
        // The handler is registered and the button was clicked, so an empty list means the screen
        // stopped the request itself.
        QVERIFY(app.requests(resetWay).isEmpty());
        QCOMPARE(app.top(), screen);
    }

    // Success, refusal and a broken connection all end the same way: a message is shown and the
    // login is emptied. The change-password screen differs, keeping its fields after a failure.
    void resetEmptiesTheLoginAfterAnyAnswer_data()
    {
        QTest::addColumn<TestHttpsServer::Response>("response");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted")
            << ScreenHarness::bare(true)
            << u"Поздравляем! Пароль успешно сброшен. На вашу электронную почту отправлен новый пароль"_s;
        QTest::newRow("refused") << ScreenHarness::bare(false, u"Пользователь не найден"_s)
                                 << u"Пользователь не найден"_s;
        QTest::newRow("connection dropped") << ScreenHarness::dropped() << u"Ошибка восстановления пароля"_s;
    }

    void resetEmptiesTheLoginAfterAnyAnswer()
    {
        QFETCH(TestHttpsServer::Response, response);
        QFETCH(QString, message);
        ScreenHarness app;
        ResetPasswordViewController* screen = openReset(app, response);
        QVERIFY(screen);
        // The leading space is deliberate: the body compared below must still contain it, so the
        // login is sent untrimmed.
        fill(screen->txtLogin(), u" anna@example.org"_s);
        QTest::mouseClick(screen->btnResetPassword(), Qt::LeftButton);
        QTRY_COMPARE(app.toast(), message);
        QTRY_VERIFY(!screen->aView());
        QCOMPARE(screen->txtLogin()->text(), QString());
        QCOMPARE(app.top(), screen);
        const QJsonObject body = QJsonDocument::fromJson(app.requests(resetWay).first().body).object();
        // The whole body is compared, so it also shows that no user_uid is sent while nobody is
        // signed in.
        QCOMPARE(body, (QJsonObject{{u"params"_s, QJsonObject{{u"email"_s, u" anna@example.org"_s}}}}));
    }

    void resetScreenMovesUpWhileTheLoginIsEdited()
    {
        ScreenHarness app;
        ResetPasswordViewController* screen = openReset(app, ScreenHarness::bare(true));
        QVERIFY(screen);
        // The resting position is read before the first click, because both later checks are
        // relative to it.
        const int top = screen->y();
        QTest::mouseClick(screen->txtLogin(), Qt::LeftButton);
        // Compared at once, without polling, so the move must be complete when the click returns.
        QCOMPARE(screen->y(), top - 250);
        // A point near the lower left corner lies on the screen but outside the field, so the
        // click ends the editing without starting another.
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(10, screen->height() - 10));
        QVERIFY(!screen->txtLogin()->isFirstResponder());
        QCOMPARE(screen->y(), top);
        // Escape goes back to the sign-in screen.
        QTest::mouseClick(screen->txtLogin(), Qt::LeftButton);
        QTest::keyClick(screen->txtLogin(), Qt::Key_Escape);
        QTRY_VERIFY(app.topAs<AuthViewController>());
    }
};

QTEST_MAIN(TestPasswordScreens)
#include "tst_PasswordScreens.moc"
