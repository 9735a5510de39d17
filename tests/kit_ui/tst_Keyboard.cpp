// The kit's keyboard, with real key presses through the window system offscreen: Tab order,
// the focus ring, pressing buttons and switches, arrow keys in lists, Escape and Alt+Left.
#include "kit/ui/AlertController.h"
#include "kit/ui/Animations.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/DropDown.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ImageZoomView.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/Window.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A key as the user presses it: through the window, to whatever has the focus.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes to the QWindow and Qt picks the receiver, as with a real keyboard; sent
    // straight to a widget it would skip that choice. windowHandle() is null until the native
    // window exists, so activate() has to come first.
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// An empty string means either that nothing has the focus or that the focused widget has no name,
// so a widget a test wants to recognise needs an object name.
QString focusedName()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

// Callers check the result before they press keys, because the focus widget they read afterwards
// belongs to the active window.
bool activate(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// Returns the widget with its own type, so a call can be wrapped round new and chained on, as with
// hide() and setEnabled() below.
template <class W> W* place(W* widget, const QString& name, const QRect& geometry)
{
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// A 390 x 844 window whose one screen holds controls made out of reading order.
struct FormScreen {
    kit::Window window;
    kit::ViewController* screen = new kit::ViewController;
    QWidget* panel;
    kit::Button* covered;
    int presses = 0;

    FormScreen()
    {
        // Made bottom first; the screen must still be read from the top.
        auto* right = place(new kit::Button(u"Справа"_s, screen), u"right"_s, QRect(220, 400, 150, 44));
        // Its top edge is 4 pixels below that of the right button, yet Tab is expected here first.
        // Sorting by the top edge alone would give the wrong order; controls that share a row must
        // be read from left to right.
        auto* left = place(new kit::Button(u"Слева"_s, screen), u"left"_s, QRect(20, 404, 150, 44));
        place(new kit::Button(u"Скрыта"_s, screen), u"hidden"_s, QRect(20, 300, 150, 44))->hide();
        place(new kit::Button(u"Недоступна"_s, screen), u"disabled"_s, QRect(20, 250, 150, 44))->setEnabled(false);
        auto* field = place(new kit::TextField(screen), u"field"_s, QRect(20, 100, 250, 44));
        field->setPlaceholder(u"Логин"_s);
        place(new kit::Switch(screen), u"switch"_s, QRect(300, 106, 51, 31));
        // It has no object name, so a Tab stop on it would show up as an empty string in the list
        // that tabs() returns.
        new QLabel(u"Подпись"_s, screen);
        // The panel gives one test something to cover without covering the other controls. The
        // button's place is relative to it, so the button starts at y = 620 on the screen.
        panel = place(new QWidget(screen), u"panel"_s, QRect(0, 600, 390, 100));
        covered = place(new kit::Button(u"Под крышкой"_s, panel), u"covered"_s, QRect(20, 20, 150, 44));
        QObject::connect(covered, &QAbstractButton::clicked, [this] { ++presses; });
        Q_UNUSED(left);
        Q_UNUSED(right);
        window.setRootViewController(screen);
    }

    // Notes the focus after each press, so the control that had the focus at the start is not in
    // the list unless the tabbing comes round to it. Shift+Tab is sent as Key_Backtab with Shift
    // held, which is how Qt reports it.
    QStringList tabs(int count, bool forward = true)
    {
        QStringList seen;
        for (int i = 0; i < count; ++i) {
            press(&window, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            seen.append(focusedName());
        }
        return seen;
    }
};

// A grid of two columns of cells, each with one button, in a 390 x 600 window.
class GridCell : public kit::CollectionViewCell {
public:
    GridCell() : button(new kit::Button(this)) { button->setGeometry(10, 10, 120, 40); }
    kit::Button* button;
};

// Cells are reused, so title and object name are written at each request; otherwise a recycled
// cell would answer to the name of an item it showed before. A test may change count, but has to
// call reloadData() for the view to notice.
class Grid : public kit::CollectionViewDataSource {
public:
    int count = 100;
    int numberOfItemsInSection(kit::CollectionView*, int) override { return count; }
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* view, const kit::IndexPath& ip) override
    {
        auto* cell = view->dequeueReusableCell<GridCell>(u"Grid"_s, ip);
        cell->button->setTitle(u"Пункт %1"_s.arg(ip.item));
        cell->button->setObjectName(u"item%1"_s.arg(ip.item));
        return cell;
    }
};

struct GridScreen {
    kit::Window window;
    kit::ViewController* screen = new kit::ViewController;
    kit::CollectionView* view = new kit::CollectionView(screen);
    Grid grid;

    // The columns share the 390 pixels with no gaps, and rows are 100 high, so six rows fill the
    // 600 pixel view: items 0 to 11 with two columns, 0 to 5 with one. The tests count on this to
    // know when a move must scroll.
    explicit GridScreen(int columns = 2)
    {
        auto* layout = new kit::FlowLayout;
        layout->setItemSize(QSizeF(390.0 / columns, 100));
        layout->setMinimumLineSpacing(0);
        layout->setMinimumInteritemSpacing(0);
        view->setCollectionViewLayout(layout);
        // The name has to be the one that Grid passes to dequeueReusableCell.
        view->registerCell<GridCell>(u"Grid"_s);
        view->setDataSource(&grid);
        window.setRootViewController(screen);
        window.resize(390, 600);
        view->setGeometry(0, 0, 390, 600);
    }

    // Whether the item's cell is wholly inside the list's viewport.
    bool wholeInView(int item) const
    {
        // An item may have no cell at all, which counts as not in view. A cell that is cut off by
        // the viewport's edge fails as well.
        kit::CollectionViewCell* cell = view->cellForItem(kit::IndexPath::forItem(item));
        return cell && cell->isVisible() && view->viewport()->rect().contains(cell->geometry());
    }
};

// Two screens on a stack; the top one may hide its back button.
struct Stack {
    kit::Window window;
    kit::ViewController* root = new kit::ViewController;
    // A QPointer, because going back can destroy this screen while the Stack lives on; the pointer
    // then reads as null and the destructor leaves it alone.
    QPointer<kit::ViewController> second = new kit::ViewController;
    kit::NavigationController* nav = new kit::NavigationController(root);
    kit::Button* rootButton = new kit::Button(u"Дальше"_s, root);

    // A second screen that was never pushed belongs to no window.
    ~Stack()
    {
        if (second && !second->parentWidget())
            delete second.data();
    }

    // Only the root screen goes on the stack here. The tests push the second one themselves, after
    // they have set it up.
    Stack()
    {
        root->setTitle(u"Первый"_s);
        second->setTitle(u"Второй"_s);
        rootButton->setObjectName(u"next"_s);
        rootButton->setGeometry(20, 100, 150, 44);
        window.setRootViewController(nav);
    }
};

// A screen that counts the questions before it is left (in `asked`, which outlives it once it has
// gone) and keeps itself while `keeps` is set.
class KeepingScreen : public kit::ViewController {
public:
    explicit KeepingScreen(int* asked) : m_asked(asked) {}
    bool keeps = true;
    // The answer false keeps the screen on the stack. Each call is counted, so a test can tell a
    // refused way back from one that never asked.
    bool shouldPopOnBack() override
    {
        ++*m_asked;
        return !keeps;
    }

private:
    int* m_asked;
};

} // namespace

// Each test builds its own window, activates it, sends keys through press() and then reads the
// focus widget, a counter or the navigation stack. Where the outcome may arrive through the event
// loop, the QTRY macros poll for it instead of checking once.
class TestKeyboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so none of them
    // has to wait for animations to play.
    void init() { kit::Animations::setEnabled(false); }

    void tabGoesThroughTheControlsInReadingOrder()
    {
        FormScreen s;
        QVERIFY(activate(&s.window));
        // No stop on the screen, the label, the hidden or the disabled button; both ways round.
        QCOMPARE(s.tabs(6), QStringList({u"field"_s, u"switch"_s, u"left"_s, u"right"_s, u"covered"_s, u"field"_s}));
        QCOMPARE(s.tabs(5, false), QStringList({u"covered"_s, u"right"_s, u"left"_s, u"switch"_s, u"field"_s}));
    }

    void aCoverKeepsTheKeysFromWhatItCovers()
    {
        FormScreen s;
        QVERIFY(activate(&s.window));
        // The button has the focus before the cover appears, so this tests a control that was
        // focused already and not just the Tab order.
        s.covered->setFocus(Qt::TabFocusReason);
        auto* overlay = kit::LoadingOverlay::show(s.panel);
        press(&s.window, Qt::Key_Space);
        press(&s.window, Qt::Key_Return);
        QCOMPARE(s.presses, 0);
        // Five presses are enough for a full round of the form, even with the covered button among
        // the stops.
        QVERIFY(!s.tabs(5).contains(u"covered"_s));

        overlay->remove();
        QTRY_VERIFY(!overlay->isVisible());
        QVERIFY(s.tabs(5).contains(u"covered"_s));
        // This loop ends only if Tab can reach the button. The check above has just shown that it
        // can and returns from the test if not.
        while (focusedName() != u"covered"_s)
            press(&s.window, Qt::Key_Tab);
        press(&s.window, Qt::Key_Return);
        // One press in all, so neither of the two keys sent under the cover was kept and delivered
        // later.
        QCOMPARE(s.presses, 1);
    }

    void spaceAndEnterPressTheFocusedControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::newRow("button, space") << u"left"_s << int(Qt::Key_Space);
        QTest::newRow("button, return") << u"left"_s << int(Qt::Key_Return);
        QTest::newRow("button, keypad enter") << u"left"_s << int(Qt::Key_Enter);
        QTest::newRow("switch, space") << u"switch"_s << int(Qt::Key_Space);
        QTest::newRow("switch, return") << u"switch"_s << int(Qt::Key_Return);
    }

    void spaceAndEnterPressTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        FormScreen s;
        QVERIFY(activate(&s.window));
        auto* button = s.screen->findChild<QAbstractButton*>(control);
        QVERIFY(button);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // Null for the plain button. The second spy then does not exist, which is why it is read
        // only inside the check on flip below.
        auto* flip = qobject_cast<kit::Switch*>(button);
        std::unique_ptr<QSignalSpy> flipped(flip ? new QSignalSpy(flip, &kit::Switch::valueChanged) : nullptr);
        while (focusedName() != control)
            press(&s.window, Qt::Key_Tab);
        press(&s.window, Qt::Key(key));
        // Exactly one click for a key press and its release: a control that acted on both would
        // give two.
        QCOMPARE(clicked.count(), 1);
        if (flip) {
            // The form leaves its switch off, so a single flip ends in on, while a double one
            // would end in off again.
            QVERIFY(flip->isOn());
            QCOMPARE(flipped->count(), 1);
        }
    }

    void theRingFollowsTheKeyboardFocusAndGoesWithAClick()
    {
        FormScreen s;
        QVERIFY(activate(&s.window));
        QTest::mouseClick(s.screen, Qt::LeftButton);
        QCOMPARE(kit::FocusRing::current(), nullptr); // nothing typed since the click
        while (focusedName() != u"left"_s)
            press(&s.window, Qt::Key_Tab);
        kit::FocusRing* ring = kit::FocusRing::current();
        QVERIFY(ring);
        auto* left = s.screen->findChild<QWidget*>(u"left"_s);
        QCOMPARE(ring->target(), left);
        // Drawn over the button's edge in the ring's blue.
        const QImage image = s.window.grab(QRect(left->mapTo(&s.window, QPoint(0, 0)), left->size())).toImage();
        const QColor edge = image.pixelColor(image.width() / 2, 1);
        QVERIFY2(edge.blue() > 200 && edge.red() < 80, qPrintable(edge.name()));

        press(&s.window, Qt::Key_Tab);
        // Polled, as the ring may follow the focus a little later. The condition also covers a
        // moment with no ring at all, when current() is null.
        QTRY_COMPARE(kit::FocusRing::current() ? kit::FocusRing::current()->target() : nullptr,
                     s.screen->findChild<QWidget*>(u"right"_s));
        // The field does take the focus from this click, but focus that comes from the mouse must
        // not bring a ring.
        QTest::mouseClick(s.screen->findChild<QWidget*>(u"field"_s), Qt::LeftButton);
        QTRY_COMPARE(kit::FocusRing::current(), nullptr);
    }

    void arrowKeysMoveBetweenItemsAndKeepTheFocusedOneInView_data()
    {
        // Each row starts on item 0, and item is where the focus must end. Right and then Down in
        // two columns goes from 0 to 1 to 3. Twelve times Down goes 12 x 2 = 24 items on, to a row
        // that starts at y = 1200, twice the height of the view. In the list of 100 items, 120
        // presses stop at 99 and do not wrap round.
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("item");
        QTest::newRow("grid: right") << 2 << QList<int>{Qt::Key_Right} << 1;
        QTest::newRow("grid: down keeps the column") << 2 << QList<int>{Qt::Key_Right, Qt::Key_Down} << 3;
        QTest::newRow("grid: up from the top stays") << 2 << QList<int>{Qt::Key_Up} << 0;
        QTest::newRow("grid: left from the first stays") << 2 << QList<int>{Qt::Key_Left} << 0;
        QTest::newRow("grid: down past the viewport") << 2 << QList<int>(12, Qt::Key_Down) << 24;
        QTest::newRow("grid: down and back up")
            << 2 << (QList<int>(12, Qt::Key_Down) + QList<int>(12, Qt::Key_Up)) << 0;
        QTest::newRow("list: down") << 1 << QList<int>(9, Qt::Key_Down) << 9;
        QTest::newRow("list: down to the end") << 1 << QList<int>(120, Qt::Key_Down) << 99;
    }

    void arrowKeysMoveBetweenItemsAndKeepTheFocusedOneInView()
    {
        QFETCH(int, columns);
        QFETCH(QList<int>, keys);
        QFETCH(int, item);
        GridScreen s(columns);
        QVERIFY(activate(&s.window));
        // The view holds the window's only controls, so the first Tab enters it at item 0.
        press(&s.window, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"item0"_s);
        for (int key : keys)
            press(&s.window, Qt::Key(key));
        QCOMPARE(focusedName(), u"item%1"_s.arg(item));
        QVERIFY(s.wholeInView(item));
    }

    void tabWalksOnPastTheItemsInView()
    {
        GridScreen s(1);
        QVERIFY(activate(&s.window));
        // Rows 0 to 5 fit in the view, so from item 6 on each step has to scroll and may need a
        // cell that did not exist before. Looking after each press catches a skipped item, which
        // the end result alone could hide.
        for (int i = 0; i < 15; ++i) {
            press(&s.window, Qt::Key_Tab);
            QCOMPARE(focusedName(), u"item%1"_s.arg(i));
            QVERIFY(s.wholeInView(i));
        }
        // Starts at 13 because the focus is already on item 14.
        for (int i = 13; i >= 0; --i) {
            press(&s.window, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focusedName(), u"item%1"_s.arg(i));
            QVERIFY(s.wholeInView(i));
        }
    }

    // Coming into a list scrolled away from its ends, Tab goes to its first item and Shift+Tab (from
    // the control before it, round the window's end) to its last, each brought into view.
    void comingIntoAScrolledListStartsAtItsEnd_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("item");
        QTest::newRow("Tab") << true << 0;
        QTest::newRow("Shift+Tab") << false << 99;
    }
    void comingIntoAScrolledListStartsAtItsEnd()
    {
        QFETCH(bool, forward);
        QFETCH(int, item);
        GridScreen s(1);
        auto* before = new kit::Button(u"Перед списком"_s, s.screen);
        before->setObjectName(u"before"_s);
        before->setGeometry(0, 0, 390, 50);
        s.view->setGeometry(0, 50, 390, 550);
        QVERIFY(activate(&s.window));
        s.view->scrollToItem(kit::IndexPath::forItem(50), kit::CollectionView::ScrollPosition::top);
        // Makes sure of the starting point: with either end already in view, the test could pass
        // without any scrolling.
        QVERIFY(s.wholeInView(50) && !s.wholeInView(0) && !s.wholeInView(99));
        // This button is the first stop in the window, so Shift+Tab from it goes round to the end
        // of the order, which is inside the list.
        before->setFocus(Qt::TabFocusReason);
        if (forward)
            press(&s.window, Qt::Key_Tab);
        else
            press(&s.window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), u"item%1"_s.arg(item));
        QVERIFY(s.wholeInView(item));
        // And on from there, within the list.
        press(&s.window, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        // One step further the same way: item 1 after Tab, item 98 after Shift+Tab.
        QCOMPARE(focusedName(), u"item%1"_s.arg(forward ? item + 1 : item - 1));
    }

    // A reload (or a new page) makes every row anew; the focus stays on the same item's control
    // instead of jumping to the next control of the window, and Tab goes on from there.
    void theFocusStaysOnItsItemWhenTheListReloads_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("after");
        QTest::newRow("reload") << 100 << u"item7"_s;
        QTest::newRow("a page more") << 120 << u"item7"_s;
        QTest::newRow("the item is gone") << 5 << QString();
    }
    void theFocusStaysOnItsItemWhenTheListReloads()
    {
        QFETCH(int, count);
        QFETCH(QString, after);
        GridScreen s(1);
        auto* other = new kit::Button(&s.window);
        other->setTitle(u"Другая"_s);
        other->setObjectName(u"other"_s);
        // A control outside the list, where the focus could land if the reload lost its place.
        other->setGeometry(0, 560, 390, 40);
        other->show();
        QVERIFY(activate(&s.window));
        // Eight presses, counted from no focus at all, end on item 7. That is beyond the six rows
        // that fit at first, so the list has scrolled by the time it reloads.
        for (int i = 0; i < 8; ++i)
            press(&s.window, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"item7"_s);
        s.grid.count = count;
        s.view->reloadData();
        // Lets events that the reload has posted run before the focus is looked at.
        QCoreApplication::processEvents();
        // With five items left there is no item 7 to return to. The test then asks only that the
        // focus has not jumped to the button outside the list.
        if (after.isEmpty()) {
            QVERIFY(focusedName() != u"other"_s);
            return;
        }
        QCOMPARE(focusedName(), after);
        press(&s.window, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"item8"_s);
    }

    void aCellWithoutControlsIsAStopAndEnterTapsIt()
    {
        class Plain : public kit::CollectionViewCell {};
        // Data source and delegate in one, and declared before the window: locals are destroyed in
        // reverse order, so it outlives the view that points to it.
        class Source : public kit::CollectionViewDataSource, public kit::CollectionViewDelegate {
        public:
            QList<int> tapped;
            int numberOfItemsInSection(kit::CollectionView*, int) override { return 3; }
            kit::CollectionViewCell* cellForItemAt(kit::CollectionView* view, const kit::IndexPath& ip) override
            {
                auto* cell = view->dequeueReusableCell(u"Plain"_s, ip);
                cell->setObjectName(u"row%1"_s.arg(ip.item));
                return cell;
            }
            void didSelectItemAt(kit::CollectionView*, const kit::IndexPath& ip) override { tapped.append(ip.item); }
        } source;
        kit::Window window;
        auto* screen = new kit::ViewController;
        auto* view = new kit::CollectionView(screen);
        // The cast relies on a new CollectionView starting with a FlowLayout. If that default
        // changes, this line has to set a layout of its own.
        static_cast<kit::FlowLayout*>(view->collectionViewLayout())->setItemSize(QSizeF(390, 60));
        view->registerCell<Plain>(u"Plain"_s);
        view->setDataSource(&source);
        view->setDelegate(&source);
        view->setGeometry(0, 0, 390, 600);
        window.setRootViewController(screen);
        QVERIFY(activate(&window));
        // Tab stops on row 0, Down moves to row 1 and Return taps it, Tab moves to row 2 and Space
        // taps it. Row 0 is missing from the result because getting the focus does not count as a
        // tap.
        press(&window, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"row0"_s);
        press(&window, Qt::Key_Down);
        press(&window, Qt::Key_Return);
        press(&window, Qt::Key_Tab);
        press(&window, Qt::Key_Space);
        QCOMPARE(source.tapped, QList<int>({1, 2}));
    }

    void escapeAndAltLeftGoBackOneScreen_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("focusOnAControl");
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("escape in a text field") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("alt+left") << int(Qt::Key_Left) << int(Qt::AltModifier) << false;
        QTest::newRow("alt+left in a text field") << int(Qt::Key_Left) << int(Qt::AltModifier) << true;
    }

    void escapeAndAltLeftGoBackOneScreen()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, focusOnAControl);
        Stack s;
        auto* field = new kit::TextField(s.second);
        field->setGeometry(20, 100, 200, 44);
        field->setText(u"текст"_s);
        QVERIFY(activate(&s.window));
        s.nav->pushViewController(s.second, false);
        QTRY_COMPARE(s.nav->topViewController(), s.second);
        if (focusOnAControl) {
            // The bar's back button comes first, then the field.
            press(&s.window, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), s.nav->navigationBar()->backButton());
            press(&s.window, Qt::Key_Tab);
            QVERIFY(field->hasFocus());
            // The cursor stands inside the five letters, where an arrow to the left still has room
            // to move it. Alt+Left must go back a screen all the same.
            field->setCursorPosition(3);
        }
        press(&s.window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(s.nav->viewControllers(), QList<kit::ViewController*>({s.root}));
        // At the root there is nowhere to go.
        press(&s.window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Checked after a second press of the same key: the root screen has to stay on the stack.
        QCOMPARE(s.nav->viewControllers(), QList<kit::ViewController*>({s.root}));
    }

    // The screen on top is asked before each of the three ways back; one that keeps itself stays.
    void aScreenIsAskedBeforeItIsLeft()
    {
        // The Stack's own second screen is never pushed in this test, so its destructor has to
        // free it.
        Stack s;
        QVERIFY(activate(&s.window));
        int asked = 0;
        KeepingScreen* keeping = new KeepingScreen(&asked);
        s.nav->pushViewController(keeping, false);
        QTRY_COMPARE(s.nav->topViewController(), keeping);
        press(&s.window, Qt::Key_Escape);
        press(&s.window, Qt::Key_Left, Qt::AltModifier);
        QTest::mouseClick(s.nav->navigationBar()->backButton(), Qt::LeftButton);
        // One question for each way back. A way that skipped the question, or asked twice, would
        // change the sum.
        QCOMPARE(asked, 3);
        QCOMPARE(s.nav->topViewController(), keeping);
        // The next question is answered with yes, so a single Escape is enough to leave. The count
        // is in a local variable and can be read even once the screen has gone.
        keeping->keeps = false;
        press(&s.window, Qt::Key_Escape);
        QCOMPARE(asked, 4);
        QTRY_COMPARE(s.nav->viewControllers(), QList<kit::ViewController*>({s.root}));
    }

    void noWayBackPastAHiddenBackButton()
    {
        Stack s;
        QVERIFY(activate(&s.window));
        // With this set, the two keys must respect the hidden button as well; otherwise they would
        // be a way round it.
        s.second->navigationItem()->setHidesBackButton(true);
        s.nav->pushViewController(s.second, false);
        QTRY_COMPARE(s.nav->topViewController(), s.second);
        press(&s.window, Qt::Key_Escape);
        press(&s.window, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(s.nav->topViewController(), s.second);
    }

    void escapeClosesWhatIsOnTopFirst_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("menu") << u"menu"_s;
        QTest::newRow("alert") << u"alert"_s;
        QTest::newRow("zoomed photograph") << u"zoom"_s;
        QTest::newRow("picker") << u"picker"_s;
    }

    // Escape closes the menu, the alert (by its cancel action), the zoomed photograph or the picker
    // and nothing else; the next Escape goes back.
    void escapeClosesWhatIsOnTopFirst()
    {
        QFETCH(QString, what);
        Stack s;
        QVERIFY(activate(&s.window));
        s.nav->pushViewController(s.second, false);
        QTRY_COMPARE(s.nav->topViewController(), s.second);

        kit::DropDown menu;
        auto* image = new kit::ImageView(u"ic_logo"_s, s.second);
        image->setGeometry(20, 300, 100, 100);
        kit::ImageZoomView zoom(image);
        auto* field = new kit::TextField(s.second);
        field->setGeometry(20, 100, 200, 44);
        auto* picker = new kit::DatePicker(kit::DatePicker::Mode::date, s.second);
        // The second screen is on display by now, so children added to it have to be shown by
        // hand.
        image->show();
        field->show();
        int cancelled = 0;
        field->setInputView(picker);
        // Done does nothing. Cancel is counted and ends the editing, which takes the picker away
        // with it, so a count of one shows that Escape went through Cancel.
        kit::Toolbar* toolbar = kit::Toolbar::doneCancel([] {},
                                                         [&] {
                                                             ++cancelled;
                                                             field->resignFirstResponder();
                                                         });
        toolbar->setParent(s.second);
        field->setInputAccessoryView(toolbar);
        // Set by the branch that opens something and called after that branch has ended. It
        // captures by reference, so it may use only variables of the whole function, not the alert
        // pointer declared inside its branch.
        std::function<bool()> closed;
        if (what == u"menu"_s) {
            menu.setDataSource({u"Один"_s, u"Два"_s});
            menu.setAnchorView(s.second);
            menu.show();
            QVERIFY(menu.isShown());
            closed = [&] { return !menu.isShown(); };
        } else if (what == u"alert"_s) {
            auto* alert = new kit::AlertController(u"Вопрос"_s, QString());
            alert->addAction(kit::AlertAction(u"Да"_s, kit::AlertAction::Style::defaultStyle));
            alert->addAction(kit::AlertAction(u"Нет"_s, kit::AlertAction::Style::cancel, [&] { ++cancelled; }));
            s.second->present(alert, false);
            // The second screen presents the alert, but the navigation controller is asked whether
            // it is still there. The count shows that the cancel action ran and the alert did not
            // merely vanish.
            closed = [&] { return cancelled == 1 && !s.nav->presentedViewController(); };
        } else if (what == u"zoom"_s) {
            zoom.present();
            QTRY_VERIFY(zoom.isVisible());
            closed = [&] { return !zoom.isPresented(); };
        } else {
            // The picker is the field's input view, so it is opened by starting to edit the field.
            QTest::mouseClick(field, Qt::LeftButton);
            QTRY_VERIFY(picker->isVisible());
            closed = [&] { return cancelled == 1 && !picker->isVisible(); };
        }
        press(&s.window, Qt::Key_Escape);
        QTRY_VERIFY(closed());
        // The first Escape must be used up by what it closed, with the screen below still in
        // place.
        QCOMPARE(s.nav->topViewController(), s.second);
        // The photograph's view has to be hidden before the next key. This is a separate check
        // because the condition above reads isPresented() and not visibility.
        QTRY_VERIFY(!zoom.isVisible());
        press(&s.window, Qt::Key_Escape);
        QTRY_COMPARE(s.nav->topViewController(), s.root);
    }

    void theMenuWorksFromTheKeyboard()
    {
        Stack s;
        kit::DropDown menu;
        QList<int> chosen;
        menu.setDataSource({u"Один"_s, u"Два"_s, u"Три"_s});
        menu.setAnchorView(s.rootButton);
        menu.setSelectionAction([&](int index, const QString&) { chosen.append(index); });
        QObject::connect(s.rootButton, &QAbstractButton::clicked, [&] { menu.show(); });
        QVERIFY(activate(&s.window));
        press(&s.window, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"next"_s);
        press(&s.window, Qt::Key_Space);
        QVERIFY(menu.isShown());
        // Opening the menu moves the focus to its first row, so the arrows work at once.
        QCOMPARE(focusedName(), u"dropDownCell0"_s);
        // Down, Down and Up go from row 0 to 1 to 2 and back to 1.
        press(&s.window, Qt::Key_Down);
        press(&s.window, Qt::Key_Down);
        press(&s.window, Qt::Key_Up);
        QCOMPARE(focusedName(), u"dropDownCell1"_s);
        // Tab stays in the menu: what is under it is covered.
        press(&s.window, Qt::Key_Tab);
        QCOMPARE(focusedName(), u"dropDownCell2"_s);
        press(&s.window, Qt::Key_Return);
        QCOMPARE(chosen, QList<int>({2}));
        QVERIFY(!menu.isShown());
        // Once the menu closes, the focus goes back to the button that opened it, so the Return
        // below can open it again.
        QTRY_COMPARE(focusedName(), u"next"_s);

        press(&s.window, Qt::Key_Return);
        QVERIFY(menu.isShown());
        press(&s.window, Qt::Key_Escape);
        QVERIFY(!menu.isShown());
        QTRY_COMPARE(focusedName(), u"next"_s);
        // Still the one choice from before: closing with Escape does not run the selection action.
        QCOMPARE(chosen, QList<int>({2}));
    }

    void alertButtonsTakeTabAndEnter()
    {
        Stack s;
        QVERIFY(activate(&s.window));
        QStringList chosen;
        auto* alert = new kit::AlertController(u"Открыть?"_s, QString());
        alert->addAction(
            kit::AlertAction(u"Открыть"_s, kit::AlertAction::Style::defaultStyle, [&] { chosen.append(u"open"_s); }));
        alert->addAction(
            kit::AlertAction(u"Отмена"_s, kit::AlertAction::Style::cancel, [&] { chosen.append(u"cancel"_s); }));
        s.root->present(alert, false);
        // The alert itself takes the focus first and no button is chosen yet, so a first Tab is
        // needed to reach one.
        QTRY_VERIFY(alert->hasFocus());
        // Cancel sits on the left of a pair: it comes first; Tab never leaves the alert.
        press(&s.window, Qt::Key_Tab);
        QCOMPARE(qobject_cast<QAbstractButton*>(QApplication::focusWidget())->text(), u"Отмена"_s);
        // With two buttons, one Tab goes to the other and the next comes back round to Cancel.
        press(&s.window, Qt::Key_Tab);
        press(&s.window, Qt::Key_Tab);
        QCOMPARE(qobject_cast<QAbstractButton*>(QApplication::focusWidget())->text(), u"Отмена"_s);
        press(&s.window, Qt::Key_Return);
        // The whole list is compared, so the other action must not have run and Cancel must have
        // run just once.
        QTRY_COMPARE(chosen, QStringList({u"cancel"_s}));
    }
};

// Supplies main() with a QApplication, which widgets need. The include after it brings in the moc
// output, needed here because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestKeyboard)
#include "tst_Keyboard.moc"
