/*
 * Drives a drop-down menu, a full-window zoom view and a tab bar controller with synthetic mouse
 * clicks and checks what ends up on screen. The menu tests share MenuScreen, whose constructor
 * wires window, navigation button, menu and cells together; open() clicks that button, and the
 * chosen row comes back through the selection action into a list the test compares. The zoom and
 * tab tests build their own windows.
 */
#include "kit/ui/Animations.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/DropDown.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ImageZoomView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TabBarItem.h"
#include "kit/ui/Window.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QtTest>

#include "Touch.h"

using namespace Qt::StringLiterals;

namespace {

// A menu row with an icon before the text.
class IconCell : public kit::DropDownCell {
public:
    IconCell() : icon(new kit::ImageView(this))
    {
        icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
        icon->setFixedSize(24, 24);
        // Both indexes count from the front of the layout: the icon goes in at 0, then the gap at
        // 1, ahead of whatever the base class put there.
        contentLayout()->insertWidget(0, icon, 0, Qt::AlignVCenter);
        contentLayout()->insertSpacing(1, 12);
    }
    kit::ImageView* icon;
};

// kMenu and kIcons run in parallel: option i carries icon i, so a row added or moved in one list
// must change in the other too.
const QStringList kMenu{u"Личные данные"_s,     u"Гости"_s,        u"Журнал"_s,
                        u"Смена отображения"_s, u"Смена пароля"_s, u"Выход"_s};
const QStringList kIcons{u"ic_visitor"_s,   u"ic_guests"_s,     u"ic_flag"_s,
                         u"ic_dashboard"_s, u"ic_lock_reset"_s, u"ic_exit"_s};

// A screen with a menu button in its navigation bar and the menu anchored to it.
struct MenuScreen {
    kit::Window window;
    kit::ViewController* screen = new kit::ViewController;
    kit::NavigationController* nav = new kit::NavigationController(screen);
    kit::DropDown menu;
    kit::BarButtonItem* button;
    QList<QPair<int, QString>> chosen;

    MenuScreen()
    {
        // The handler captures this and reads button only when it runs; capturing button itself
        // would copy a pointer not yet set. The handlers hold this object's address, so a
        // MenuScreen must not be copied or moved.
        button = kit::BarButtonItem::withImage(u"ic_menu"_s, [this] {
            menu.setAnchor(button);
            menu.show();
        });
        screen->navigationItem()->setRightBarButtonItem(button);
        menu.setDataSource(kMenu);
        menu.setCellClass<IconCell>();
        menu.setCustomCellConfiguration([](int index, const QString&, kit::DropDownCell* cell) {
            // The cast relies on setCellClass<IconCell>() above. The range check keeps a menu with
            // more options than icons from reading past kIcons.
            auto* row = static_cast<IconCell*>(cell);
            if (index >= 0 && index < kIcons.size())
                row->icon->setImageNamed(kIcons.at(index));
        });
        menu.setSelectionAction([this](int index, const QString& item) { chosen.append({index, item}); });
        window.setRootViewController(nav);
        window.show();
    }
    void open() { QTest::mouseClick(static_cast<QAbstractButton*>(button->view()), Qt::LeftButton); }
};

} // namespace

