// The sign-in and barrier screens without a mouse and through assistive technologies: real key
// presses offscreen, and the accessibility tree as Qt's interfaces present it.
#include "AccessibilityTesting.h"
#include "ScreenHarness.h"

#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/DeviceViewCell.h"
#include "barriers/ui/MainViewController.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/DropDown.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString profileWay = u"profile"_s;
const QString openWay = u"barrier/open"_s;
const QString longName = u"Шлагбаум у северного въезда"_s; // 27 characters: cut in the grid

// Keys go to the native window, not to a chosen widget, so Qt delivers them to whatever has the
// focus. Sent to a widget directly, they would work even with the focus elsewhere.
void press(kit::Window* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

} // namespace

class TestBarrierScreensAccess : public QObject {
    Q_OBJECT

private:
    // Sets the profile reply and a stored session, launches, and waits until the barrier screen
    // has loaded. Gives null when a step fails or times out, so callers check the result before
    // using it.
    MainViewController* openScreen(ScreenHarness& app, const QList<BarrierRow>& barriers)
    {
        app.answer(profileWay, profilePayload(barriers));
        ScreenHarness::storeSession(u"Мария"_s, u"uid-1"_s);
        if (!app.launch())
            return nullptr;
        // The focus widget belongs to the active window, so the window is activated before the
        // first key is pressed.
        QApplication::setActiveWindow(app.window());
        if (!QTest::qWaitForWindowActive(app.window()))
            return nullptr;
        if (!QTest::qWaitFor([&] { return app.topAs<MainViewController>() != nullptr; }))
            return nullptr;
        auto* screen = app.topAs<MainViewController>();
        // Both conditions are needed: for an empty list the count, 0 of 0, would hold before the
        // profile has arrived.
        if (!QTest::qWaitFor([&] { return !screen->aView() && screen->devices().size() == barriers.size(); }))
            return nullptr;
        return screen;
    }

    // Active first, then inactive, which is also the order shown: card 0 can be opened and card 1
    // cannot.
    static QList<BarrierRow> twoBarriers()
    {
        return {{u"Ворота"_s, u"ул. Лесная, 1"_s, true, u"b1"_s}, {longName, u"ул. Северная, 7"_s, false, u"b2"_s}};
    }

private Q_SLOTS:
    void initTestCase() { prepareScreenTests(); }
    void init() { ScreenHarness::resetStoredState(); }

    void aBarrierIsOpenedWithTheKeyboardAlone()
    {
        ScreenHarness app;
        // The command is given a successful reply, so the request counts below show what the keys
        // did and not what the server refused.
        app.answer(openWay, QJsonObject{});
        MainViewController* screen = openScreen(app, twoBarriers());
        QVERIFY(screen);
        const QList<DeviceViewCell*> cards = visibleCards(screen);
        QCOMPARE(cards.size(), 2);

        // The menu button first, then the active card's "Открыть", then the inactive card itself.
        press(app.window(), Qt::Key_Tab);
        QCOMPARE(focused(), screen->menuButton()->view());
        press(app.window(), Qt::Key_Tab);
        QCOMPARE(focused(), cards.at(0)->btnOpen());
        press(app.window(), Qt::Key_Tab);
        // A disabled button cannot take the focus, so the inactive card takes it itself and stays
        // reachable from the keyboard.
        QCOMPARE(focused(), cards.at(1));
        // The arrow moves between cards but lands on the part that takes the focus, which on an
        // active card is its button.
        press(app.window(), Qt::Key_Left);
        QCOMPARE(focused(), cards.at(0)->btnOpen());

        // Enter asks; Escape is the box's "Отмена"; nothing is sent.
        press(app.window(), Qt::Key_Return);
        QTRY_VERIFY(app.alert());
        press(app.window(), Qt::Key_Escape);
        QTRY_VERIFY(!app.alert());
        QCOMPARE(app.requests(openWay).size(), 0);

        // Space asks again; Return is "Открыть".
        QTRY_COMPARE(focused(), cards.at(0)->btnOpen());
        // No Tab is needed before Space: closing the box has given the focus back to the button
        // that opened it.
        press(app.window(), Qt::Key_Space);
        QTRY_VERIFY(app.alert());
        press(app.window(), Qt::Key_Return);
        // Exactly one request for two boxes: the one Escape closed sent nothing.
        QTRY_COMPARE(app.requests(openWay).size(), 1);
        QTRY_COMPARE(app.toast(), u"Шлагбаум получил команду на открытие"_s);
    }

