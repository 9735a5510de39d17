// The keyboard handling screens share: the view moved up when the keyboard would cover the field
// being edited, back down when it hides, and the tap that ends editing.
#include "kit/ui/Button.h"
#include "kit/ui/KeyboardAvoidance.h"
#include "kit/ui/NotificationCenter.h"
#include "kit/ui/TextField.h"

#include <QPointer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A screen of 390 x 800 in a window, with a field high up and one low down; the screen's own
// delegate-kept "active field" is what the handling asks.
struct Screen {
    // The first member, so it is destroyed last and takes the view, the fields and the button with
    // it through Qt's parent ownership.
    QWidget window;
    QWidget* view = new QWidget(&window);
    kit::TextField* high = new kit::TextField(view);
    kit::TextField* low = new kit::TextField(view);
    kit::Button* button = new kit::Button(u"Сохранить"_s, view);
    QPointer<QWidget> active;
    // The lambda reads `active` at each question, so a test may name the edited field after
    // construction; while none is named the answer is null. It captures `this`, so a Screen must
    // stay where it was built.
    kit::KeyboardAvoidance* keyboard = new kit::KeyboardAvoidance(view, [this] { return active.data(); });

    Screen()
    {
        window.resize(390, 800);
        view->setGeometry(0, 0, 390, 800);
        high->setGeometry(20, 100, 300, 40);
        low->setGeometry(20, 600, 300, 40); // bottom edge at 640
        button->setGeometry(20, 700, 300, 44);
        window.show();
    }

    static void post(const QString& name, const QRect& frame)
    {
        kit::NotificationCenter::defaultCenter().post(kit::Notification{name, frame, {}});
    }
};

} // namespace

class TestKeyboardAvoidance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void viewMovesUpOnlyWhenTheKeyboardCoversTheField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("keyboardHeight");
        QTest::addColumn<int>("top");
        QTest::newRow("covers the low field") << u"low"_s << 300 << -300;
        // A keyboard 161 high starts at 800 - 161 = 639, one pixel above the field's bottom edge
        // at 640. That single pixel moves the view by the whole keyboard height, not by the
        // overlap.
        QTest::newRow("reaches just over its bottom edge") << u"low"_s << 161 << -161;
        // Here the keyboard starts at 640, the first row below the field, so edges that merely
        // touch do not count as covering.
        QTest::newRow("ends exactly at its bottom edge") << u"low"_s << 160 << 0;
        QTest::newRow("leaves the high field free") << u"high"_s << 300 << 0;
        QTest::newRow("covers the high field too") << u"high"_s << 700 << -700;
        QTest::newRow("no field being edited") << QString() << 300 << 0;
        QTest::newRow("no keyboard frame") << u"low"_s << 0 << 0;
    }

    void viewMovesUpOnlyWhenTheKeyboardCoversTheField()
    {
        QFETCH(QString, field);
        QFETCH(int, keyboardHeight);
        QFETCH(int, top);
        Screen screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        if (field == u"low"_s)
            screen.active = screen.low;
        else if (field == u"high"_s)
            screen.active = screen.high;
        // A height of 0 stands for a notification without a frame: an empty QRect instead of a
        // rectangle at the bottom of the screen.
        const QRect frame = keyboardHeight > 0 ? QRect(0, 800 - keyboardHeight, 390, keyboardHeight) : QRect();
        Screen::post(kit::NotificationCenter::keyboardWillShowNotification(), frame);
        QCOMPARE(screen.view->y(), top);
        Screen::post(kit::NotificationCenter::keyboardWillHideNotification(), QRect());
        QCOMPARE(screen.view->y(), 0);
    }

    void aGoneHandlingNoLongerMovesTheView()
    {
        Screen screen;
        screen.active = screen.low;
        // The frame posted next spans 500 to 800 and would cover the low field, so a view still at
        // 0 shows that the deleted object no longer reacts.
        delete screen.keyboard;
        Screen::post(kit::NotificationCenter::keyboardWillShowNotification(), QRect(0, 500, 390, 300));
        QCOMPARE(screen.view->y(), 0);
    }

    void tapEndsEditingThenRunsItsActionAndStillPressesTheButton()
    {
        Screen screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen.window));
        QStringList heard;
        kit::KeyboardAvoidance::endEditingOnTap(
            screen.view, [&] { heard.append(screen.low->isFirstResponder() ? u"still editing"_s : u"after"_s); });
        int pressed = 0;
        connect(screen.button, &QAbstractButton::clicked, [&pressed] { ++pressed; });

        QTest::mouseClick(screen.low, Qt::LeftButton);
        QVERIFY(screen.low->isFirstResponder());
        // The point lies left of the fields and the button, which start at x = 20, so the click
        // lands on the view itself.
        QTest::mouseClick(screen.view, Qt::LeftButton, {}, QPoint(5, 400));
        QVERIFY(!screen.low->isFirstResponder());
        QCOMPARE(heard, QStringList{u"after"_s});

        QTest::mouseClick(screen.low, Qt::LeftButton);
        QTest::mouseClick(screen.button, Qt::LeftButton);
        QVERIFY(!screen.low->isFirstResponder());
        QCOMPARE(pressed, 1);
        // Two entries for four clicks: one from the bare view, one from the button. The clicks on
        // the low field add none.
        QCOMPARE(heard.size(), 2);
    }
};

QTEST_MAIN(TestKeyboardAvoidance)
#include "tst_KeyboardAvoidance.moc"
