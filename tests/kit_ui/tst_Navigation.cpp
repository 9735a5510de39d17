/*
 * Drives a navigation controller inside a real window and checks the order of the lifecycle calls
 * its screens get, the stack it reports and what its bar shows. The test screens write their calls
 * into a shared list, which a test compares or counts, often after clearing what its setup wrote.
 * Animations are one global switch, off at the start of each test; tests that turn it on wait for
 * the change to end before they check the final state. The last tests cover what surrounds the
 * stack: tab bars, the key window and the storyboard that makes screens by name.
 */
#include "kit/ui/Animations.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/Window.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;
using kit::NavigationController;
using kit::ViewController;

namespace {

// A screen that writes its lifecycle calls into a shared log.
class Screen : public ViewController {
public:
    // The name becomes both the object name and the title, so a test can recognise a screen in the
    // stack by one and in the navigation bar by the other.
    Screen(const QString& name, QStringList* log) : m_name(name), m_log(log)
    {
        setObjectName(name);
        setTitle(name);
    }
    // Both hooks run after their own log entry, so whatever a hook sets off is logged behind the
    // call that caused it.
    std::function<void()> onWillAppear;
    std::function<void()> onLoad;

protected:
    void viewDidLoad() override
    {
        m_log->append(m_name + u".load"_s);
        if (onLoad)
            onLoad();
    }
    void viewWillAppear(bool) override
    {
        m_log->append(m_name + u".willAppear"_s);
        if (onWillAppear)
            onWillAppear();
    }
    void viewDidAppear(bool) override { m_log->append(m_name + u".didAppear"_s); }
    void viewWillDisappear(bool) override { m_log->append(m_name + u".willDisappear"_s); }
    void viewDidDisappear(bool) override { m_log->append(m_name + u".didDisappear"_s); }

private:
    QString m_name;
    // Not owned. The list has to outlive the screen, which may still write to it while it is being
    // taken down.
    QStringList* m_log;
};

// A phone window with a navigation stack rooted at screen A.
struct Stack {
    // Declared before the window and therefore destroyed after it, so screens that go down with
    // the window still have a log to write to.
    QStringList log;
    kit::Window window;
    NavigationController* nav;
    Screen* a;

    Stack()
    {
        a = new Screen(u"A"_s, &log);
        nav = new NavigationController(a);
        window.setRootViewController(nav);
        window.show();
    }
    Screen* make(const QString& name) { return new Screen(name, &log); }
};

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { kit::Animations::setEnabled(false); }
    // Repeats init() because a failing check returns from the test at once and would skip any
    // reset at its end.
    void cleanup() { kit::Animations::setEnabled(false); }

    void rootAppearsOnceWhenTheWindowIsShown()
    {
        Stack s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QCOMPARE(s.log, QStringList({u"A.load"_s, u"A.willAppear"_s, u"A.didAppear"_s}));
        QCOMPARE(s.nav->topViewController(), s.a);
        QVERIFY(!s.nav->navigationBar()->isBackButtonShown());
    }

