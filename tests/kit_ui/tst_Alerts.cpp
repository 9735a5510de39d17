/*
 * Puts alerts and transient message boxes up in a real window and checks what is presented, which
 * handler a tap or key runs, where the buttons stand and how the box is painted. Each test builds
 * its own Screens, presents from one of its two screens and reads the result back from the
 * navigation controller, which holds the presentation for the whole stack. With animations off a
 * dismissal takes effect at once, so checks can follow it directly; a controller is deleted later,
 * and that is awaited through a QPointer. The animation switch outlives a test, so init and
 * cleanup reset it.
 */
#include "kit/DispatchQueue.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animations.h"
#include "kit/ui/Colors.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

#include "Touch.h"

using namespace Qt::StringLiterals;
using kit::AlertAction;
using kit::AlertController;
using kit::ViewController;

// Lets the enum be a data column: addColumn and QFETCH carry values as meta types.
Q_DECLARE_METATYPE(kit::AlertAction::Style)

namespace {

// Two screens on a navigation stack in a phone window.
struct Screens {
    kit::Window window;
    // Initialisers run in the order of declaration, and nav's reads first, so first has to stay
    // above nav.
    ViewController* first = new ViewController;
    ViewController* second = new ViewController;
    kit::NavigationController* nav = new kit::NavigationController(first);

    Screens()
    {
        first->setTitle(u"Шлагбаумы"_s);
        // Pushed without animation, so second is already the top screen when the window is shown;
        // first is left under it for the back button to return to.
        nav->pushViewController(second, false);
        window.setRootViewController(nav);
        window.show();
    }
};

// Matches the whole text exactly and returns null when no button has it, so callers pass the same
// title they gave to the AlertAction.
QAbstractButton* buttonTitled(AlertController* alert, const QString& title)
{
    for (QAbstractButton* b : alert->actionButtons())
        if (b->text() == title)
            return b;
    return nullptr;
}

// The transient message box, made the way the screens make it.
QPointer<AlertController> showMessage(ViewController* screen, const QString& message, double seconds)
{
    auto* box = new AlertController(QString(), message);
    // The colour, the 0.6 opacity and the radius of 15 are what messageBoxLooksGreyAndRounded
    // computes its expected pixels from; change them together.
    box->view()->setBackgroundColor(kit::Colors::withAlpha(kit::Colors::lightGray(), 0.6));
    box->view()->layer()->setCornerRadius(15);
    // Taken before present(), because a refused box is deleted later on. The guard then turns
    // null, which is how callers see the refusal.
    QPointer<AlertController> guard(box);
    screen->present(box, true);
    // The timer is started even when present() refused the box, and it may fire after the box was
    // dismissed by hand. In both cases the guard is null by then and nothing is dismissed, in
    // particular not another box that is on screen.
    kit::DispatchQueue::main().asyncAfter(seconds, [guard] {
        if (guard)
            guard->dismiss(true);
    });
    return guard;
}

} // namespace

