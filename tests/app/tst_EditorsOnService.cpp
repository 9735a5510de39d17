// The editors against the seeded stand-in service. Return in the text fields of every screen with
// fields and a save button takes the field and moves on to the next one, and from the last one to
// the screen's save button, so that the next Enter saves instead of leaving the screen. A car number
// the profile already has is refused, and the user is told why.
#include "GuestTesting.h"
#include "ScreenHarness.h"
#include "StandInService.h"

#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/MainViewController.h"
#include "exchange/Configuration.h"
#include "guests/ui/CreateGuestRuleViewController.h"
#include "guests/ui/GuestDetailViewController.h"
#include "guests/ui/GuestsViewController.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "profile/CarNumber.h"
#include "profile/StorageVisitor.h"
#include "profile/ui/CarNumberViewCell.h"
#include "profile/ui/CarNumbersViewController.h"
#include "profile/ui/ChangePasswordViewController.h"
#include "profile/ui/ResetPasswordViewController.h"
#include "profile/ui/VisitorEditorViewController.h"

#include <QAccessible>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A null widget, or one without an accessible interface, gives an empty string. A comparison with
// an expected field name therefore fails cleanly when nothing has the focus.
QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* node = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return node ? node->text(QAccessible::Name) : QString();
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

// Types key by key, as a keyboard would (any script).
void type(QWidget* widget, const QString& text)
{
    // The key code is Qt::Key_unknown and the character travels as the event's text, so Cyrillic
    // needs no key mapping. The events go straight to the widget, whatever has the focus.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Used in failure messages, so it must cope with a null focus widget: that case reads "nothing"
// instead of being dereferenced.
QString describe(QWidget* widget)
{
    if (!widget)
        return u"nothing"_s;
    return QString::fromLatin1(widget->metaObject()->className()) + u'/' + widget->objectName() + u" \""_s +
           accessibleName(widget) + u'"';
}

// The app on the service, signed out, at the sign-in screen.
struct Walk {
    // Only a reference: the service has to outlive the walk. The test class shares one running
    // service among its tests, while each Walk has its own app.
    StandInService& service;
    ScreenHarness app;

    explicit Walk(StandInService& s) : service(s) {}

    kit::Window* window() const { return app.window(); }
    // The key goes to the window, not to a chosen widget, so Qt delivers it to whatever holds the
    // focus. That makes a second Return a real check of where the first one left the user.
    void press(Qt::Key key) { QTest::keyClick(window()->windowHandle(), key); }

    // Must succeed before any other step. The stored state is cleared before the start because a
    // session left by an earlier walk could take the app past the sign-in screen, and the final
    // check accepts nothing else on top.
    bool launch()
    {
        ScreenHarness::resetStoredState();
        QString error;
        // The harness points the configuration at its own server; these screens talk to the service.
        if (!Configuration::current().loadFile(service.configPath(), &error) || !app.launch())
            return false;
        // QApplication::focusWidget() reports a widget only while a window of the application is
        // active, so the focus checks depend on this activation.
        QApplication::setActiveWindow(window());
        return QTest::qWaitForWindowActive(window()) && app.topAs<AuthViewController>();
    }

    // Polls for up to 15 seconds and returns false on timeout. The top screen is asked for again
    // on each poll, so a screen change during the wait is followed. It proves only that nothing is
    // moving or covered now, not that data has arrived.
    bool settled()
    {
        return QTest::qWaitFor(
            [this] {
                if (app.navigation()->isTransitioning())
                    return false;
                // findChildren also returns hidden overlays, so the visibility test decides
                // whether one still counts as loading.
                for (QWidget* overlay : app.top()->findChildren<QWidget*>(u"loadingOverlay"_s))
                    if (overlay->isVisible())
                        return false;
                return true;
            },
            15000);
    }

    // Works only from the sign-in screen and returns false elsewhere. The fields are filled
    // directly, since typing is not what is tested here. Success means that the main screen is on
    // top, aView() is null and the devices have loaded, because the menu is used next.
    bool signIn()
    {
        auto* auth = app.topAs<AuthViewController>();
        if (!auth)
            return false;
        auth->txtLogin()->setText(service.demoLogin());
        auth->txtPassword()->setText(service.demoPassword());
        QTest::mouseClick(auth->btnAuth(), Qt::LeftButton);
        return QTest::qWaitFor(
            [this] {
                auto* main = app.topAs<MainViewController>();
                return main && !main->aView() && !main->devices().isEmpty();
            },
            15000);
    }

    // Signs in first, so it can be used once per walk, straight after launch(). The row and Screen
    // must belong together: if the row opens another screen, the wait for Screen runs out and the
    // result is false.
    template <class Screen> bool chooseFromMenu(int row)
    {
        return signIn() && chooseMenuRow(app.topAs<MainViewController>(), row) &&
               QTest::qWaitFor([this] { return app.topAs<Screen>(); }) && settled();
    }

    GuestsViewController* guestList()
    {
        if (!chooseFromMenu<GuestsViewController>(1))
            return nullptr;
        auto* list = app.topAs<GuestsViewController>();
        // A settled screen may still have an empty list, so the guests are waited for separately.
        // Null means that the list did not open or stayed empty for 15 seconds.
        return QTest::qWaitFor([list] { return !list->guests().isEmpty(); }, 15000) ? list : nullptr;
    }
};

using Open = std::function<bool(Walk&)>;

bool openReset(Walk& w)
{
    QTest::mouseClick(w.app.topAs<AuthViewController>()->btnResetPassword(), Qt::LeftButton);
    return QTest::qWaitFor([&] { return w.app.topAs<ResetPasswordViewController>(); }) && w.settled();
}

bool openCarNumbers(Walk& w)
{
    if (!w.chooseFromMenu<VisitorEditorViewController>(0))
        return false;
    auto* editor = w.app.topAs<VisitorEditorViewController>();
    QTest::mouseClick(editor->tabButton(1), Qt::LeftButton);
    QTest::mouseClick(editor->carNumbers()->btnAddCarNumber(), Qt::LeftButton);
    // Adding a number is expected to put a field into editing by itself. The opener returns only
    // then, so callers can rely on firstResponder().
    return QTest::qWaitFor([] { return kit::TextField::firstResponder(); });
}

bool openNewGuest(Walk& w)
{
    GuestsViewController* list = w.guestList();
    if (!list)
        return false;
    list->btnAddGuest()->trigger();
    return QTest::qWaitFor([&] { return w.app.topAs<GuestDetailViewController>(); }) && w.settled();
}

bool openRuleEditor(Walk& w)
{
    GuestsViewController* list = w.guestList();
    // A null list skips tapEdit and leaves detail null, so one check below covers both failures.
    GuestDetailViewController* detail = list ? tapEdit(w.app, list, 0) : nullptr;
    if (!detail || !w.settled())
        return false;
    QTest::mouseClick(detail->btnAddRule(), Qt::LeftButton);
    return QTest::qWaitFor([&] { return w.app.topAs<CreateGuestRuleViewController>(); }) && w.settled();
}

// The shown text field of the screen on top with this accessible name.
kit::TextField* field(Walk& w, const QString& name)
{
    // The field being edited is tried first, so if several shown fields share the name, the one in
    // use wins over the first one found in the search below.
    if (kit::TextField* editing = kit::TextField::firstResponder(); editing && accessibleName(editing) == name)
        return editing;
    for (kit::TextField* f : w.app.top()->findChildren<kit::TextField*>())
        if (f->isVisible() && accessibleName(f) == name)
            return f;
    return nullptr;
}

} // namespace

