// Phone-sized sample screens built from the toolkit. The checks look at the pixels the
// user would see; with KIT_UI_SHOTS set, every screen is also written there as a PNG.
#include "kit/ui/AlertController.h"
#include "kit/ui/Animations.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/DropDown.h"
#include "kit/ui/EndEditing.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Images.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TabBarController.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/Window.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The fractions are finer than 8 bits a channel, so a pixel read back is not equal to this QColor
// as such; the tests compare the rgb() values of both.
QColor navigationBlue()
{
    QColor c;
    c.setRgbF(0.18413597f, 0.4987284f, 0.9307379f);
    return c;
}

// Gives a navigation bar the look shared by the sample screens. The tests read pixel (3, 3) of the
// window and expect the bar tint set here.
void styleBar(kit::NavigationController* nav)
{
    nav->navigationBar()->setBarTintColor(navigationBlue());
    nav->navigationBar()->setTitleTextColor(Qt::white);
    nav->navigationBar()->setTintColor(Qt::white);
}

// Writes a picture of the widget if a directory is given in the environment, and otherwise returns
// without failing, so ordinary runs leave no pictures behind.
void save(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("KIT_UI_SHOTS");
    if (dir.isEmpty())
        return;
    // Creates missing parent directories too, and does no harm if the directory is already there.
    QDir().mkpath(dir);
    // A failed QVERIFY marks the running test as failed but returns only from this helper; the
    // calling test goes on.
    QVERIFY(widget->grab().save(dir + u"/"_s + name + u".png"_s));
}

// A barrier card: icon, name, address and the open button.
class Card : public kit::CollectionViewCell {
public:
    // Sets what is the same for every card. Whatever depends on the barrier's state belongs in
    // configure(), because a card can be handed out again for another row.
    Card()
    {
        layer()->setBorderColor(kit::Colors::gray());
        layer()->setBorderWidth(0.5);
        layer()->setCornerRadius(5);
        icon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
        QFont f = name->font();
        f.setPixelSize(17);
        f.setBold(true);
        name->setFont(f);
        name->setAlignment(Qt::AlignCenter);
        address->setWordWrap(true);
        address->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QFont a = address->font();
        a.setPixelSize(13);
        address->setFont(a);
        QPalette p = address->palette();
        p.setColor(QPalette::WindowText, kit::Colors::darkGray());
        address->setPalette(p);
        open->setTitle(u"Открыть"_s);
        open->setCornerRadius(3);
    }
    // Fills the card for one row. Each property that depends on active is set for both values; one
    // set for just one of them would linger when a card goes from an inactive row to an active
    // one.
    void configure(const QString& n, const QString& addr, bool active)
    {
        name->setText(n);
        address->setText(addr);
        icon->setImageNamed(active ? u"ic_barrier_active"_s : u"ic_barrier_inactive"_s);
        open->setEnabled(active);
        // The colours and the image are set for the normal state even if the button is disabled,
        // since a state without a look of its own shows the normal one.
        open->setTitleColor(active ? QColor(Qt::white) : kit::Colors::lightGray());
        open->setBackgroundColor(active ? kit::Colors::systemGreen() : kit::Colors::darkGray());
        open->setBackgroundImage(active ? u"bg_btn_open_active"_s : u"bg_btn_open_inactive"_s);
        // An alpha of 51 is 51 / 255 = 0.2, so over white this grey comes out near 230.
        // barrierScreen tests for that tint.
        setBackgroundColor(active ? QColor(Qt::white) : QColor(128, 128, 128, 51));
    }
    // The children are created here, before the constructor body styles them, and the card owns
    // them as their Qt parent.
    kit::ImageView* icon = new kit::ImageView(this);
    QLabel* name = new QLabel(this);
    QLabel* address = new QLabel(this);
    kit::Button* open = new kit::Button(this);

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        // Runs first so that the base class handles the new size before the children are placed.
        kit::CollectionViewCell::resizeEvent(e);
        // The layout of BarrierScreen makes a card 180 x 300: the icon then starts at (180 - 96) /
        // 2 = 42, and the button spans 244 to 284, which is 20 below the address.
        const int w = width();
        icon->setGeometry((w - 96) / 2, 16, 96, 96);
        name->setGeometry(8, 124, w - 16, 24);
        address->setGeometry(10, 152, w - 20, 72);
        open->setGeometry(12, height() - 56, w - 24, 40);
    }
};