class TestAlerts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without animation a dismissal is complete when the click or key call returns, and the tests
    // compare right after it.
    void init() { kit::Animations::setEnabled(false); }
    // Needed as well as init: a failed QVERIFY returns from the test at once, so a test that
    // turned animations on could not be relied on to turn them off at its end.
    void cleanup() { kit::Animations::setEnabled(false); }

    void tappingAnActionDismissesThenRunsItsHandler_data()
    {
        QTest::addColumn<QString>("tap");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("default") << u"Открыть"_s << QStringList{u"open"_s};
        QTest::newRow("cancel") << u"Отмена"_s << QStringList{u"cancel"_s};
    }

    void tappingAnActionDismissesThenRunsItsHandler()
    {
        QFETCH(QString, tap);
        QFETCH(QStringList, expected);
        Screens s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QStringList ran;
        // The label is later compared with this same string, so the angle brackets have to reach
        // it unescaped.
        QPointer<AlertController> alert = new AlertController(u"Открыть доступ для <Въезд>"_s, QString());
        // A QVERIFY that fails here returns from the lambda only. "open" is then not added, and
        // the comparison of ran fails in the test itself too.
        alert->addAction(AlertAction(u"Открыть"_s, AlertAction::Style::defaultStyle, [&] {
            // The alert has gone by the time the handler runs.
            QVERIFY(!s.nav->presentedViewController());
            ran << u"open"_s;
        }));
        alert->addAction(AlertAction(u"Отмена"_s, AlertAction::Style::cancel, [&ran] { ran << u"cancel"_s; }));
        // Presented from the second screen but looked up on the navigation controller: a screen in
        // a stack hands the presentation to the stack.
        QVERIFY(s.second->present(alert, true));
        QCOMPARE(s.nav->presentedViewController(), alert.data());
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->geometry(), s.nav->rect()); // over the whole stack, bar included
        QCOMPARE(alert->findChild<QLabel*>(u"alertTitle"_s)->text(), u"Открыть доступ для <Въезд>"_s);
        // A pair of actions: cancel on the left.
        QCOMPARE(alert->actionButtons().first()->text(), u"Отмена"_s);

        QTest::mouseClick(buttonTitled(alert, tap), Qt::LeftButton);
        // Comparing whole lists proves two things: the tapped action ran exactly once, and the
        // other one did not run.
        QCOMPARE(ran, expected);
        QCOMPARE(s.nav->presentedViewController(), nullptr);
        // The controller is no longer presented but is deleted only once the event loop runs, so
        // this has to poll.
        QTRY_VERIFY(alert.isNull());
    }

    void keysPickTheDefaultOrTheCancelAction_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<AlertAction::Style>("other"); // the style of the action beside the cancel one
        QTest::addColumn<QString>("expected");
        QTest::newRow("return") << int(Qt::Key_Return) << AlertAction::Style::defaultStyle << u"Подтвердить"_s;
        QTest::newRow("escape") << int(Qt::Key_Escape) << AlertAction::Style::defaultStyle << u"Отмена"_s;
        // Without a default action Return takes the safe one.
        QTest::newRow("return, no default action")
            << int(Qt::Key_Return) << AlertAction::Style::destructive << u"Отмена"_s;
    }

    // Each handler stores its own title, so ran names the action the key picked and stays empty if
    // neither ran.
    void keysPickTheDefaultOrTheCancelAction()
    {
        QFETCH(int, key);
        QFETCH(AlertAction::Style, other);
        QFETCH(QString, expected);
        Screens s;
        QString ran;
        auto* alert = new AlertController(u"Подтверждение"_s, u"Вы точно хотите удалить правило ?"_s);
        alert->addAction(AlertAction(u"Подтвердить"_s, other, [&ran] { ran = u"Подтвердить"_s; }));
        alert->addAction(AlertAction(u"Отмена"_s, AlertAction::Style::cancel, [&ran] { ran = u"Отмена"_s; }));
        s.second->present(alert, false);
        // Sent to the alert itself, not to the focused button, so the window need not be active.
        // This covers the alert's own choice of action.
        QTest::keyClick(alert, Qt::Key(key));
        QCOMPARE(ran, expected);
        QVERIFY(!s.nav->presentedViewController());
    }

    // The alert opens with the focus on the button Return presses, and that one is the bold one;
    // Tab moves the focus, and Return then presses the button it is on.
    void returnPressesTheButtonShownWithTheFocus_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as it appears") << 0 << u"open"_s;
        QTest::newRow("after Tab") << 1 << u"cancel"_s;
        QTest::newRow("after Tab twice") << 2 << u"open"_s;
    }

    // Unlike the key test above, keys go to the window here, so it is the real focus that decides
    // which button gets them.
    void returnPressesTheButtonShownWithTheFocus()
    {
        QFETCH(int, tabs);
        QFETCH(QString, expected);
        Screens s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // window must be active before the alert is presented.
        QApplication::setActiveWindow(&s.window);
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QString ran;
        auto* alert = new AlertController(u"Открыть доступ для <Въезд>"_s, QString());
        alert->addAction(AlertAction(u"Открыть"_s, AlertAction::Style::defaultStyle, [&ran] { ran = u"open"_s; }));
        alert->addAction(AlertAction(u"Отмена"_s, AlertAction::Style::cancel, [&ran] { ran = u"cancel"_s; }));
        s.second->present(alert, true);
        QAbstractButton* open = buttonTitled(alert, u"Открыть"_s);
        QAbstractButton* cancel = buttonTitled(alert, u"Отмена"_s);
        QCOMPARE(QApplication::focusWidget(), open);
        QVERIFY(open->font().bold());
        QVERIFY(!cancel->font().bold());
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(s.window.windowHandle(), Qt::Key_Tab);
        // Two buttons make a cycle of two: 0 tabs leave the focus on open, 1 moves it to cancel, 2
        // bring it back to open. An odd count therefore means cancel.
        QCOMPARE(QApplication::focusWidget(), tabs % 2 ? cancel : open);
        QTest::keyClick(s.window.windowHandle(), Qt::Key_Return);
        QCOMPARE(ran, expected);
        QVERIFY(!s.nav->presentedViewController());
    }

    // A pair side by side has the cancel action on the left; one whose titles do not fit in half the
    // box stands in a column with the cancel action at the bottom.
    void aPairIsSideBySideOrAColumnWithCancelLast_data()
    {
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("short titles") << u"Да"_s << true;
        QTest::newRow("a long title") << u"Подтвердить удаление"_s << false;
    }

    // The cancel action is added last in both rows, so its place on the left or at the bottom
    // comes from its style as well as from the order: side by side it is moved in front.
    void aPairIsSideBySideOrAColumnWithCancelLast()
    {
        QFETCH(QString, confirm);
        QFETCH(bool, sideBySide);
        Screens s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        auto* alert = new AlertController(u"Подтверждение"_s, QString());
        alert->addAction(AlertAction(confirm, AlertAction::Style::defaultStyle));
        alert->addAction(AlertAction(u"Отмена"_s, AlertAction::Style::cancel));
        s.second->present(alert, false);
        const QRect yes = buttonTitled(alert, confirm)->geometry();
        const QRect no = buttonTitled(alert, u"Отмена"_s)->geometry();
        // The alert's own answer for the width of its box is checked first, then the geometry of
        // the buttons has to agree with it.
        QCOMPARE(alert->buttonsSideBySide(alert->view()->width()), sideBySide);
        if (sideBySide) {
            QCOMPARE(no.top(), yes.top());
            // QRect::right() is the last pixel inside, so buttons that touch still pass: one at 0
            // with width 100 has right 99, and the next may start at 100. bottom() below works the
            // same way.
            QVERIFY(no.right() < yes.left());
        } else {
            QCOMPARE(no.left(), yes.left());
            QVERIFY(no.top() > yes.bottom());
        }
    }

    void theScreenUnderAnAlertIsOutOfReach()
    {
        Screens s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        auto* alert = new AlertController(u"Подтверждение"_s, QString());
        alert->addAction(AlertAction(u"Отмена"_s, AlertAction::Style::cancel));
        s.second->present(alert, false);
        QAbstractButton* back = s.nav->navigationBar()->backButton();
        // Worked out in window coordinates, so that tapAt looks for whatever lies on top at that
        // point. Clicking the back button directly would reach it even under the alert.
        const QPoint onBack = back->mapTo(&s.window, back->rect().center());
        tapAt(&s.window, onBack);
        // The tap landed on the alert, which covers the bar too, so nothing was popped.
        QCOMPARE(s.nav->topViewController(), s.second);
        // Once the alert is gone the same tap goes back.
        alert->dismiss(false);
        tapAt(&s.window, onBack);
        QCOMPARE(s.nav->topViewController(), s.first);
    }

    void aSecondPresentationIsRefusedWhileOneIsShown()
    {
        Screens s;
        auto* first = new AlertController(u"Первое"_s, QString());
        first->addAction(AlertAction(u"Отмена"_s, AlertAction::Style::cancel));
        QVERIFY(s.second->present(first, false));
        // From the same screen and from another screen of the same stack alike.
        QPointer<AlertController> again = new AlertController(u"Второе"_s, QString());
        // QPointers, because the refused controllers are deleted without the test doing it.
        QPointer<AlertController> elsewhere = new AlertController(u"Третье"_s, QString());
        bool completed = false;
        // Each call accounts for one warning and has to come before it; the test also fails if the
        // warning does not come. Hence one call per refused presentation.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"already presented"_s));
        QVERIFY(!s.second->present(again, false, [&completed] { completed = true; }));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"already presented"_s));
        QVERIFY(!s.first->present(elsewhere, false));
        QCOMPARE(s.nav->presentedViewController(), first);
        QTRY_VERIFY(again.isNull() && elsewhere.isNull());
        // Checked after the wait above has run the event loop, so a completion that was merely
        // queued would have been noticed.
        QVERIFY(!completed);
        QVERIFY(first->isVisible());
    }

    void messageBoxGoesAwayByItselfAndRefusesASecondMeanwhile()
    {
        // The one test that needs real animations: the box has to leave and be deleted through the
        // animated dismissal as well.
        kit::Animations::setEnabled(true);
        Screens s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QPointer<AlertController> first = showMessage(s.second, u"Шлагбаум получил команду на открытие"_s, 0.3);
        QVERIFY(first);
        QCOMPARE(s.nav->presentedViewController(), first.data());
        // No actions were added, and that is what makes this alert a message box: it has no
        // buttons, and its empty title is hidden.
        QVERIFY(first->actionButtons().isEmpty());
        QCOMPARE(first->findChild<QLabel*>(u"alertMessage"_s)->text(), u"Шлагбаум получил команду на открытие"_s);
        QVERIFY(first->findChild<QLabel*>(u"alertTitle"_s)->isHidden());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"already presented"_s));
        // Refused because the first box is still up. Its timer finds a null guard and so does not
        // cut the first box short.
        QPointer<AlertController> second = showMessage(s.second, u"Шлагбаум недоступен"_s, 0.3);
        QTRY_VERIFY(second.isNull());
        QCOMPARE(s.nav->presentedViewController(), first.data());

        // Gone after its time, animated; then a new one can show.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 3000);
        QCOMPARE(s.nav->presentedViewController(), nullptr);
        // Shows that the stack accepts a presentation again once the first box is gone.
        QPointer<AlertController> third = showMessage(s.second, u"Шлагбаум недоступен"_s, 0.2);
        QVERIFY(third);
        QCOMPARE(s.nav->presentedViewController(), third.data());
        QTRY_VERIFY_WITH_TIMEOUT(third.isNull(), 3000);
    }

    void typingGoesOnUnderAMessageBox()
    {
        Screens s;
        auto* field = new kit::TextField(s.second);
        field->setGeometry(10, 10, 200, 36);
        field->show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QApplication::setActiveWindow(&s.window);
        field->becomeFirstResponder();
        // Five seconds is far longer than the typing takes, so the box is still up during the
        // checks below.
        showMessage(s.second, u"Заполните ФИО"_s, 5);
        // This is the real check of the focus; the key clicks are delivered to the field directly,
        // whether it has the focus or not.
        QVERIFY(field->isFirstResponder());
        QTest::keyClicks(field, u"ab"_s);
        QCOMPARE(field->text(), u"ab"_s);
        // An alert with buttons takes the keys.
        s.nav->presentedViewController()->dismiss(false);
        auto* alert = new AlertController(u"Подтверждение"_s, QString());
        alert->addAction(AlertAction(u"Отмена"_s, AlertAction::Style::cancel));
        s.second->present(alert, false);
        QVERIFY(!field->isFirstResponder());
    }

    void messageBoxLooksGreyAndRounded()
    {
        Screens s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QPointer<AlertController> box = showMessage(s.second, u"Некорректный логин"_s, 5);
        const QRect frame = box->view()->geometry();
        QVERIFY(frame.width() >= 200 && frame.height() >= 40);
        // Allows one pixel for rounding when the box is centred in the window.
        QVERIFY(frame.center().x() - s.window.width() / 2 <= 1);
        const QImage shot = s.window.grab().toImage();
        const QPoint origin = box->view()->mapTo(&s.window, QPoint(0, 0));
        // White screen, dimmed by a fifth, then light grey at 0.6 on top.
        const int dimmed = qRound(255 * 0.8);
        // By numbers: the dimmed white is 204, light grey is 170, and 170 * 0.6 + 204 * 0.4 =
        // 183.6, so 184 is expected, give or take 2.
        const int grey = qRound(255 * (2.0 / 3.0) * 0.6 + dimmed * 0.4);
        // Twenty pixels in is past the corner radius of 15, and four down stays near the top edge,
        // away from the text.
        const QColor inside = shot.pixelColor(origin + QPoint(20, 4));
        QVERIFY2(qAbs(inside.red() - grey) <= 2, qPrintable(QString::number(inside.red())));
        QCOMPARE(inside.red(), inside.blue());
        // Past the rounded corner the dimmed screen shows.
        const QColor corner = shot.pixelColor(origin + QPoint(1, 1));
        QVERIFY2(qAbs(corner.red() - dimmed) <= 3, qPrintable(QString::number(corner.red())));
        box->dismiss(false);
        QVERIFY(!s.nav->presentedViewController());
    }
};

QTEST_MAIN(TestAlerts)
#include "tst_Alerts.moc"