    // The confirmation appears with the focus on "Открыть", the bold one, which Return presses; with
    // the focus moved to "Отмена", Return presses that and nothing is sent.
    void theConfirmationShowsWhatEnterPresses()
    {
        ScreenHarness app;
        app.answer(openWay, QJsonObject{});
        MainViewController* screen = openScreen(app, twoBarriers());
        QVERIFY(screen);
        DeviceViewCell* card = visibleCards(screen).at(0);
        press(app.window(), Qt::Key_Tab);
        press(app.window(), Qt::Key_Tab);
        QCOMPARE(focused(), card->btnOpen());

        press(app.window(), Qt::Key_Return);
        QTRY_VERIFY(app.alert());
        QAbstractButton* open = app.alertButton(u"Открыть"_s);
        QAbstractButton* cancel = app.alertButton(u"Отмена"_s);
        QVERIFY(open && cancel);
        QCOMPARE(focused(), open);
        QVERIFY(open->font().bold());
        QVERIFY(!cancel->font().bold());
        press(app.window(), Qt::Key_Tab);
        QCOMPARE(focused(), cancel);
        // Return presses the focused button. Were it tied to the bold one, the command would go
        // out here and the count below would be 1.
        press(app.window(), Qt::Key_Return);
        QTRY_VERIFY(!app.alert());
        QCOMPARE(app.requests(openWay).size(), 0);
        QTRY_COMPARE(focused(), card->btnOpen());

        press(app.window(), Qt::Key_Return);
        QTRY_VERIFY(app.alert());
        // The choice made in the previous box is not remembered: the focus starts on "Открыть"
        // again.
        QCOMPARE(focused(), app.alertButton(u"Открыть"_s));
        press(app.window(), Qt::Key_Return);
        QTRY_COMPARE(app.requests(openWay).size(), 1);
    }