struct Barriers : kit::CollectionViewDataSource {
    QList<std::tuple<QString, QString, bool>> rows{
        {u"Въезд"_s, u"ул. Кестровая, 12, корпус 2"_s, true},
        {u"Выезд"_s, u"ул. Кестровая, 12"_s, true},
        {u"Паркинг Б"_s, u"Подземный паркинг, уровень −1"_s, true},
        {u"Служебный"_s, u"Адрес не задан"_s, false},
    };
    // The section is ignored, as there is one list of rows. The cast is needed because a QList
    // counts in qsizetype.
    int numberOfItemsInSection(kit::CollectionView*, int) override { return static_cast<int>(rows.size()); }
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* view, const kit::IndexPath& ip) override
    {
        // The identifier must be the one BarrierScreen registers for Card. The cell that comes
        // back may have shown another row, so configure() runs on it each time.
        auto* card = view->dequeueReusableCell<Card>(u"DeviceViewCell"_s, ip);
        // Binds references into the row instead of copying it. at() needs an item below the number
        // of rows, four here.
        const auto& [n, a, active] = rows.at(ip.item);
        card->configure(n, a, active);
        return card;
    }
};

// The barrier screen of the phone: bar, menu button, grid of cards.
struct BarrierScreen {
    kit::Window window;
    // Declared before nav and cards because both take it in their initialisers, and members are
    // initialised in the order of declaration.
    kit::ViewController* screen = new kit::ViewController;
    kit::NavigationController* nav = new kit::NavigationController(screen);
    kit::CollectionView* cards = new kit::CollectionView(screen);
    // Has to stay alive while the collection view asks for cells, since the view is given its
    // address.
    Barriers data;
    kit::BarButtonItem* menuButton;
    kit::DropDown menu;

    BarrierScreen()
    {
        screen->setTitle(u"Иван Петров"_s);
        styleBar(nav);
        // The handler reads menuButton through this when it runs, by which time the assignment is
        // done. As it holds the address of the struct, a BarrierScreen must not be copied or
        // moved.
        menuButton = kit::BarButtonItem::withImage(u"ic_menu"_s, [this] {
            menu.setAnchor(menuButton);
            menu.show();
        });
        screen->navigationItem()->setRightBarButtonItem(menuButton);
        screen->navigationItem()->setHidesBackButton(true);
        auto* layout = new kit::FlowLayout;
        // Half of 390 less 15 makes cards 180 wide. With 10 on either side two of them take 380,
        // so a row holds two and the fourth card ends up in the second row.
        const qreal w = 390;
        layout->setItemSize(QSizeF(w * 0.5 - 15, 300));
        layout->setSectionInset(QMarginsF(10, 10, 10, 0));
        layout->setMinimumLineSpacing(0);
        layout->setMinimumInteritemSpacing(0);
        cards->setCollectionViewLayout(layout);
        // Registered before the data source is set, so that a request for cells finds the
        // identifier known.
        cards->registerCell<Card>(u"DeviceViewCell"_s);
        cards->setDataSource(&data);
        menu.setDataSource(
            {u"Личные данные"_s, u"Гости"_s, u"Журнал"_s, u"Смена отображения"_s, u"Смена пароля"_s, u"Выход"_s});
        window.setRootViewController(nav);
        window.show();
    }
    // Gives the cards the whole screen. Call it once the window is exposed, because the screen's
    // rectangle follows from the window's layout.
    void fit() { cards->setGeometry(screen->rect()); }
};

} // namespace