class TestPopups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before each test function and data row, so a zoom test that fails before
    // its own reset cannot leave animations on for the next one.
    void init() { kit::Animations::setEnabled(false); }

    void menuOpensUnderItsButtonWithIconsAndReportsTheChoice()
    {
        MenuScreen m;
        QVERIFY(QTest::qWaitForWindowExposed(&m.window));
        m.open();
        QVERIFY(m.menu.isShown());
        const QList<kit::DropDownCell*> cells = m.menu.cells();
        QCOMPARE(cells.size(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(cells.at(i)->optionLabel()->text(), kMenu.at(i));
            QCOMPARE(static_cast<IconCell*>(cells.at(i))->icon->imageName(), kIcons.at(i));
        }
        QWidget* list = m.menu.listView();
        QWidget* anchor = m.button->view();
        // Both points are mapped to the window so that they can be compared. The anchor's height
        // is the first y below it: a button at y 10 and 40 high puts the list at 50.
        QCOMPARE(list->mapTo(&m.window, QPoint(0, 0)).y(), anchor->mapTo(&m.window, QPoint(0, anchor->height())).y());
        QVERIFY(list->mapTo(&m.window, QPoint(list->width(), 0)).x() <= m.window.width());

        // A tap on "Журнал".
        QTest::mouseClick(list, Qt::LeftButton, {}, cells.at(2)->geometry().center());
        QCOMPARE(m.chosen, (QList<QPair<int, QString>>{{2, u"Журнал"_s}}));
        QVERIFY(!m.menu.isShown());
    }

    // An option too long for a line of a narrow menu wraps, its row grows to hold it, and a tap
    // anywhere on a row, also below where a row of the usual height would end, chooses that row.
    void aLongOptionWrapsItsRowAndTapsFindTheirRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<qreal>("where"); // how far down the row, as a fraction of its height
        QTest::newRow("the tall row, low") << 3 << 0.9;
        QTest::newRow("the tall row, high") << 3 << 0.1;
        QTest::newRow("the row after it, low") << 4 << 0.9;
        QTest::newRow("the last row, low") << 5 << 0.9;
    }
    void aLongOptionWrapsItsRowAndTapsFindTheirRow()
    {
        QFETCH(int, row);
        QFETCH(qreal, where);
        MenuScreen m;
        QStringList items = kMenu;
        items[3] = u"Смена отображения барьеров на главном экране"_s;
        m.menu.setDataSource(items);
        m.menu.setWidth(200);
        QVERIFY(QTest::qWaitForWindowExposed(&m.window));
        m.open();
        const QList<kit::DropDownCell*> cells = m.menu.cells();
        QCOMPARE(cells.size(), 6);
        QLabel* label = cells.at(3)->optionLabel();
        QCOMPARE(label->text(), items.at(3));
        // Two line spacings more than a one-line row: with a 44 px row and 20 px spacing, the tall
        // row needs 84 px or more.
        QVERIFY2(
            cells.at(3)->height() >= cells.at(2)->height() + 2 * label->fontMetrics().lineSpacing(),
            qPrintable(u"row %1 px, a one-line row %2 px"_s.arg(cells.at(3)->height()).arg(cells.at(2)->height())));
        QVERIFY(label->heightForWidth(label->width()) <= label->height());
        // QRect::bottom() is top plus height minus 1, so rows without gap or overlap follow at
        // bottom() + 1: a row at y 0, 44 high, has bottom 43 and the next begins at 44.
        for (int i = 1; i < cells.size(); ++i)
            QCOMPARE(cells.at(i)->y(), cells.at(i - 1)->geometry().bottom() + 1);
        QCOMPARE(m.menu.listView()->height(), cells.last()->geometry().bottom() + 1);

        // For a row at y 132, 84 high, 0.9 gives 132 + 75 = 207. Dividing that by a usual height
        // of 44 would point to row 4 instead of 3, which is the mistake these taps catch.
        const QRect r = cells.at(row)->geometry();
        QTest::mouseClick(m.menu.listView(), Qt::LeftButton, {},
                          QPoint(r.center().x(), r.top() + int(r.height() * where)));
        QCOMPARE(m.chosen, (QList<QPair<int, QString>>{{row, items.at(row)}}));
    }

    void aTapOutsideClosesTheMenuWithoutAChoice()
    {
        MenuScreen m;
        QVERIFY(QTest::qWaitForWindowExposed(&m.window));
        m.open();
        tapAt(&m.window, QPoint(20, 700));
        QVERIFY(!m.menu.isShown());
        QVERIFY(m.chosen.isEmpty());
        m.open();
        QVERIFY(m.menu.isShown());
    }

    void zoomViewFillsTheWindowAndClosesOnTap_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::newRow("at once") << false;
        QTest::newRow("animated") << true;
    }

    void zoomViewFillsTheWindowAndClosesOnTap()
    {
        QFETCH(bool, animated);
        kit::Animations::setEnabled(animated);
        kit::Window window;
        auto* screen = new kit::ViewController;
        window.setRootViewController(screen);
        auto* photo = new kit::ImageView(u"ic_logo"_s, screen);
        photo->setGeometry(10, 10, 100, 100);
        auto* zoom = new kit::ImageZoomView(photo, 0.5, screen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The spies are connected before present(), since without animation the signal may come
        // before that call returns.
        QSignalSpy presented(zoom, &kit::ImageZoomView::presented);
        QSignalSpy dismissed(zoom, &kit::ImageZoomView::dismissed);
        zoom->present();
        QVERIFY(zoom->isVisible());
        QCOMPARE(zoom->geometry(), window.rect());
        if (animated)
            QVERIFY(presented.isEmpty());
        QTRY_COMPARE(presented.size(), 1);
        // The square picture fits the width of the phone window.
        QCOMPARE(zoom->imageFrame().width(), qreal(window.width()));
        QCOMPARE(zoom->imageFrame().center(), QRectF(window.rect()).center());
        // The picture is square and centred, so a window taller than it is wide keeps a bare strip
        // above it. At 390 by 844 the picture would start at y 227, well below this pixel.
        QCOMPARE(zoom->grab().toImage().pixelColor(5, 5), QColor(Qt::black));
        QTest::mouseClick(zoom, Qt::LeftButton, {}, QPoint(50, 50));
        QTRY_COMPARE(dismissed.size(), 1);
        QVERIFY(!zoom->isVisible());
        // imageRect() is in the photo's own coordinates and the photo sits at (10, 10), so the
        // shift gives the place in the window to which closing returns the picture.
        QCOMPARE(zoom->imageFrame(), photo->imageRect().translated(10, 10));
        kit::Animations::setEnabled(false);
    }

    void tabsSwitchScreensAndTellTheDelegateOnUserTaps()
    {
        // Declared before the window, so it is destroyed after it and the tab controller's pointer
        // to it stays valid.
        struct Delegate : kit::TabBarControllerDelegate {
            QList<kit::ViewController*> picked;
            void tabBarControllerDidSelect(kit::TabBarController*, kit::ViewController* vc) override
            {
                picked.append(vc);
            }
        } delegate;
        kit::Window window;
        auto* tabs = new kit::TabBarController;
        auto* profile = new kit::ViewController;
        auto* numbers = new kit::ViewController;
        profile->tabBarItem()->setTitle(u"Личные данные"_s);
        numbers->tabBarItem()->setTitle(u"Номера авто"_s);
        tabs->setViewControllers({profile, numbers});
        tabs->setDelegate(&delegate);
        window.setRootViewController(tabs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(tabs->selectedViewController(), profile);
        QVERIFY(profile->isVisible());
        QCOMPARE(profile->appearance(), kit::ViewController::Appearance::appeared);
        QCOMPARE(tabs->tabButton(1)->text(), u"Номера авто"_s);

        QTest::mouseClick(tabs->tabButton(1), Qt::LeftButton);
        QCOMPARE(tabs->selectedIndex(), 1);
        QVERIFY(numbers->isVisible());
        QVERIFY(!profile->isVisible());
        QCOMPARE(numbers->appearance(), kit::ViewController::Appearance::appeared);
        QCOMPARE(profile->appearance(), kit::ViewController::Appearance::disappeared);
        QCOMPARE(delegate.picked, QList<kit::ViewController*>{numbers});
        QCOMPARE(numbers->height(), window.height() - kit::TabBarController::kTabBarHeight);

        // A selection made in code switches the screen but is not reported, so the list still
        // holds just the earlier tap.
        tabs->setSelectedIndex(0);
        QCOMPARE(tabs->selectedViewController(), profile);
        QCOMPARE(delegate.picked.size(), 1);
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included here, after the class.
QTEST_MAIN(TestPopups)
#include "tst_Popups.moc"
