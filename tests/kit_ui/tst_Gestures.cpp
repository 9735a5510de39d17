/*
 * Sends synthetic mouse events to a small window and checks which of them a tap recogniser on the
 * parent widget counts, and which reach the controls inside it. Each gesture test builds its own
 * Page, waits until the window is exposed, clicks, and reads the counters that Page's callbacks
 * raise. Tests that look at text editing also activate the window before they click. The last test
 * uses no window: it posts notifications and checks which observers hear them.
 */
#include "kit/ui/Button.h"
#include "kit/ui/EndEditing.h"
#include "kit/ui/NotificationCenter.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/TextField.h"

#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A screen with a label, a button and a text field, and a tap recogniser on the screen.
struct Page {
    QWidget window;
    QWidget* screen = new QWidget(&window);
    QLabel* label = new QLabel(u"Логин"_s, screen);
    kit::Button* button = new kit::Button(u"Войти"_s, screen);
    kit::TextField* field = new kit::TextField(screen);
    int taps = 0;
    int presses = 0;
    // Set in the constructor body. Its callback and the one on clicked both capture this, so a
    // Page has to stay at the address where it was built.
    kit::TapGestureRecognizer* tap;

    Page()
    {
        window.resize(390, 600);
        screen->setGeometry(window.rect());
        label->setGeometry(10, 10, 100, 30);
        button->setGeometry(10, 300, 200, 44);
        field->setGeometry(10, 100, 300, 36);
        // Like the keyboard-hiding tap of the screens: end editing, then the tap goes on.
        tap = new kit::TapGestureRecognizer(screen, [this] {
            ++taps;
            kit::endEditing(screen);
        });
        QObject::connect(button, &QAbstractButton::clicked, [this] { ++presses; });
        window.show();
    }
};

} // namespace

class TestGestures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aTapReachesTheButtonUnderIt_data()
    {
        QTest::addColumn<bool>("buttonFocused");
        QTest::newRow("a field being edited") << false;
        // Reached with Tab (or with Return from the last field): the tap still presses it.
        QTest::newRow("the button holding the focus") << true;
    }

    void aTapReachesTheButtonUnderIt()
    {
        QFETCH(bool, buttonFocused);
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QApplication::setActiveWindow(&page.window);
        // Editing starts in the field so that its end can be checked after the click. In the
        // second row the focus then moves on to the button.
        page.field->becomeFirstResponder();
        if (buttonFocused) {
            page.button->setFocus(Qt::TabFocusReason);
            QVERIFY(page.button->hasFocus());
        }
        QTest::mouseClick(page.button, Qt::LeftButton);
        QCOMPARE(page.taps, 1);
        QCOMPARE(page.presses, 1);
        QVERIFY(!page.field->isFirstResponder());
    }

    void tapsOnEmptyPlacesAndLabelsCountOnce_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("background") << u"background"_s;
        QTest::newRow("label") << u"label"_s;
    }

    void tapsOnEmptyPlacesAndLabelsCountOnce()
    {
        QFETCH(QString, where);
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        if (where == u"label")
            QTest::mouseClick(page.label, Qt::LeftButton);
        else
            QTest::mouseClick(page.screen, Qt::LeftButton, {}, QPoint(300, 500));
        QCOMPARE(page.taps, 1);
        QCOMPARE(page.presses, 0);
        // A click without a position lands on the widget's centre. The label's geometry is in the
        // screen's coordinates, and so is location(): QRect(10, 10, 100, 30) has its centre at
        // (59, 24).
        QCOMPARE(page.tap->location(), where == u"label" ? page.label->geometry().center() : QPoint(300, 500));
    }

    void tapsInTextFieldsAreTheirs()
    {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QApplication::setActiveWindow(&page.window);
        QTest::mouseClick(page.field, Qt::LeftButton);
        QCOMPARE(page.taps, 0);
        QVERIFY(page.field->isFirstResponder());
    }

    void aDragIsNoTap()
    {
        Page page;
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QTest::mousePress(page.screen, Qt::LeftButton, {}, QPoint(100, 450));
        QTest::mouseMove(page.screen, QPoint(100, 520));
        QTest::mouseRelease(page.screen, Qt::LeftButton, {}, QPoint(100, 520));
        QCOMPARE(page.taps, 0);
        // This click has no movement in it, so the count stays at zero only because the recogniser
        // is switched off.
        page.tap->setEnabled(false);
        QTest::mouseClick(page.screen, Qt::LeftButton, {}, QPoint(100, 450));
        QCOMPARE(page.taps, 0);
    }

    void tapsOutsideTheViewAreNotSeen()
    {
        Page page;
        auto* beside = new QWidget(&page.window);
        page.screen->setGeometry(0, 0, 390, 400);
        beside->setGeometry(0, 400, 390, 200);
        // Page has already shown the window, and a child added to a visible parent stays hidden
        // until it is shown itself.
        beside->show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.window));
        QTest::mouseClick(beside, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(page.taps, 0);
    }

    void notificationsReachLiveObserversOnly()
    {
        auto& center = kit::NotificationCenter::defaultCenter();
        const QString show = kit::NotificationCenter::keyboardWillShowNotification();
        QList<QRect> seen;
        // On the heap, so that it can be deleted halfway through the test.
        auto* context = new QObject;
        center.addObserver(show, context, [&seen](const kit::Notification& n) { seen.append(n.keyboardFrameEnd); });
        int other = 0;
        QObject otherContext;
        const int token =
            center.addObserver(u"other"_s, &otherContext, [&other](const kit::Notification&) { ++other; });
        center.post(kit::Notification{show, QRect(0, 508, 390, 336), {}});
        QCOMPARE(seen, QList<QRect>{QRect(0, 508, 390, 336)});
        QCOMPARE(other, 0);
        center.post(u"other"_s);
        QCOMPARE(other, 1);
        // Both callbacks write to local variables, so both observers must be gone before the test
        // returns: this one goes by its token, the other with its context.
        center.removeObserver(token);
        center.post(u"other"_s);
        QCOMPARE(other, 1);
        delete context;
        center.post(kit::Notification{show, QRect(0, 0, 1, 1), {}});
        QCOMPARE(seen.size(), 1);
    }
};

QTEST_MAIN(TestGestures)
#include "tst_Gestures.moc"