class TestGallery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pictures are taken right after a menu, an alert or an overlay appears, so each has to be in
    // its final place at once.
    void initTestCase() { kit::Animations::setEnabled(false); }

    void barrierScreen()
    {
        BarrierScreen b;
        QVERIFY(QTest::qWaitForWindowExposed(&b.window));
        b.fit();
        // Taken once, before the menu and the alerts, so the pixel tests below see the bare
        // screen.
        const QImage shot = b.window.grab().toImage();
        QCOMPARE(shot.pixelColor(3, 3).rgb(), navigationBlue().rgb());
        // Active card: white face, green button; inactive card tinted grey.
        const QRect firstCard = b.cards->cellForItem(kit::IndexPath(0, 0))
                                    ->geometry()
                                    .translated(b.cards->viewport()->mapTo(&b.window, QPoint()));
        // Row 120 is the gap between the icon, which ends at 112, and the name, which starts at
        // 124: nothing but the card's face is there.
        QCOMPARE(shot.pixelColor(firstCard.left() + 5, firstCard.top() + 120), QColor(Qt::white));
        // Some 36 above the lower edge is the middle of the button's height, and 20 from the left
        // is inside the button but away from its centred title.
        const QColor button = shot.pixelColor(firstCard.left() + 20, firstCard.bottom() - 36);
        QVERIFY2(button.green() > 150 && button.red() < 120, qPrintable(button.name()));
        // Item 3 is the inactive row. Cell geometry is relative to the viewport, so it is moved by
        // the viewport's place in the window before it is used on the window's picture.
        const QRect fourth = b.cards->cellForItem(kit::IndexPath(3, 0))
                                 ->geometry()
                                 .translated(b.cards->viewport()->mapTo(&b.window, QPoint()));
        const QColor tinted = shot.pixelColor(fourth.left() + 5, fourth.top() + 120);
        // Darker than white, and red and blue at most 2 apart, so a neutral grey and not a colour.
        QVERIFY2(tinted.red() < 240 && qAbs(tinted.red() - tinted.blue()) < 3, qPrintable(tinted.name()));
        save(&b.window, u"barriers"_s);

        // Runs the button's handler without a tap, which anchors the menu and shows it.
        b.menuButton->trigger();
        QVERIFY(b.menu.isShown());
        save(&b.window, u"menu"_s);
        // Each item is put away before the next one appears, so that no picture shows two of them.
        b.menu.hide();

        auto* alert = new kit::AlertController(u"Открыть доступ для <Въезд>"_s, QString());
        alert->addAction(kit::AlertAction(u"Открыть"_s, kit::AlertAction::Style::defaultStyle));
        alert->addAction(kit::AlertAction(u"Отмена"_s, kit::AlertAction::Style::cancel));
        b.screen->present(alert, false);
        save(&b.window, u"confirmation"_s);
        alert->dismiss(false);

        // The reverse of the alert before it: a message without a title, and no actions, so the
        // test itself has to dismiss it.
        auto* box = new kit::AlertController(QString(), u"Шлагбаум получил команду на открытие"_s);
        box->view()->setBackgroundColor(kit::Colors::withAlpha(kit::Colors::lightGray(), 0.6));
        box->view()->layer()->setCornerRadius(15);
        b.screen->present(box, false);
        save(&b.window, u"message"_s);
        box->dismiss(false);

        kit::LoadingOverlay::show(b.screen);
        save(&b.window, u"loading"_s);
    }

    void signInForm()
    {
        kit::Window window;
        auto* screen = new kit::ViewController;
        window.setRootViewController(screen);
        auto* logo = new kit::ImageView(u"ic_logo"_s, screen);
        // Half of the logo is 36, so it is centred on 195, the middle of a screen 390 wide.
        logo->setGeometry(159, 150, 72, 72);
        auto* login = new kit::TextField(screen);
        auto* password = new kit::TextField(screen);
        login->setAttributedPlaceholder(u"Логин"_s, kit::Colors::lightGray());
        password->setAttributedPlaceholder(u"Пароль"_s, kit::Colors::lightGray());
        password->setSecureTextEntry(true);
        login->setGeometry(30, 280, 330, 44);
        password->setGeometry(30, 336, 330, 44);
        auto* enter = new kit::Button(u"Войти"_s, screen);
        enter->setTitleColor(Qt::white);
        enter->setBackgroundImage(u"bg_btn_save_active"_s);
        enter->setCornerRadius(8);
        enter->setGeometry(30, 404, 330, 48);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Types into the password field one character at a time. The letters have no Qt key code
        // of their own here, so the text sent with each event carries them.
        for (const QChar c : u"секрет"_s)
            QTest::sendKeyEvent(QTest::Click, password, Qt::Key_unknown, QString(c), Qt::NoModifier);
        const QImage shot = window.grab().toImage();
        // A point 120 left of the centre is still 44 inside the button and clear of the title. It
        // relies on the screen filling the window from the top, with no navigation bar.
        const QColor blue = shot.pixelColor(enter->geometry().center() + QPoint(-120, 0));
        QVERIFY2(blue.blue() > 200 && blue.red() < 100, qPrintable(blue.name()));
        save(&window, u"sign_in"_s);
    }

    void pickerFormAndTabs()
    {
        kit::Window window;
        auto* tabs = new kit::TabBarController;
        auto* rule = new kit::ViewController;
        auto* other = new kit::ViewController;
        rule->tabBarItem()->setTitle(u"Правило"_s);
        rule->tabBarItem()->setImageName(u"ic_flag"_s);
        other->tabBarItem()->setTitle(u"Гости"_s);
        other->tabBarItem()->setImageName(u"ic_guests"_s);
        // The tab controller sits inside the navigation controller, so one bar stays above both
        // tabs and takes its title from tabs.
        auto* nav = new kit::NavigationController(tabs);
        styleBar(nav);
        tabs->setTitle(u"Новое правило"_s);
        tabs->setViewControllers({rule, other});
        auto* day = new kit::TextField(rule);
        day->setGeometry(20, 20, 350, 40);
        day->setText(u"05 мар. 2021"_s);
        auto* sw = new kit::Switch(rule);
        sw->move(20, 80);
        sw->setOn(true);
        auto* picker = new kit::DatePicker(kit::DatePicker::Mode::date, rule);
        picker->setDate(QDateTime(QDate(2021, 3, 5), QTime(8, 0)));
        auto* bar = new kit::Toolbar(rule);
        bar->setItems({new kit::BarButtonItem(u"Ок"_s, kit::BarButtonItem::Style::plain, {}),
                       kit::BarButtonItem::flexibleSpace(),
                       new kit::BarButtonItem(u"Отмена"_s, kit::BarButtonItem::Style::plain, {})});
        // The picker and the toolbar belong to the field: they come up when it becomes first
        // responder, not when they are created.
        day->setInputView(picker);
        day->setInputAccessoryView(bar);
        window.setRootViewController(nav);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        day->becomeFirstResponder();
        QVERIFY(picker->isVisible());
        const QImage shot = window.grab().toImage();
        QCOMPARE(shot.pixelColor(3, 3).rgb(), navigationBlue().rgb());
        save(&window, u"picker_and_tabs"_s);

        auto* time = new kit::TextField(rule);
        time->setGeometry(20, 130, 350, 40);
        time->setText(u"08:00"_s);
        auto* clock = new kit::DatePicker(kit::DatePicker::Mode::time, rule);
        clock->setDate(QDateTime(QDate(2021, 3, 5), QTime(8, 0)));
        time->setInputView(clock);
        // Qt keeps a child hidden that is added to a parent already on show, so this field needs
        // its own show().
        time->show();
        time->becomeFirstResponder();
        // There is one first responder at a time: the second field takes over, and its clock
        // replaces the date picker.
        QVERIFY(!day->isFirstResponder());
        QVERIFY(clock->isVisible() && !picker->isVisible());
        save(&window, u"time_picker"_s);

        // Ends editing for whichever field below rule has it, so the test need not know which. The
        // picker goes and the tab buttons must be in view.
        kit::endEditing(rule);
        QVERIFY(!clock->isVisible());
        QVERIFY(tabs->tabButton(0)->isVisible());
        save(&window, u"tabs"_s);
    }

    void assetSheet()
    {
        const QStringList names = kit::Images::names();
        const int columns = 6;
        const int cell = 96;
        // The number of rows is rounded up: 13 pictures in 6 columns give (13 + 5) / 6 = 3 rows.
        // Each is 16 higher than a cell to make room for the name.
        QImage sheet(columns * cell, int((names.size() + columns - 1) / columns) * (cell + 16), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is filled before anything is drawn.
        sheet.fill(QColor(242, 242, 247));
        QPainter p(&sheet);
        QFont f = p.font();
        f.setPixelSize(9);
        p.setFont(f);
        for (int i = 0; i < names.size(); ++i) {
            // Index 8 falls in column 2 of row 1, so its box starts at (192, 112).
            const QRect box((i % columns) * cell, (i / columns) * (cell + 16), cell, cell + 16);
            const kit::Image image = kit::Images::named(names.at(i));
            // Every name on the list must lead to a picture; the first that does not ends the
            // test.
            QVERIFY(!image.isNull());
            // Fits the picture into 64 x 64 without distortion: 24 x 12 becomes 64 x 32.
            const QSizeF s = image.size().scaled(QSizeF(64, 64), Qt::KeepAspectRatio);
            // White glyphs are drawn on the bar blue, the way the screens show them.
            const bool light = image.toImage().pixelColor(int(image.size().width() / 2),
                                                          int(image.size().height() / 2)) == QColor(Qt::white);
            // The centre pixel finds a white picture only where its middle is inked, so these
            // names get the blue ground whatever that pixel holds.
            if (light || names.at(i).startsWith(u"ic_menu"_s) || names.at(i) == u"ic_add" ||
                names.at(i) == u"ic_back" || names.at(i) == u"ic_filter" || names.at(i) == u"ic_edit" ||
                names.at(i) == u"ic_save" || names.at(i) == u"ic_magnify_plus" || names.at(i) == u"btn_save_active")
                p.fillRect(box.adjusted(8, 8, -8, -24), navigationBlue());
            // Centres the picture in a 64 x 64 area that starts 12 below the top of the box. A
            // picture of 64 x 32 is drawn 16 from the left and 28 from the top.
            image.draw(&p, QRectF(box.left() + (cell - s.width()) / 2, box.top() + 12 + (64 - s.height()) / 2,
                                  s.width(), s.height()));
            p.setPen(Qt::black);
            p.drawText(QRect(box.left(), box.bottom() - 20, cell, 16), Qt::AlignCenter, names.at(i));
        }
        // Painting has to be finished before the image is saved.
        p.end();
        // save() takes a widget and this is an image, so the same environment variable is read
        // again here.
        const QString dir = qEnvironmentVariable("KIT_UI_SHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(sheet.save(dir + u"/assets.png"_s));
        }
    }
};

QTEST_MAIN(TestGallery)
#include "tst_Gallery.moc"