    void appearanceOrder_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("stack");
        // Both will-calls come before either did-call, the leaving screen first each time. B loads
        // before A is told anything.
        const QStringList push{u"B.load"_s, u"A.willDisappear"_s, u"B.willAppear"_s, u"A.didDisappear"_s,
                               u"B.didAppear"_s};
        // No B.load here: B was loaded when it was pushed during the setup and is only shown
        // again.
        const QStringList pop{u"C.willDisappear"_s, u"B.willAppear"_s, u"C.didDisappear"_s, u"B.didAppear"_s};
        // The screen in the middle hears nothing when the stack goes back to the root.
        const QStringList popToRoot{u"C.willDisappear"_s, u"A.willAppear"_s, u"C.didDisappear"_s, u"A.didAppear"_s};
        // The stack goes from A, B, C to A, X. X is new and loads first; B, which is dropped from
        // the middle, and A, which stays underneath, hear nothing.
        const QStringList replace{u"X.load"_s, u"C.willDisappear"_s, u"X.willAppear"_s, u"C.didDisappear"_s,
                                  u"X.didAppear"_s};
        // Each operation gets two rows with the same expected log, so animation may change when
        // the calls come but not their order.
        for (bool animated : {false, true}) {
            const char* tag = animated ? "animated" : "at once";
            QTest::addRow("push, %s", tag) << u"push"_s << animated << push << QStringList{u"A"_s, u"B"_s};
            QTest::addRow("pop, %s", tag) << u"pop"_s << animated << pop << QStringList{u"A"_s, u"B"_s};
            QTest::addRow("pop to root, %s", tag) << u"popToRoot"_s << animated << popToRoot << QStringList{u"A"_s};
            QTest::addRow("set stack, %s", tag) << u"set"_s << animated << replace << QStringList{u"A"_s, u"X"_s};
        }
    }

    void appearanceOrder()
    {
        QFETCH(QString, operation);
        QFETCH(bool, animated);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, stack);

        Stack s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        // A push starts from A alone; the other operations need something to leave, so they start
        // from A, B, C.
        if (operation != u"push") {
            s.nav->pushViewController(s.make(u"B"_s), false);
            s.nav->pushViewController(s.make(u"C"_s), false);
        }
        s.log.clear();
        // The operations below all ask for animation, so this switch alone decides whether there
        // is any. The "at once" rows thus show that the global setting overrules the argument.
        kit::Animations::setEnabled(animated);
        if (operation == u"push")
            s.nav->pushViewController(s.make(u"B"_s), true);
        else if (operation == u"pop")
            s.nav->popViewController(true);
        else if (operation == u"popToRoot")
            s.nav->popToRootViewController(true);
        else
            s.nav->setViewControllers({s.a, s.make(u"X"_s)}, true);

        if (animated) {
            // The will-calls come at once, the did-calls when the slide has ended.
            QVERIFY(s.nav->isTransitioning());
            // The two calls still missing are the did-calls. For a push, 5 - 2 = 3 entries are
            // there at this point: B.load, A.willDisappear and B.willAppear.
            QCOMPARE(s.log.size(), expected.size() - 2);
            QTRY_VERIFY(!s.nav->isTransitioning());
        }
        QCOMPARE(s.log, expected);
        QStringList names;
        for (ViewController* vc : s.nav->viewControllers())
            names.append(vc->objectName());
        QCOMPARE(names, stack);
        QCOMPARE(s.nav->topViewController()->objectName(), stack.last());
        QVERIFY(s.nav->topViewController()->isVisible());
        // After a slide the top screen has to rest exactly at the origin, with no offset left over
        // from the movement.
        QCOMPARE(s.nav->topViewController()->geometry().topLeft(), QPoint(0, 0));
    }

    void backButtonPopsAndHidesWhenAsked_data()
    {
        QTest::addColumn<bool>("hides");
        QTest::newRow("shown") << false;
        QTest::newRow("hidden") << true;
    }

    void backButtonPopsAndHidesWhenAsked()
    {
        QFETCH(bool, hides);
        Stack s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        Screen* b = s.make(u"B"_s);
        b->navigationItem()->setHidesBackButton(hides);
        s.nav->pushViewController(b, false);
        QAbstractButton* back = s.nav->navigationBar()->backButton();
        QCOMPARE(back->isVisible(), !hides);
        QCOMPARE(s.nav->navigationBar()->title(), u"B"_s);
        // With the button hidden there is nothing to click, so this row ends here.
        if (hides)
            return;
        // Turns null when the screen is destroyed, which lets the wait at the end observe the
        // deletion without touching a dead object.
        QPointer<ViewController> popped(b);
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(s.nav->topViewController(), s.a);
        QVERIFY(!back->isVisible());
        QCOMPARE(s.nav->navigationBar()->title(), u"A"_s);
        // A screen that has left the stack is gone once the event loop has run.
        QTRY_VERIFY(popped.isNull());
    }

    // A title too long for the bar's centre moves off it, then takes the back button's text (the
    // button keeps its chevron and its name), then bar buttons with an image show it alone; a title
    // still too long is cut with "…" and reads whole in its tool tip and accessible name.
    void aLongTitleTakesRoomFromTheButtons_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short: centred, all texts") << u"Гость"_s << false;
        QTest::newRow("too long for any room") << u"Правило доступа гостя на все барьеры и на все дни года"_s << true;
    }
    void aLongTitleTakesRoomFromTheButtons()
    {
        QFETCH(QString, title);
        QFETCH(bool, cut);
        Stack s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        Screen* screen = s.make(title);
        // The item gets an image and a title, so the bar can drop the text when room is short and
        // still have something to show.
        auto* save = kit::BarButtonItem::withImage(u"ic_save"_s, [] {});
        save->setTitle(u"Сохранить"_s);
        screen->navigationItem()->setRightBarButtonItem(save);
        s.nav->pushViewController(screen, false);
        kit::NavigationBar* bar = s.nav->navigationBar();
        auto* back = qobject_cast<kit::Button*>(bar->backButton());
        auto* label = bar->findChild<QLabel*>(u"navigationTitle"_s);
        QVERIFY(back && back->isVisible() && label);
        auto* saveButton = qobject_cast<kit::Button*>(save->view());
        QVERIFY(saveButton);
        // The accessible names are the same in both rows: a button that loses its visible text
        // still has to be announced by its name.
        QCOMPARE(back->accessibleName(), u"A"_s);
        QCOMPARE(saveButton->accessibleName(), u"Сохранить"_s);
        QCOMPARE(back->title().isEmpty(), cut);
        QCOMPARE(saveButton->title().isEmpty(), cut);
        QVERIFY2(label->text().endsWith(u"…"_s) == cut, qPrintable(label->text()));
        QCOMPARE(label->toolTip(), cut ? title : QString());
        if (cut)
            QCOMPARE(label->accessibleName(), title);
        else
            QCOMPARE(label->text(), title);
        // The space the text itself takes, since the label may be wider than its text. For a
        // centred text 50 wide in a label at x = 100 and 190 wide, it starts at 100 + (190 - 50) /
        // 2 = 170 and ends at 220. The full bar height makes only horizontal overlap count. The
        // label and the buttons must share a parent, because their geometries are compared
        // directly.
        const QRect inked(label->x() + (label->width() - label->fontMetrics().horizontalAdvance(label->text())) / 2, 0,
                          label->fontMetrics().horizontalAdvance(label->text()), bar->height());
        QVERIFY(!inked.intersects(back->geometry()));
        QVERIFY(!inked.intersects(saveButton->geometry()));
        // A short title again: every text is back (the bar makes its buttons anew).
        screen->setTitle(u"Гость"_s);
        // The old `back` pointer is used again on purpose, so the back button has to survive the
        // new layout. The save button is fetched afresh from its item below.
        QCOMPARE(back->title(), u"A"_s);
        saveButton = qobject_cast<kit::Button*>(save->view());
        QVERIFY(saveButton);
        QCOMPARE(saveButton->title(), u"Сохранить"_s);
        // The names follow the texts.
        save->setTitle(u"Готово"_s);
        QCOMPARE(qobject_cast<kit::Button*>(save->view())->accessibleName(), u"Готово"_s);
        QCOMPARE(back->accessibleName(), u"A"_s);
        QCOMPARE(label->text(), u"Гость"_s);
    }

    void hidingTheBackButtonLaterUpdatesTheBar()
    {
        Stack s;
        Screen* b = s.make(u"B"_s);
        s.nav->pushViewController(b, false);
        QVERIFY(s.nav->navigationBar()->isBackButtonShown());
        // B is already on top, so the bar has to follow the item's change now and not just read it
        // when a screen is pushed.
        b->navigationItem()->setHidesBackButton(true, true);
        QVERIFY(!s.nav->navigationBar()->isBackButtonShown());
        b->setTitle(u"Новое имя"_s);
        QCOMPARE(s.nav->navigationBar()->title(), u"Новое имя"_s);
    }

    void aScreenThatPopsItselfWhileAppearing()
    {
        // A screen that, on coming back into view, goes back at once: two pops in one action.
        Stack s;
        Screen* b = s.make(u"B"_s);
        s.nav->pushViewController(b, false);
        s.nav->pushViewController(s.make(u"C"_s), false);
        QPointer<ViewController> watchB(b);
        // Set only after both pushes; set earlier, the hook would pop B on its first appearance.
        // Now popping C brings B back, B's will-call pops B, and the second pop runs inside the
        // first.
        b->onWillAppear = [&s] { s.nav->popViewController(false); };
        s.log.clear();
        s.nav->popViewController(false);
        QCOMPARE(s.nav->viewControllers(), QList<ViewController*>{s.a});
        QVERIFY(s.a->isVisible());
        QVERIFY(s.log.endsWith(u"A.didAppear"_s));
        QCOMPARE(s.log.count(u"A.willAppear"_s), 1);
        // Does not fix how often B is told, only that an appearance which was begun is also ended.
        QCOMPARE(s.log.count(u"B.willAppear"_s), s.log.count(u"B.didDisappear"_s));
        QTRY_VERIFY(watchB.isNull());
    }

    void pushesInQuickSuccessionEndOnTheLast()
    {
        // Needed for the overlap: with animation on, the second push arrives while the first slide
        // is still under way.
        kit::Animations::setEnabled(true);
        Stack s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        Screen* b = s.make(u"B"_s);
        Screen* c = s.make(u"C"_s);
        s.nav->pushViewController(b, true);
        s.nav->pushViewController(c, true);
        // The stack changes at once; the screen follows.
        QCOMPARE(s.nav->viewControllers(), (QList<ViewController*>{s.a, b, c}));
        QCOMPARE(s.nav->navigationBar()->title(), u"C"_s);
        QTRY_VERIFY(!s.nav->isTransitioning());
        QVERIFY(c->isVisible());
        QVERIFY(!b->isVisible());
        QVERIFY(!s.a->isVisible());
        QCOMPARE(c->appearance(), ViewController::Appearance::appeared);
        QCOMPARE(b->appearance(), ViewController::Appearance::disappeared);
        // Every appearance of B was matched by a disappearance.
        QCOMPARE(s.log.count(u"B.willAppear"_s), s.log.count(u"B.didDisappear"_s));
        QCOMPARE(s.log.count(u"C.didAppear"_s), 1);
        // C fills the content area exactly, so the interrupted slide of B has left no shift in
        // position or size.
        QCOMPARE(c->geometry(), s.nav->findChild<QWidget*>(u"navigationContent"_s)->rect());
    }

    void aRootThatForwardsWhileLoading()
    {
        // The sign-in screen with a stored session goes on at once, before it has appeared.
        QStringList log;
        kit::Window window;
        auto* root = new Screen(u"A"_s, &log);
        auto* nav = new NavigationController(root);
        // The hook needs `nav`, so it can only be set once the controller exists, and it has to be
        // in place before the root loads its view. The push then happens in the middle of that
        // loading.
        root->onLoad = [&] { nav->pushViewController(new Screen(u"B"_s, &log), false); };
        window.setRootViewController(nav);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(nav->topViewController()->objectName(), u"B"_s);
        QVERIFY(nav->topViewController()->isVisible());
        QVERIFY(!root->isVisible());
        QCOMPARE(log.count(u"B.didAppear"_s), 1);
        // A may have been told nothing or been shown and hidden again; both leave the counts
        // equal.
        QCOMPARE(log.count(u"A.willAppear"_s), log.count(u"A.didDisappear"_s));
        QCOMPARE(root->appearance(), ViewController::Appearance::disappeared);
        // A lies under B in the stack although the user has not seen it, so there is a way back.
        QVERIFY(nav->navigationBar()->isBackButtonShown());
    }

    void barButtonItemsRunTheirActionOnlyWhenEnabled()
    {
        Stack s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        int taps = 0;
        auto* item = new kit::BarButtonItem(u"Сохранить"_s, kit::BarButtonItem::Style::plain, [&taps] { ++taps; });
        s.a->navigationItem()->setRightBarButtonItem(item);
        QCOMPARE(s.nav->navigationBar()->rightButtons().size(), 1);
        QAbstractButton* button = s.nav->navigationBar()->rightButtons().first();
        QCOMPARE(item->view(), button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        item->setEnabled(false);
        // The button is fetched again because the bar may replace its buttons when an item
        // changes; the pointer from above might be stale.
        QTest::mouseClick(s.nav->navigationBar()->rightButtons().first(), Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    void hidingTheBarGivesTheScreenItsRoom_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::newRow("at once") << false;
        QTest::newRow("animated") << true;
    }

    void hidingTheBarGivesTheScreenItsRoom()
    {
        QFETCH(bool, animated);
        Stack s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        const int full = s.window.height();
        QCOMPARE(s.a->height(), full - kit::NavigationBar::kHeight);
        kit::Animations::setEnabled(animated);
        s.nav->setNavigationBarHidden(true, true);
        // The hidden flag changes at once, while the screen's height and the bar's visibility
        // follow the animation. That is why the checks after it wait.
        QVERIFY(s.nav->isNavigationBarHidden());
        QTRY_COMPARE(s.a->height(), full);
        QTRY_VERIFY(!s.nav->navigationBar()->isVisible());
        s.nav->setNavigationBarHidden(false, true);
        QTRY_COMPARE(s.a->height(), full - kit::NavigationBar::kHeight);
        QVERIFY(s.nav->navigationBar()->isVisible());
    }

    void barColoursArePainted()
    {
        Stack s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.window));
        QColor bar;
        bar.setRgbF(0.18413597f, 0.4987284f, 0.9307379f);
        s.nav->navigationBar()->setBarTintColor(bar);
        s.nav->navigationBar()->setTitleTextColor(Qt::white);
        const QImage shot = s.nav->navigationBar()->grab().toImage();
        // The pixel sits near the corner, clear of the centred title, and root A has no back
        // button there. The colours are compared as 8-bit values because the image holds no finer
        // ones: a red of 0.18413597 becomes 47 of 255.
        QCOMPARE(QColor(shot.pixel(3, 3)).rgb(), bar.rgb());
        QCOMPARE(s.nav->navigationBar()->titleTextColor(), QColor(Qt::white));
    }

    void screensInsideATabBarFindTheNavigationController()
    {
        Stack s;
        auto* tabs = new kit::TabBarController;
        Screen* first = s.make(u"T1"_s);
        Screen* second = s.make(u"T2"_s);
        tabs->setViewControllers({first, second});
        s.nav->pushViewController(tabs, false);
        // The tab's screen is not itself on the stack, so the lookup has to climb through the tab
        // bar controller to reach the navigation controller.
        QCOMPARE(first->navigationController(), s.nav);
        QCOMPARE(second->tabBarController(), tabs);
        // The search starts above the controller, so the outermost one does not find itself.
        QCOMPARE(s.nav->navigationController(), nullptr);
    }

    void theMainScreenIsTheKeyWindow()
    {
        kit::Window window;
        window.setRootViewController(new ViewController);
        window.makeKeyAndVisible();
        QCOMPARE(kit::Window::keyWindow(), &window);
        // These bounds are those of the key window, not of the monitor. The window starts at its
        // default size, and after the resize below the reported width becomes 430.
        QCOMPARE(kit::Screen::mainBounds(), QRect(0, 0, kit::Window::kDefaultWidth, kit::Window::kDefaultHeight));
        window.resize(430, 900);
        QCOMPARE(kit::Screen::mainWidth(), 430);
        QCOMPARE(window.rootViewController()->size(), QSize(430, 900));
    }

    void storyboardMakesRegisteredScreensAndPlainOnesOtherwise()
    {
        // The same name gives the same storyboard object, as the check on "Main" below shows, so
        // anything registered earlier under this name is cleared first.
        kit::Storyboard& board = kit::Storyboard::named(u"TestBoard"_s);
        board.clear();
        QStringList log;
        board.registerViewController(u"Known"_s, [&log] { return new Screen(u"Known"_s, &log); });
        ViewController* known = board.instantiateViewController(u"Known"_s);
        ViewController* unknown = board.instantiateViewController(u"Later"_s);
        // Screen has no Q_OBJECT macro, so qobject_cast cannot tell it from a plain
        // ViewController; dynamic_cast can.
        QVERIFY(dynamic_cast<Screen*>(known));
        QVERIFY(!dynamic_cast<Screen*>(unknown));
        QCOMPARE(unknown->objectName(), u"Later"_s);
        QVERIFY(board.contains(u"Known"_s));
        // Asking for an unknown name yields a plain screen that carries the name, but does not
        // register it.
        QVERIFY(!board.contains(u"Later"_s));
        QVERIFY(&kit::Storyboard::main() == &kit::Storyboard::named(u"Main"_s));
        // Neither screen was given to a window or a controller, so the test deletes them itself.
        delete known;
        delete unknown;
    }
};

QTEST_MAIN(TestNavigation)
#include "tst_Navigation.moc"