    void escapeDoesNotLeaveTheBarrierScreenButTheMenuSignsOut()
    {
        ScreenHarness app;
        MainViewController* screen = openScreen(app, twoBarriers());
        QVERIFY(screen);
        // Escape and Alt+Left commonly mean "back"; here both must leave the barrier screen on
        // top.
        press(app.window(), Qt::Key_Escape);
        press(app.window(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(app.top(), screen);

        press(app.window(), Qt::Key_Tab);
        QCOMPARE(focused(), screen->menuButton()->view());
        press(app.window(), Qt::Key_Return);
        // Checked without waiting, so the menu must be open by the time the key press returns.
        QVERIFY(screen->menu()->isShown());
        // While the menu is open Escape belongs to it: the menu closes and the screen stays.
        press(app.window(), Qt::Key_Escape);
        QVERIFY(!screen->menu()->isShown());
        QCOMPARE(app.top(), screen);

        // "Выход" is the last row: Up from the first goes round to it.
        press(app.window(), Qt::Key_Space);
        // Space opened the menu without another Tab, so Escape had returned the focus to the menu
        // button.
        QVERIFY(screen->menu()->isShown());
        press(app.window(), Qt::Key_Up);
        QCOMPARE(focused(), screen->menu()->cells().last());
        press(app.window(), Qt::Key_Return);
        QTRY_VERIFY(app.topAs<AuthViewController>());
    }

    void aCardReadsWholeAndItsCutNameShowsWholeAsToolTip()
    {
        ScreenHarness app;
        MainViewController* screen = openScreen(app, twoBarriers());
        QVERIFY(screen);
        const QList<DeviceViewCell*> cards = visibleCards(screen);
        QCOMPARE(cards.size(), 2);
        DeviceViewCell* cut = cards.at(1);
        // The first 18 characters and three dots: "Шлагбаум" is 8, " у " is 3, "северно" is 7.
        QCOMPARE(cut->name()->text(), u"Шлагбаум у северно..."_s);
        QCOMPARE(cut->name()->toolTip(), longName);
        QAccessibleInterface* card = QAccessible::queryAccessibleInterface(cut);
        QCOMPARE(card->role(), QAccessible::ListItem);
        // The accessible name is the whole name, not the label's text, so the cut does not reach a
        // screen reader.
        QCOMPARE(card->text(QAccessible::Name), longName);
        // Address and state in one text: the state is otherwise shown by colours and the icon,
        // which are not read aloud.
        QCOMPARE(card->text(QAccessible::Description), u"ул. Северная, 7, неактивен"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(cut->name())->text(QAccessible::Name), longName);
        QVERIFY(QAccessible::queryAccessibleInterface(cut->btnOpen())->state().disabled);

        QAccessibleInterface* open = QAccessible::queryAccessibleInterface(cards.at(0)->btnOpen());
        QCOMPARE(open->text(QAccessible::Name), u"Открыть"_s);
        // The buttons of all cards would sound alike by name; the barrier's name in the
        // description tells them apart.
        QCOMPARE(open->text(QAccessible::Description), u"Ворота"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(cards.at(0))->text(QAccessible::Description),
                 u"ул. Лесная, 1, активен"_s);
        // Whole names show no tool tip.
        QCOMPARE(cards.at(0)->name()->toolTip(), QString());
        QCOMPARE(QAccessible::queryAccessibleInterface(screen->menuButton()->view())->text(QAccessible::Name),
                 u"Меню"_s);
    }

    // Each screen and each box on it: every control that can be reached or pressed has a name and a role.
    void everyControlOfEveryScreenIsNamed()
    {
        // Launched with no stored session, so it stays on the sign-in screen; the second harness
        // stores one in openScreen().
        ScreenHarness signIn;
        QVERIFY(signIn.launch());
        QVERIFY(signIn.topAs<AuthViewController>());
        QCOMPARE(unnamedControls(signIn.window()), QStringList());
        auto* auth = signIn.topAs<AuthViewController>();
        QTest::mouseClick(auth->btnAuth(), Qt::LeftButton); // empty login: the message box
        QTRY_VERIFY(signIn.toastShown());
        QCOMPARE(unnamedControls(signIn.window()), QStringList());

        ScreenHarness app;
        MainViewController* screen = openScreen(app, twoBarriers());
        QVERIFY(screen);
        QCOMPARE(unnamedControls(app.window()), QStringList());
        QTest::mouseClick(screen->menuButton()->view(), Qt::LeftButton);
        QVERIFY(screen->menu()->isShown());
        QCOMPARE(unnamedControls(app.window()), QStringList());
        QCOMPARE(QAccessible::queryAccessibleInterface(screen->menu()->cells().last())->text(QAccessible::Name),
                 u"Выход"_s);
        // Closed first, so the next click reaches the card's button and is not taken as a tap
        // outside the menu.
        screen->menu()->hide();
        QTest::mouseClick(visibleCards(screen).at(0)->btnOpen(), Qt::LeftButton);
        QTRY_VERIFY(app.alert());
        QCOMPARE(unnamedControls(app.window()), QStringList());

        // The walk does see a control without a name.
        auto* unnamed = new kit::Button(screen);
        unnamed->setObjectName(u"unnamed"_s);
        unnamed->setGeometry(10, 10, 40, 40);
        // A child added to a widget that is already visible stays hidden until show(). The report
        // then names it by class and object name, followed by what is lacking.
        unnamed->show();
        QCOMPARE(unnamedControls(app.window()), QStringList({u"kit::Button/unnamed: no name"_s}));
    }
};

// Widgets, focus and accessibility need a full QApplication, which this macro creates.
QTEST_MAIN(TestBarrierScreensAccess)
#include "tst_BarrierScreensAccess.moc"