// Lets QtTest keep an Open in a data column and fetch it back. The macro specializes a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Open)

class TestEditorsOnService : public QObject {
    Q_OBJECT

    StandInService m_service;

private Q_SLOTS:
    void initTestCase()
    {
        prepareScreenTests();
        QVERIFY2(m_service.start(), qPrintable(m_service.failure()));
    }

    void cleanupTestCase() { m_service.stop(); }

    void returnWalksTheFieldsToTheSaveButton_data()
    {
        QTest::addColumn<Open>("open");
        // The fields in the order Return walks them, what is typed into each, and the save button.
        QTest::addColumn<QStringList>("fields");
        // Must have as many entries as "fields", because the test reads both lists with the same
        // index. An empty string types nothing and leaves the field's content as it was.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("save");

        // launch() already ends on the sign-in screen, so there is nothing to open.
        QTest::newRow("sign-in") << Open([](Walk&) { return true; }) << QStringList{u"Логин"_s, u"Пароль"_s}
                                 << QStringList{u"кто-то@example.ru"_s, u"secret"_s} << u"Войти"_s;
        QTest::newRow("reset password") << Open(openReset) << QStringList{u"Логин"_s}
                                        << QStringList{u"кто-то@example.ru"_s} << u"Восстановить пароль"_s;
        QTest::newRow("personal data") << Open([](Walk& w) { return w.chooseFromMenu<VisitorEditorViewController>(0); })
                                       << QStringList{u"ФИО"_s, u"Номер телефона"_s, u"E-mail"_s}
                                       << QStringList{u" Ивановна"_s, QString(), QString()} << u"Сохранить"_s;
        QTest::newRow("car numbers") << Open(openCarNumbers) << QStringList{u"Номер авто"_s}
                                     << QStringList{u"е001кх99"_s} << u"Сохранить"_s;
        QTest::newRow("change password") << Open([](Walk& w) {
            return w.chooseFromMenu<ChangePasswordViewController>(4);
        }) << QStringList{u"Текущий пароль"_s, u"Новый пароль"_s, u"Повторите новый пароль"_s}
                                         << QStringList{u"старый"_s, u"новый1"_s, u"новый1"_s} << u"Сменить пароль"_s;
        QTest::newRow("new guest") << Open(openNewGuest) << QStringList{u"ФИО"_s, u"Номер автомобиля"_s}
                                   << QStringList{u"Пётр"_s, u"м002мм77"_s} << u"Сохранить"_s;
        QTest::newRow("rule editor") << Open(openRuleEditor) << QStringList{u"Комментарий"_s}
                                     << QStringList{u"Доставка мебели"_s} << u"Сохранить"_s;
    }

    void returnWalksTheFieldsToTheSaveButton()
    {
        QFETCH(Open, open);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, typed);
        QFETCH(QString, save);
        Walk w(m_service);
        QVERIFY(w.launch());
        QVERIFY(open(w));
        kit::ViewController* screen = w.app.top();

        kit::TextField* first = field(w, fields.first());
        QVERIFY2(first, qPrintable(fields.first()));
        // An opener may leave the field already in editing, as openCarNumbers does. It is then
        // used as it is, without another click.
        if (!first->isFirstResponder())
            QTest::mouseClick(first, Qt::LeftButton);
        QTRY_COMPARE(focused(), first);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            QCOMPARE(accessibleName(focused()), fields.at(i));
            auto* current = qobject_cast<kit::TextField*>(focused());
            QVERIFY(current);
            // Puts the cursor at the end without selecting, so the typed text is added to what the
            // field holds, as with " Ивановна" after the stored name.
            current->end(false);
            type(current, typed.at(i));
            w.press(Qt::Key_Return);
            // For sign-in with two fields, i = 0 gives 1 < 2 and expects "Пароль"; i = 1 gives 2 <
            // 2, which is false, and expects the button "Войти".
            const QString next = i + 1 < fields.size() ? fields.at(i + 1) : save;
            QTRY_VERIFY2(accessibleName(focused()) == next,
                         qPrintable(next + u" expected, focus on "_s + describe(focused())));
            QVERIFY2(kit::FocusChain::isStop(focused()), qPrintable(describe(focused())));
            QVERIFY(!current->isFirstResponder()); // Return took the field
        }
        // Return on the last field may only move the focus: the same screen object must still be
        // on top.
        QCOMPARE(w.app.top(), screen);
        // The save button is the next stop; the way back is not.
        QVERIFY(focused() != w.app.navigation()->navigationBar()->backButton());
    }

    // The fault the user met: Return in the comment, then Enter, closed the editor and the rule was gone.
    void enterAfterReturnInTheRuleEditorSavesInsteadOfLeaving()
    {
        Walk w(m_service);
        QVERIFY(w.launch());
        QVERIFY(openRuleEditor(w));
        auto* editor = w.app.topAs<CreateGuestRuleViewController>();
        QTest::mouseClick(editor->comment(), Qt::LeftButton);
        type(editor->comment(), u"Курьер"_s);
        w.press(Qt::Key_Return);
        // Waits for the focus to arrive before the second Return. Sent earlier, that key could
        // still reach the comment field and prove nothing about the button.
        QTRY_COMPARE(focused(), editor->btnSave());
        w.press(Qt::Key_Return);
        // Saving asks the service, which wants barriers: the editor stays with what was typed.
        QTRY_COMPARE_WITH_TIMEOUT(w.app.toast(), u"Выберите шлагбаумы для проезда"_s, 10000);
        // Comparing pointers shows that this is the same editor, not a new one opened in its
        // place.
        QCOMPARE(w.app.topAs<CreateGuestRuleViewController>(), editor);
        QCOMPARE(editor->comment()->text(), u"Курьер"_s);
    }

    void aNumberTheProfileHasIsRefused()
    {
        Walk w(m_service);
        QVERIFY(w.launch());
        QVERIFY(openCarNumbers(w));
        auto* screen = w.app.topAs<VisitorEditorViewController>()->carNumbers();
        kit::TextField* typing = kit::TextField::firstResponder();
        QVERIFY(typing);
        type(typing, u"а123вс77"_s); // the demo's first number, as a user types it
        QList<CarNumberViewCell*> editing = screen->findChildren<CarNumberViewCell*>();
        // findChildren also returns hidden rows and rows that are not being edited. Exactly one
        // row may remain, otherwise the click below could land on the wrong number.
        editing.removeIf([](CarNumberViewCell* row) { return !row->isVisible() || !row->isEditMode(); });
        QCOMPARE(editing.size(), 1);
        QTest::mouseClick(editing.first()->iconEdit(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.app.toast(), u"Такой номер уже есть в профиле"_s, 10000);
        QVERIFY(w.settled());
        int held = 0;
        // Counts the number in its stored upper-case form, although it was typed in lower case.
        // Entries with ID 0 are skipped, so a row held without an ID is not taken for a duplicate.
        // A result of 1 means the original is still there and no second one was added.
        for (const auto& car : StorageVisitor::shared().visitor()->carNumbers())
            if (car->ID() != 0 && car->number() == u"А123ВС77"_s)
                ++held;
        QCOMPARE(held, 1);
    }
};

// Supplies main() with the application object that the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestEditorsOnService)
#include "tst_EditorsOnService.moc"
