// A walk through the app against the seeded stand-in service: each step checks what the screen
// shows and writes one picture of the window (KESTROVA_SCREENSHOT_DIR, else a temporary folder).
#include "ScreenHarness.h"
#include "StandInService.h"
#include "TextFit.h"

#include "app/AppDelegate.h"
#include "app/AppLauncher.h"
#include "app/FirstStartViewController.h"
#include "barriers/Device.h"
#include "barriers/ui/AuthViewController.h"
#include "barriers/ui/DeviceViewCell.h"
#include "barriers/ui/MainViewController.h"
#include "barriers/ui/MyCell.h"
#include "exchange/Configuration.h"
#include "exchange/Helper.h"
#include "guests/Guest.h"
#include "guests/GuestRule.h"
#include "guests/StorageGuest.h"
#include "guests/ui/CreateGuestRuleViewController.h"
#include "guests/ui/GuestDetailViewController.h"
#include "guests/ui/GuestRuleViewCell.h"
#include "guests/ui/GuestViewCell.h"
#include "guests/ui/GuestsViewController.h"
#include "journal/StorageFilters.h"
#include "journal/Visit.h"
#include "journal/ui/FilterDeviceViewCell.h"
#include "journal/ui/FilterDevicesViewController.h"
#include "journal/ui/FiltersViewController.h"
#include "journal/ui/VisitViewCell.h"
#include "journal/ui/VisitsViewController.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/DropDown.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ImageZoomView.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/PickerWheel.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "profile/CarNumber.h"
#include "profile/StorageVisitor.h"
#include "profile/ui/CarNumberViewCell.h"
#include "profile/ui/CarNumbersViewController.h"
#include "profile/ui/ChangePasswordViewController.h"
#include "profile/ui/ProfileViewCell.h"
#include "profile/ui/ProfileViewController.h"
#include "profile/ui/ResetPasswordViewController.h"
#include "profile/ui/VisitorEditorViewController.h"
#include "screens/FilterToolBarViewCell.h"

#include <QCalendarWidget>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order they are declared, and these steps lean on that:
// they share one service, one app and one signed-in account, and a step starts on the screen where
// the one before it ended. menu() leaves the menu open for singleColumn(), confirmation() leaves
// the box open for opened(). A step run alone, moved or left out therefore breaks its followers.
// Waiting is done with the QTRY macros, which keep the event loop running so that replies and
// animations can come in.
class TestScreenshotTour : public QObject {
    Q_OBJECT

private:
    // QTemporaryDir deletes its folder when this object is destroyed, so pictures written here are
    // gone after the run. Name a folder in the environment variable to keep them.
    QTemporaryDir m_fallbackOutput;
    QString m_output;
    StandInService m_service;
    QString m_login;
    // The password the service was seeded with. It signs in until changedPasswordSignsIn()
    // replaces it on the service; later sign-ins use kNewPassword.
    QString m_password;
    // Held by pointer because the harness may be built only after the service has started, and
    // must be taken down before the service stops.
    std::unique_ptr<ScreenHarness> m_app;

    // Writes the window as it is now; the picture must be the window's size times its pixel ratio
    // and not blank, and every text on it must fit (tests/support/TextFit.h).
    void shoot(const QString& name, QWidget* window = nullptr)
    {
        // Null stands for the app's own window; firstStart() passes the window of a second
        // launcher instead.
        if (!window)
            window = m_app->window();
        // Runs layouts and repaints that are still queued, so the picture shows the state just
        // checked. It also lets network replies in, which is why the loading-row steps do not use
        // this method.
        QCoreApplication::processEvents();
        const QImage image = window->grab().toImage();
        // The picture is in device pixels and the window in logical ones: a 400 by 800 window at
        // ratio 2 must give 800 by 1600.
        QCOMPARE(image.size(), window->size() * window->devicePixelRatio());
        const QString path = QDir(m_output).filePath(name + u".png"_s);
        QVERIFY2(image.save(path), qPrintable(path));
        // A picture of one flat colour packs into a very small PNG, so the file's size serves as
        // the test for a blank window.
        QVERIFY(QFileInfo(path).size() > 1000);
        // Checked after the file is written, so the picture is there to look at when a text does
        // not fit. A failed check in a helper returns from the helper only: the step that called
        // it runs on, though it is marked as failed.
        const QStringList problems = textFitProblems(window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // Asks for the top screen anew at each call and gives null while another kind of screen is on
    // top, so QTRY_VERIFY(barrierScreen()) can wait for the screen to arrive.
    MainViewController* barrierScreen() const { return m_app->topAs<MainViewController>(); }
    VisitsViewController* journal() const { return m_app->topAs<VisitsViewController>(); }

    // The journal's rows in view that show a photograph.
    QList<VisitViewCell*> photoRows() const
    {
        // The journal must be on top, as journal() is used here without a check. Rows outside the
        // view are not counted, so the result depends on the scroll position, and callers wait for
        // it to grow.
        QList<VisitViewCell*> rows;
        for (kit::CollectionViewCell* c : journal()->collectionView()->visibleCells())
            if (auto* row = qobject_cast<VisitViewCell*>(c); row && row->magnifier())
                rows.append(row);
        return rows;
    }

    // Picks a day in a day field of the period screen and confirms it with "Ок".
    void pickDay(FiltersViewController* filters, kit::TextField* field, const QDate& day)
    {
        // The click makes the field the first responder and so ties the picker to it. The date is
        // then set on the picker directly, without the calendar, and reaches the field through
        // "Ок". Noon stays clear of midnight, an hour that a clock change skips in some time
        // zones.
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->isFirstResponder());
        filters->datePicker()->setDate(QDateTime(day, QTime(12, 0)));
        QAbstractButton* ok = m_app->pickerButton(u"Ок"_s);
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    // Types key by key, as a keyboard would (any script).
    static void type(QWidget* widget, const QString& text)
    {
        // QTest::keyClicks turns characters into Latin-1 keys and so cannot type Cyrillic. Here
        // the character travels as the event's text and the key code stays unknown. One event is
        // sent per UTF-16 unit.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    static void replaceText(kit::TextField* field, const QString& text)
    {
        // The click gives the field the focus, Ctrl+A selects what it holds and Backspace removes
        // it, so the new text does not join the old. The edit is left open: callers that need the
        // value stored press Return afterwards.
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        type(field, text);
    }

    // Expects the sign-in screen with both fields empty, since typing adds to what is there. The
    // password goes through keyClicks, so it must be Latin; kNewPassword has to be typed with
    // type().
    void signIn(const QString& password)
    {
        auto* screen = m_app->topAs<AuthViewController>();
        QVERIFY(screen);
        QTest::mouseClick(screen->txtLogin(), Qt::LeftButton);
        QTest::keyClicks(screen->txtLogin(), m_login);
        QTest::mouseClick(screen->txtPassword(), Qt::LeftButton);
        QTest::keyClicks(screen->txtPassword(), password);
        QTest::mouseClick(screen->btnAuth(), Qt::LeftButton);
        // The order inside the condition matters: barrierScreen() is null until the screen changes
        // and guards the two calls after it. Then the overlay must be gone and the barriers
        // loaded, or the next step could act on an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(barrierScreen() && !barrierScreen()->aView() && !barrierScreen()->devices().isEmpty(),
                                 15000);
    }

    // Rows count from 0: personal data, guests, journal, change of view, change of password, sign
    // out. The barrier screen must be on top.
    void chooseMenu(int row)
    {
        QVERIFY(barrierScreen());
        QVERIFY(chooseMenuRow(barrierScreen(), row));
    }

    // The rows in view from top to bottom, so that an index means a field: 1 is the phone and 2
    // the e-mail. Empty when the editor is not on top, so callers check the size or use an index
    // only after the screen has come.
    QList<ProfileViewCell*> profileRows() const
    {
        QList<ProfileViewCell*> rows;
        auto* editor = m_app->topAs<VisitorEditorViewController>();
        if (!editor)
            return rows;
        for (kit::CollectionViewCell* cell : editor->profile()->table()->visibleCells())
            if (auto* row = qobject_cast<ProfileViewCell*>(cell))
                rows.append(row);
        // The order of visibleCells() is not relied on; the position on the screen decides.
        std::sort(rows.begin(), rows.end(), [](ProfileViewCell* a, ProfileViewCell* b) { return a->y() < b->y(); });
        return rows;
    }

    // Works like profileRows(), for the car numbers. With the sort by height the last element is
    // the lowest row, which is where carNumberEditing() finds the number it has just added.
    QList<CarNumberViewCell*> carRows() const
    {
        QList<CarNumberViewCell*> rows;
        auto* editor = m_app->topAs<VisitorEditorViewController>();
        if (!editor)
            return rows;
        for (kit::CollectionViewCell* cell : editor->carNumbers()->collectionView()->visibleCells())
            if (auto* row = qobject_cast<CarNumberViewCell*>(cell))
                rows.append(row);
        std::sort(rows.begin(), rows.end(), [](CarNumberViewCell* a, CarNumberViewCell* b) { return a->y() < b->y(); });
        return rows;
    }

    // The guest screens: back with the bar's back button (leaving unsaved changes when asked); no
    // overlay; the row at the top of the list.
    void guestBack(bool unsaved = false)
    {
        // Remembered before the click, because "the top screen is another one" is the sign that
        // going back has worked, whichever screen comes next. The pointer is only compared
        // afterwards, not used.
        kit::ViewController* from = m_app->top();
        QTest::mouseClick(m_app->navigation()->navigationBar()->backButton(), Qt::LeftButton);
        // The caller has to know whether the screen holds unsaved changes. With true the question
        // must appear and is answered with leaving; with false a question would keep the screen in
        // place and the wait at the end would fail.
        if (unsaved) {
            QTRY_VERIFY(m_app->alert());
            QCOMPARE(m_app->alert()->title(), u"Изменения не сохранены"_s);
            QTest::mouseClick(m_app->alertButton(u"Выйти без сохранения"_s), Qt::LeftButton);
        }
        QTRY_VERIFY(m_app->top() != from);
    }

    // Looks for the overlay at any depth below the screen. An overlay that is merely hidden still
    // counts as busy; it has to be removed from the tree.
    static bool guestIdle(QWidget* screen) { return !screen->findChild<kit::LoadingOverlay*>(); }

    // The row with the smallest y among those in view, or null when there is none. visibleCells()
    // is searched in full because its order is not relied on.
    static GuestViewCell* firstGuestRow(GuestsViewController* list)
    {
        GuestViewCell* first = nullptr;
        for (kit::CollectionViewCell* cell : list->collectionView()->visibleCells())
            if (auto* row = qobject_cast<GuestViewCell*>(cell); row && (!first || row->y() < first->y()))
                first = row;
        return first;
    }

    // The password the tour gives the demo account halfway through. It holds Cyrillic letters, so
    // it is typed with type() and not with keyClicks.
    static constexpr const char16_t* kNewPassword = u"Шлагбаум-2027";

private Q_SLOTS:
    void initTestCase()
    {
        prepareScreenTests();
        m_output = qEnvironmentVariable("KESTROVA_SCREENSHOT_DIR");
        if (m_output.isEmpty())
            m_output = m_fallbackOutput.path();
        // mkpath also succeeds when the folder is already there, so a second run writes over the
        // earlier pictures.
        QVERIFY(QDir().mkpath(m_output));

        QString error;
        // The service comes first: the demo login, the password and the path of the configuration
        // are asked of it once it runs.
        QVERIFY2(m_service.start(), qPrintable(m_service.failure()));
        m_login = m_service.demoLogin();
        m_password = m_service.demoPassword();
        const QString config = m_service.configPath();
        // Loading here reports a bad file with its error text before the app is built. This load
        // does not last: the harness replaces the configuration, so it is loaded again below.
        QVERIFY2(Configuration::current().loadFile(config, &error), qPrintable(error));

        // Clears what an earlier run stored before the app is created, because the first steps
        // expect the sign-in screen with empty fields.
        ScreenHarness::resetStoredState();
        m_app = std::make_unique<ScreenHarness>();
        // The harness points the configuration at its own server; the tour talks to the service.
        QVERIFY(Configuration::current().loadFile(config, &error));
        // Launched only after the second load, so the app's first request already goes to the
        // service.
        QVERIFY(m_app->launch());
    }

    void cleanupTestCase()
    {
        // The app is the service's client, so it goes first; otherwise it could still be sending
        // requests to a service that has stopped.
        m_app.reset();
        m_service.stop();
    }

    // The first screen, before anything is typed. The bar is hidden here, while resetPassword()
    // checks that it is shown on the screen reached from this one.
    void signInScreen()
    {
        auto* screen = m_app->topAs<AuthViewController>();
        QVERIFY(screen);
        QCOMPARE(screen->txtLogin()->placeholderText(), u"Логин"_s);
        QCOMPARE(screen->txtPassword()->placeholderText(), u"Пароль"_s);
        QVERIFY(m_app->navigation()->isNavigationBarHidden());
        shoot(u"01-sign-in"_s);
    }

    // A refused sign-in must leave the user on the same screen, with the overlay gone and the
    // login still typed. barrierGrid() goes on from there.
    void failedSignIn()
    {
        auto* screen = m_app->topAs<AuthViewController>();
        QVERIFY(screen);
        QTest::mouseClick(screen->txtLogin(), Qt::LeftButton);
        QTest::keyClicks(screen->txtLogin(), m_login);
        QTest::mouseClick(screen->txtPassword(), Qt::LeftButton);
        QTest::keyClicks(screen->txtPassword(), u"wrong-password"_s);
        QTest::mouseClick(screen->btnAuth(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->toast(), u"Неверный логин или пароль"_s, 15000);
        QTRY_VERIFY(!screen->aView());
        QCOMPARE(m_app->top(), screen);
        shoot(u"02-sign-in-refused"_s);
        // The picture above needs the message; the next ones must not have it. Waiting also keeps
        // a later check of the toast from being met by this old text.
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->toastShown(), 5000);
    }

    void barrierGrid()
    {
        auto* screen = m_app->topAs<AuthViewController>();
        QVERIFY(screen);
        // Only the password is cleared, as the login typed in failedSignIn() is still in its
        // field. Without this the right password would be added to the refused one.
        screen->txtPassword()->clear();
        QTest::mouseClick(screen->txtPassword(), Qt::LeftButton);
        QTest::keyClicks(screen->txtPassword(), m_password);
        QTest::mouseClick(screen->btnAuth(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(barrierScreen(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!barrierScreen()->devices().isEmpty(), 15000);
        QTRY_VERIFY(!barrierScreen()->aView());
        QVERIFY(!barrierScreen()->isViewWithCatalog());
        QVERIFY(!m_app->navigation()->navigationBar()->isBackButtonShown());
        QVERIFY(!barrierScreen()->title().isEmpty());

        // Active barriers first; two cards to a row.
        const auto devices = barrierScreen()->devices();
        // Once an inactive barrier has been seen, no active one may follow. Active, active,
        // inactive passes; active, inactive, active fails at the third.
        bool seenInactive = false;
        for (const auto& device : devices) {
            QVERIFY2(!(seenInactive && device->isActive()), "an active barrier after an inactive one");
            seenInactive = seenInactive || !device->isActive();
        }
        // With no inactive barrier in the data the loop above would pass without testing anything.
        // inactiveBarriersAtTheEnd() needs one as well.
        QVERIFY(seenInactive);
        const auto cards = visibleCards(barrierScreen());
        QVERIFY(cards.size() >= 4);
        // The first two cards at the same height are what shows two columns.
        QCOMPARE(cards.at(0)->y(), cards.at(1)->y());
        QCOMPARE(cards.at(0)->width(), 180);
        // In the grid the card shows the name as nameText() shapes it for this view;
        // singleColumn() compares with the full name instead.
        QCOMPARE(cards.at(0)->name()->text(), DeviceViewCell::nameText(devices.at(0)->name(), false));
        QVERIFY(cards.at(0)->btnOpen()->isEnabled());
        shoot(u"03-barriers-grid"_s);
    }

    void inactiveBarriersAtTheEnd()
    {
        MainViewController* screen = barrierScreen();
        QVERIFY(screen);
        kit::CollectionView* list = screen->collectionView();
        // Scroll down with the mouse wheel until the list ends.
        for (int i = 0; i < 50; ++i) {
            // The offset before the notch is compared with the offset after it: when a notch moves
            // nothing, the end is reached. The limit of 50 stops the loop if the list never
            // settles.
            const qreal before = list->contentOffset().y();
            const QPointF at(list->viewport()->width() / 2.0, list->viewport()->height() / 2.0);
            // An angle of 120 is one notch of a common mouse wheel, and the minus sign scrolls
            // towards the end of the list.
            QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list->viewport(), &wheel);
            QCoreApplication::processEvents();
            if (list->contentOffset().y() == before)
                break;
        }
        // The loop also stops at once when the list does not scroll at all, so the offset has to
        // show that it moved.
        QVERIFY(list->contentOffset().y() > 0);
        const auto cards = visibleCards(screen);
        QVERIFY(!cards.isEmpty());
        // Inactive barriers are sorted to the end, so the last card in view must be one: its
        // button is disabled and its background is a half grey at one fifth opacity.
        DeviceViewCell* last = cards.last();
        QVERIFY(last->device() && !last->device()->isActive());
        QVERIFY(!last->btnOpen()->isEnabled());
        QCOMPARE(last->layer()->backgroundColor(), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.2f));
        shoot(u"04-barriers-grid-inactive"_s);
        // The next steps take the first card in view for the first barrier, so the list goes back
        // to its start.
        list->setContentOffset(QPointF(0, 0));
    }

    void menu()
    {
        MainViewController* screen = barrierScreen();
        QVERIFY(screen);
        QWidget* button = screen->menuButton()->view();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(screen->menu()->isShown());
        const auto rows = screen->menu()->cells();
        // The count and the place of the view row are fixed here because other steps choose rows
        // by index. A row added or moved means changing those indexes too.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.at(3)->optionLabel()->text(), u"Смена отображения"_s);
        for (kit::DropDownCell* row : rows)
            QVERIFY(!static_cast<MyCell*>(row)->myImageView()->image().isNull());
        shoot(u"05-menu"_s);
    }

    void singleColumn()
    {
        MainViewController* screen = barrierScreen();
        QVERIFY(screen && screen->menu()->isShown());
        // The menu is still open from the step before, so its rows can be read without a click on
        // the menu button.
        const QList<kit::DropDownCell*> rows = screen->menu()->cells();
        QWidget* list = screen->menu()->listView();
        // The click is sent to the list at the centre of the row, so the list itself has to find
        // the row under the pointer. Row 3 switches the view.
        QTest::mouseClick(list, Qt::LeftButton, {}, rows.at(3)->geometry().center());
        QVERIFY(!screen->menu()->isShown());
        QVERIFY(screen->isViewWithCatalog());
        const auto cards = visibleCards(barrierScreen());
        QVERIFY(cards.size() >= 2);
        // One card now takes the window's width less 20: in a window 400 wide it is 380. There is
        // room for the whole name, so it is compared with the barrier's own.
        QCOMPARE(cards.at(0)->width(), m_app->window()->width() - 20);
        QCOMPARE(cards.at(0)->name()->text(), screen->devices().at(0)->name());
        shoot(u"06-barriers-single-column"_s);
    }

    void confirmation()
    {
        MainViewController* screen = barrierScreen();
        QVERIFY(screen);
        // value(0) gives null when no card is in view, so the check below fails with a message
        // where at(0) would stop the program.
        DeviceViewCell* card = visibleCards(barrierScreen()).value(0);
        QVERIFY(card && card->device() && card->device()->isActive());
        QTest::mouseClick(card->btnOpen(), Qt::LeftButton);
        auto* alert = qobject_cast<kit::AlertController*>(m_app->alert());
        QVERIFY(alert);
        // The title must carry the name of the card that was clicked, which shows that the
        // question is about the right barrier. The box stays open for opened().
        QCOMPARE(alert->title(), u"Открыть доступ для <"_s + card->device()->name() + u'>');
        QVERIFY(m_app->alertButton(u"Открыть"_s));
        QVERIFY(m_app->alertButton(u"Отмена"_s));
        shoot(u"07-confirmation"_s);
    }

    void opened()
    {
        QAbstractButton* open = m_app->alertButton(u"Открыть"_s);
        QVERIFY(open);
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->toast(), u"Шлагбаум получил команду на открытие"_s, 15000);
        // The card has an overlay of its own while the command is on its way. The card is looked
        // up again at each try, so no pointer is held if the list replaces it.
        QTRY_VERIFY(!visibleCards(barrierScreen()).value(0)->aView());
        shoot(u"08-barrier-opened"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->toastShown(), 5000);
    }

    void keyboard()
    {
        MainViewController* screen = barrierScreen();
        QVERIFY(screen);
        QWindow* window = m_app->window()->windowHandle();
        // Keys are sent below to the window and not to a widget, so they go wherever the focus is.
        // That works only once the window is active.
        QApplication::setActiveWindow(m_app->window());
        QVERIFY(QTest::qWaitForWindowActive(m_app->window()));
        DeviceViewCell* card = visibleCards(screen).value(0);
        QVERIFY(card);
        // Where the focus starts depends on the steps before, so Tab is pressed until the button
        // is reached, four times at most. The comparison below fails if that was not enough.
        for (int i = 0; i < 4 && QApplication::focusWidget() != card->btnOpen(); ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), card->btnOpen());
        QVERIFY(kit::FocusRing::current());
        shoot(u"10-keyboard-focus"_s);

        // The menu button is the stop just before the first card's button, so one step back must
        // reach it.
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), screen->menuButton()->view());
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(screen->menu()->isShown());
        // The menu opens with the focus on its first row, so one Down must lead to the second,
        // index 1.
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), screen->menu()->cells().value(1));
        shoot(u"11-keyboard-menu"_s);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!screen->menu()->isShown());
    }

    void journalWithPhotographs()
    {
        MainViewController* screen = barrierScreen();
        QVERIFY(screen);
        QVERIFY(chooseMenuRow(screen, 2));
        QTRY_VERIFY(journal());
        // Visits and overlay are checked together, and the photographs separately below, because
        // rows can be there before their pictures are.
        QTRY_VERIFY_WITH_TIMEOUT(!journal()->visits().isEmpty() && !journal()->aView(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(photoRows().size() >= 2, 15000);
        // A freshly opened journal has one filter, its period. journalNarrowed() counts up from
        // this one.
        QCOMPARE(journal()->activeFilters().size(), 1);
        QVERIFY(journal()->txtEmptyData()->isHidden());
        // Whatever the text size, a row's date is read with its time: the other lines may be cut.
        for (kit::CollectionViewCell* c : journal()->collectionView()->visibleCells())
            if (auto* row = qobject_cast<VisitViewCell*>(c); row && row->visit())
                QCOMPARE(row->txtDate()->text(), Helper::formatTimestamp(row->visit()->date()));
        // And so is the period of its chip, with its end.
        const QList<kit::CollectionViewCell*> chips = journal()->collectionViewFilters()->visibleCells();
        QCOMPARE(chips.size(), 1);
        auto* period = qobject_cast<FilterToolBarViewCell*>(chips.first());
        QVERIFY(period && period->filter());
        QCOMPARE(period->txtFilterValue()->text(), period->filter()->value);
        shoot(u"12-journal"_s);
    }

    void journalLoadingRow()
    {
        VisitsViewController* screen = journal();
        QVERIFY(screen);
        // The spinner row exists only while the service has more visits than the first page of 20.
        QVERIFY(screen->countVisits() > 20);
        // Item 19 is the twentieth row, the last of the first page. Bringing it into view is what
        // makes the list ask for the next page.
        screen->collectionView()->scrollToItem(kit::IndexPath::forItem(19),
                                               kit::CollectionView::ScrollPosition::bottom);
        // Taken before the next page can arrive: the last row is the spinner.
        auto* last = qobject_cast<VisitViewCell*>(screen->collectionView()->cellForItem(kit::IndexPath::forItem(19)));
        QVERIFY(last);
        // The object name equals the reuse identifier, which tells the spinner row from a row with
        // a visit.
        QCOMPARE(last->objectName(), VisitViewCell::loadingReuseIdentifier);
        QVERIFY(last->actIndicator()->isAnimating());
        // Grabbed directly and not with shoot(), which runs the event loop and could let the next
        // page in. From the scroll to this line nothing waits, so the reply cannot be handled yet.
        const QImage image = m_app->window()->grab().toImage();
        QVERIFY(image.save(QDir(m_output).filePath(u"13-journal-loading-row.png"_s)));
        // Only now does the event loop run, and the page arrives. Then the list returns to the
        // top, where journalPhotographZoomed() needs a row with a photograph.
        QTRY_VERIFY_WITH_TIMEOUT(screen->visits().size() > 20, 15000);
        screen->collectionView()->setContentOffset(QPointF(0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(photoRows().size() >= 2, 15000);
    }

    void journalPhotographZoomed()
    {
        VisitViewCell* row = photoRows().value(0);
        QVERIFY(row);
        QTest::mouseClick(row->iconVisit(), Qt::LeftButton);
        kit::ImageZoomView* zoom = row->mediaZoom();
        QVERIFY(zoom);
        QTRY_VERIFY(zoom->isPresented() && zoom->isVisible());
        // The full-size photograph replaces the thumbnail.
        QTRY_VERIFY_WITH_TIMEOUT(zoom->image().size().width() > VisitViewCell::thumbnailSize().width() * 2, 15000);
        // Zoomed about the middle of the window, so the picture grows evenly to all sides.
        zoom->zoomTo(1.6, QPointF(m_app->window()->width() / 2.0, m_app->window()->height() / 2.0));
        shoot(u"14-journal-photo-zoomed"_s);
        QTest::keyClick(zoom, Qt::Key_Escape);
        QTRY_VERIFY(!zoom->isVisible());
    }

    void journalFilters()
    {
        QTest::mouseClick(journal()->btnFilters()->view(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<FiltersViewController>());
        auto* filters = m_app->topAs<FiltersViewController>();
        QTRY_VERIFY(filters->isVisible());
        // Turns on the filter for entries. This and the barriers chosen in the next step are what
        // journalNarrowed() finds applied.
        QTest::mouseClick(filters->switchDirectionInput(), Qt::LeftButton);
        QVERIFY(filters->btnClearFilters()->isEnabled());
        shoot(u"15-journal-filters"_s);
    }

    void journalDevices()
    {
        auto* filters = m_app->topAs<FiltersViewController>();
        QVERIFY(filters);
        QTest::mouseClick(filters->btnDevices(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<FilterDevicesViewController>());
        auto* devices = m_app->topAs<FilterDevicesViewController>();
        QTRY_VERIFY(devices->collectionView()->cellForItem(kit::IndexPath::forItem(0)));
        for (int i : {0, 1}) {
            auto* cell =
                qobject_cast<FilterDeviceViewCell*>(devices->collectionView()->cellForItem(kit::IndexPath::forItem(i)));
            QVERIFY(cell);
            QTest::mouseClick(cell->switchDevice(), Qt::LeftButton);
        }
        // The choice is kept in the shared filters and not only on this screen, so the journal can
        // read it once "show" is pressed.
        QCOMPARE(StorageFilters::shared().filters()->deviceIDs().size(), 2);
        shoot(u"16-journal-devices"_s);
    }

    void journalNarrowed()
    {
        auto* devices = m_app->topAs<FilterDevicesViewController>();
        QVERIFY(devices);
        QTest::mouseClick(devices->btnShow(), Qt::LeftButton);
        QTRY_VERIFY(journal());
        // The new load empties the list first; it is done when its visits are there and the overlay is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!journal()->visits().isEmpty() && !journal()->aView(), 15000);
        // Two barriers count as one filter, which gives three and not four.
        QCOMPARE(journal()->activeFilters().size(), 3); // the period, "Въезд", the two barriers
        for (const auto& visit : journal()->visits())
            QVERIFY(!visit->directionOut());
        // Three chips do not fit in one line, so the strip must be taller than a single chip.
        QTRY_VERIFY(journal()->heightViewFilters() > FilterToolBarViewCell::kHeight);
        shoot(u"17-journal-narrowed"_s);
    }

    void journalEmpty()
    {
        QTest::mouseClick(journal()->btnFilters()->view(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<FiltersViewController>());
        auto* filters = m_app->topAs<FiltersViewController>();
        QTRY_VERIFY(filters->isVisible());
        // A month long before the seeded visits, so the service has nothing to return.
        pickDay(filters, filters->txtDateFrom(), QDate(2001, 1, 1));
        pickDay(filters, filters->txtDateTo(), QDate(2001, 1, 31));
        QTest::mouseClick(filters->btnShow(), Qt::LeftButton);
        QTRY_VERIFY(journal());
        // The list is also empty while a load is running, so an empty list proves nothing by
        // itself. The visible text and the missing overlay show that the load is over.
        QTRY_VERIFY_WITH_TIMEOUT(journal()->txtEmptyData()->isVisible() && !journal()->aView(), 15000);
        QVERIFY(journal()->visits().isEmpty());
        shoot(u"18-journal-empty"_s);
        // The filters are shared by the whole process and would outlive this screen; later steps
        // must not inherit the period of 2001 or the chosen barriers.
        StorageFilters::shared().filters()->reset();
        m_app->navigation()->popViewController(false);
        QTRY_VERIFY(barrierScreen());
    }

    void signedOut()
    {
        MainViewController* screen = barrierScreen();
        QVERIFY(screen);
        QTest::mouseClick(screen->menuButton()->view(), Qt::LeftButton);
        const QList<kit::DropDownCell*> rows = screen->menu()->cells();
        QCOMPARE(rows.size(), 6);
        QTest::mouseClick(screen->menu()->listView(), Qt::LeftButton, {}, rows.at(5)->geometry().center());
        QTRY_VERIFY(m_app->topAs<AuthViewController>());
        auto* signIn = m_app->topAs<AuthViewController>();
        QCOMPARE(signIn->txtLogin()->text(), QString());
        QCOMPARE(signIn->txtPassword()->text(), QString());
        QVERIFY(m_app->navigation()->isNavigationBarHidden());
        // The numbers order the pictures, not the steps: 09 is taken after 18, and 00 last of all.
        shoot(u"09-signed-out"_s);
    }

    void personalData()
    {
        signIn(m_password);
        chooseMenu(0);
        QTRY_VERIFY(m_app->topAs<VisitorEditorViewController>());
        QCOMPARE(m_app->navigation()->navigationBar()->title(), u"Личные данные"_s);
        const QList<ProfileViewCell*> rows = profileRows();
        QCOMPARE(rows.size(), 3);
        // The field puts a plus sign before what is typed, while the stored phone is the bare
        // digits without plus, brackets, spaces or hyphens. Return ends the edit and passes the
        // value on to the storage.
        replaceText(rows.at(1)->txtValue(), u"8 (921) 555-12-34"_s);
        QCOMPARE(rows.at(1)->txtValue()->text(), u"+8 (921) 555-12-34"_s);
        QTest::keyClick(rows.at(1)->txtValue(), Qt::Key_Return);
        QCOMPARE(StorageVisitor::shared().visitor()->phone(), u"89215551234"_s);
        QTRY_VERIFY(m_app->topAs<VisitorEditorViewController>()->profile()->btnSave()->isEnabled());
        shoot(u"19-personal-data"_s);
    }

    void personalDataSaveRefused()
    {
        ProfileViewController* screen = m_app->topAs<VisitorEditorViewController>()->profile();
        kit::TextField* email = profileRows().at(2)->txtValue();
        // Kept so that the valid address can be put back after the refusal; the rest of the step
        // needs a save that succeeds.
        const QString stored = email->text();
        replaceText(email, u"почта.example.ru"_s);
        QTest::keyClick(email, Qt::Key_Return);
        QTest::mouseClick(screen->btnSave(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->toast(), u"Некорректный e-mail"_s, 15000);
        QTRY_VERIFY(!screen->aView());
        // A refused save leaves the changes unsaved, so the button must still work. After the good
        // save below, the same button going disabled is the sign that the service has accepted the
        // data.
        QVERIFY(screen->btnSave()->isEnabled());
        shoot(u"20-personal-data-refused"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->toastShown(), 5000);
        // Put right and saved: the service keeps the new phone.
        replaceText(email, stored);
        QTest::keyClick(email, Qt::Key_Return);
        QTest::mouseClick(screen->btnSave(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->btnSave()->isEnabled(), 15000);
        QTRY_VERIFY(!screen->aView());
    }

    void carNumbers()
    {
        auto* editor = m_app->topAs<VisitorEditorViewController>();
        QVERIFY(editor);
        QTest::mouseClick(editor->tabButton(1), Qt::LeftButton);
        QCOMPARE(m_app->navigation()->navigationBar()->title(), u"Номера авто"_s);
        const QList<CarNumberViewCell*> rows = carRows();
        // Compares the rows in view with the stored numbers, so it holds only while all of them
        // fit on the screen.
        QCOMPARE(rows.size(), StorageVisitor::shared().visitor()->carNumbers().size());
        QVERIFY(!rows.isEmpty());
        for (CarNumberViewCell* row : rows)
            QVERIFY(!row->isEditMode());
        shoot(u"21-car-numbers"_s);
    }

    void carNumberEditing()
    {
        auto* editor = m_app->topAs<VisitorEditorViewController>();
        const qsizetype before = StorageVisitor::shared().visitor()->carNumbers().size();
        // Adds a row at the end that is already in edit mode. The count taken before lets the step
        // show that exactly one number was added.
        QTest::mouseClick(editor->carNumbers()->btnAddCarNumber(), Qt::LeftButton);
        CarNumberViewCell* added = carRows().last();
        QVERIFY(added->isEditMode());
        // Typed in small letters with spaces, stored as capitals without them: "м 777 ор 78"
        // becomes "М777ОР78".
        type(added->txtNumber(), u"м 777 ор 78"_s);
        shoot(u"22-car-number-editing"_s);
        // On a row in edit mode the same icon saves. The number stays marked as newly created
        // until the save is through, and then has an ID above 0.
        QTest::mouseClick(added->iconEdit(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!StorageVisitor::shared().visitor()->carNumbers().last()->isCreate(), 15000);
        QCOMPARE(StorageVisitor::shared().visitor()->carNumbers().size(), before + 1);
        QCOMPARE(StorageVisitor::shared().visitor()->carNumbers().last()->number(), u"М777ОР78"_s);
        QVERIFY(StorageVisitor::shared().visitor()->carNumbers().last()->ID() > 0);
        QTest::mouseClick(m_app->navigation()->navigationBar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(barrierScreen());
    }

    void changePasswordCheck()
    {
        chooseMenu(4);
        QTRY_VERIFY(m_app->topAs<ChangePasswordViewController>());
        auto* screen = m_app->topAs<ChangePasswordViewController>();
        QTest::mouseClick(screen->txtPassword(), Qt::LeftButton);
        type(screen->txtPassword(), m_password);
        QTest::mouseClick(screen->txtPasswordNew(), Qt::LeftButton);
        // Five characters, one fewer than the six the message asks for. Both new fields agree, so
        // it is the length that is refused and not a mismatch.
        type(screen->txtPasswordNew(), u"short"_s);
        QTest::mouseClick(screen->txtPasswordRepeat(), Qt::LeftButton);
        type(screen->txtPasswordRepeat(), u"short"_s);
        QTest::mouseClick(screen->btnChangePassword(), Qt::LeftButton);
        QTRY_COMPARE(m_app->toast(), u"Пароль должен состоять не менее, чем из 6 символов"_s);
        shoot(u"23-change-password-check"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->toastShown(), 5000);
    }

    // The new password is the one that signs in after a sign-out; the old one no longer does.
    void changedPasswordSignsIn()
    {
        auto* screen = m_app->topAs<ChangePasswordViewController>();
        QVERIFY(screen);
        // Only the two new fields are replaced. The current password typed in
        // changePasswordCheck() is still in its own field and is used for this request.
        replaceText(screen->txtPasswordNew(), QString::fromUtf16(kNewPassword));
        replaceText(screen->txtPasswordRepeat(), QString::fromUtf16(kNewPassword));
        QTest::mouseClick(screen->btnChangePassword(), Qt::LeftButton);
        // Success has no message: the fields are emptied, and no toast may appear.
        QTRY_VERIFY_WITH_TIMEOUT(screen->txtPassword()->text().isEmpty(), 15000);
        QVERIFY(screen->txtPasswordNew()->text().isEmpty());
        QVERIFY(!m_app->toastShown());
        QTest::mouseClick(m_app->navigation()->navigationBar()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(barrierScreen());
        QVERIFY(chooseMenuRow(barrierScreen(), 5));
        QTRY_VERIFY(m_app->topAs<AuthViewController>());

        auto* auth = m_app->topAs<AuthViewController>();
        QTest::mouseClick(auth->txtLogin(), Qt::LeftButton);
        QTest::keyClicks(auth->txtLogin(), m_login);
        QTest::mouseClick(auth->txtPassword(), Qt::LeftButton);
        // m_password is now the old password and must be refused, with the same message as any
        // wrong one.
        QTest::keyClicks(auth->txtPassword(), m_password);
        QTest::mouseClick(auth->btnAuth(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->toast(), u"Неверный логин или пароль"_s, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->toastShown(), 5000);
        // The refusal leaves both fields filled, and typing would add to them.
        auth->txtLogin()->clear();
        auth->txtPassword()->clear();
        QTest::mouseClick(auth->txtLogin(), Qt::LeftButton);
        QTest::keyClicks(auth->txtLogin(), m_login);
        QTest::mouseClick(auth->txtPassword(), Qt::LeftButton);
        type(auth->txtPassword(), QString::fromUtf16(kNewPassword));
        QTest::mouseClick(auth->btnAuth(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(barrierScreen() && !barrierScreen()->aView(), 15000);
        // What was saved earlier came back from the service with the profile.
        QTRY_COMPARE(StorageVisitor::shared().visitor()->phone(), u"89215551234"_s);
        QCOMPARE(StorageVisitor::shared().visitor()->carNumbers().last()->number(), u"М777ОР78"_s);
        QVERIFY(chooseMenuRow(barrierScreen(), 5));
        QTRY_VERIFY(m_app->topAs<AuthViewController>());
    }

    void resetPassword()
    {
        auto* auth = m_app->topAs<AuthViewController>();
        QVERIFY(auth);
        QTest::mouseClick(auth->btnResetPassword(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<ResetPasswordViewController>());
        auto* screen = m_app->topAs<ResetPasswordViewController>();
        QVERIFY(!m_app->navigation()->isNavigationBarHidden());
        shoot(u"24-reset-password"_s);
        QTest::mouseClick(screen->txtLogin(), Qt::LeftButton);
        QTest::keyClicks(screen->txtLogin(), m_login);
        // Return ends the edit of the login before the button is clicked.
        QTest::keyClick(screen->txtLogin(), Qt::Key_Return);
        QTest::mouseClick(screen->btnResetPassword(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_app->toast(), u"Поздравляем! Пароль успешно сброшен. На вашу электронную почту отправлен новый пароль"_s,
            15000);
        QTRY_VERIFY(screen->txtLogin()->text().isEmpty());
        shoot(u"25-reset-password-sent"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->toastShown(), 5000);
    }

    // The guests of the demo account: the password changed above still signs in until the mailed one is used.
    void guests()
    {
        // resetPassword() ends on its own screen, one above the sign-in screen; the pop without
        // animation takes the app back to the root.
        m_app->navigation()->popToRootViewController(false);
        QTRY_VERIFY(m_app->topAs<AuthViewController>());
        auto* auth = m_app->topAs<AuthViewController>();
        QTest::mouseClick(auth->txtLogin(), Qt::LeftButton);
        QTest::keyClicks(auth->txtLogin(), m_login);
        QTest::mouseClick(auth->txtPassword(), Qt::LeftButton);
        type(auth->txtPassword(), QString::fromUtf16(kNewPassword));
        QTest::mouseClick(auth->btnAuth(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(barrierScreen() && !barrierScreen()->aView() && !barrierScreen()->devices().isEmpty(),
                                 15000);
        chooseMenu(1);
        QTRY_VERIFY(m_app->topAs<GuestsViewController>());
        auto* list = m_app->topAs<GuestsViewController>();
        QTRY_VERIFY_WITH_TIMEOUT(!list->aView() && list->collectionView()->numberOfItems(0) >= 20, 15000);
        shoot(u"26-guests"_s);
    }

    void guestDetail()
    {
        auto* list = m_app->topAs<GuestsViewController>();
        QVERIFY(list);
        GuestViewCell* first = nullptr;
        for (kit::CollectionViewCell* cell : list->collectionView()->visibleCells())
            if (auto* row = qobject_cast<GuestViewCell*>(cell); row && (!first || row->y() < first->y()))
                first = row;
        QVERIFY(first);
        QTest::mouseClick(first->iconEdit(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<GuestDetailViewController>());
        auto* detail = m_app->topAs<GuestDetailViewController>();
        // Both parts are needed: the overlay may be absent before the load begins, and the rules
        // may be empty before it ends.
        QTRY_VERIFY_WITH_TIMEOUT(!detail->aView() && detail->rulesCollectionView()->numberOfItems(0) > 0, 15000);
        shoot(u"27-guest-detail"_s);
    }

    void guestRuleEditor()
    {
        auto* detail = m_app->topAs<GuestDetailViewController>();
        QVERIFY(detail);
        QTest::mouseClick(detail->btnAddRule(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<CreateGuestRuleViewController>());
        auto* editor = m_app->topAs<CreateGuestRuleViewController>();
        QTRY_VERIFY(!editor->dateFrom()->text().isEmpty());
        shoot(u"28-guest-rule-editor"_s);
    }

    // Back on the list: the spinner row at the end of the first twenty, before the next page is in.
    void guestsLoadingRow()
    {
        // Two screens back, from the rule editor to the guest and from there to the list. Nothing
        // was changed on either, so no question about unsaved changes is expected.
        guestBack();
        guestBack();
        auto* list = m_app->topAs<GuestsViewController>();
        QVERIFY(list);
        // The list loads again from its first page when it returns, so exactly 20 guests are
        // expected, not 20 or more. The spinner row checked below needs the second page to be
        // still missing.
        QTRY_VERIFY_WITH_TIMEOUT(guestIdle(list) && list->guests().size() == 20, 15000);
        QVERIFY(list->countGuests() > 20);
        list->collectionView()->scrollToItem(kit::IndexPath::forItem(19), kit::CollectionView::ScrollPosition::bottom);
        // Taken before the next page can arrive.
        auto* last = qobject_cast<GuestViewCell*>(list->collectionView()->cellForItem(kit::IndexPath::forItem(19)));
        QVERIFY(last);
        QCOMPARE(last->objectName(), GuestViewCell::loadingReuseIdentifier);
        QVERIFY(last->actIndicator()->isAnimating());
        // Grabbed directly for the same reason as in journalLoadingRow(): shoot() would run the
        // event loop and could let the next page in.
        const QImage image = m_app->window()->grab().toImage();
        QVERIFY(image.save(QDir(m_output).filePath(u"29-guests-loading-row.png"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(list->guests().size() > 20, 15000);
        list->collectionView()->setContentOffset(QPointF(0, 0));
    }

    void guestDeleteConfirmation()
    {
        auto* list = m_app->topAs<GuestsViewController>();
        QVERIFY(list);
        GuestViewCell* row = firstGuestRow(list);
        QVERIFY(row && row->guest());
        QTest::mouseClick(row->iconDelete(), Qt::LeftButton);
        auto* alert = qobject_cast<kit::AlertController*>(m_app->alert());
        QVERIFY(alert);
        QCOMPARE(alert->title(), u"Подтверждение"_s);
        QCOMPARE(alert->message(), u"Вы точно хотите удалить "_s + row->guest()->name() + u'?');
        shoot(u"30-guest-delete-confirmation"_s);
        // Cancelled, so the guest stays and the later steps find the demo data unchanged.
        QTest::mouseClick(m_app->alertButton(u"Отмена"_s), Qt::LeftButton);
        QTRY_VERIFY(!m_app->alert());
    }

    // The add button: a new guest's detail, its name and car number typed, nothing sent yet.
    void guestNew()
    {
        auto* list = m_app->topAs<GuestsViewController>();
        QVERIFY(list);
        QTest::mouseClick(list->btnAddGuest()->view(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<GuestDetailViewController>());
        auto* detail = m_app->topAs<GuestDetailViewController>();
        QTRY_VERIFY(detail->isVisible());
        // For a guest not yet saved the button for adding rules is hidden and the text for an
        // empty list is shown; saving is disabled until the fields are filled.
        QVERIFY(detail->btnAddRule()->isHidden());
        QVERIFY(detail->emptyData()->isVisible());
        QVERIFY(!detail->btnSave()->isEnabled());
        // Finds the cell at each use, so the step holds no pointer to a row that the table might
        // replace after an edit.
        auto row = [detail](int i) {
            return qobject_cast<ProfileViewCell*>(detail->tableProfile()->cellForItem(kit::IndexPath::forItem(i)));
        };
        QVERIFY(row(0) && row(1));
        QTest::mouseClick(row(0)->txtValue(), Qt::LeftButton);
        type(row(0)->txtValue(), u"Новикова Алла"_s);
        QTest::keyClick(row(0)->txtValue(), Qt::Key_Return);
        QTest::mouseClick(row(1)->txtValue(), Qt::LeftButton);
        type(row(1)->txtValue(), u"в 301 ор 77"_s);
        QTest::keyClick(row(1)->txtValue(), Qt::Key_Return);
        QCOMPARE(row(1)->txtValue()->text(), u"В301ОР77"_s);
        QTRY_VERIFY(detail->btnSave()->isEnabled());
        shoot(u"31-guest-new"_s);
        // The typed guest was never saved, so leaving raises the question, and the answer discards
        // it.
        guestBack(true);
    }

    // A demo guest whose rules include one the administrator made.
    void guestWithRules()
    {
        auto* list = m_app->topAs<GuestsViewController>();
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(guestIdle(list) && list->guests().size() >= 20, 15000);
        // Which guest has such a rule is not assumed: the guests of the first page are opened one
        // after another until one fits.
        for (int item = 0; item < 20; ++item) {
            list->collectionView()->scrollToItem(kit::IndexPath::forItem(item),
                                                 kit::CollectionView::ScrollPosition::top);
            auto* row =
                qobject_cast<GuestViewCell*>(list->collectionView()->cellForItem(kit::IndexPath::forItem(item)));
            QVERIFY(row);
            QTest::mouseClick(row->iconEdit(), Qt::LeftButton);
            QTRY_VERIFY(m_app->topAs<GuestDetailViewController>());
            auto* detail = m_app->topAs<GuestDetailViewController>();
            // The rules load under the overlay on every appearance.
            [[maybe_unused]] const bool covered = QTest::qWaitFor([&] { return !guestIdle(detail); }, 300);
            QTRY_VERIFY_WITH_TIMEOUT(guestIdle(detail), 15000);
            const auto rules = StorageGuest::shared().guest()->rules();
            const bool byAdministrator =
                std::any_of(rules.begin(), rules.end(), [](const auto& r) { return r->creatorType() != u"visitor"_s; });
            // Two rules at least, one of them not made by a visitor. The guest is left open, as
            // the next three steps work on it.
            if (rules.size() >= 2 && byAdministrator) {
                shoot(u"32-guest-with-rules"_s);
                return;
            }
            guestBack();
            QTRY_VERIFY_WITH_TIMEOUT(guestIdle(list) && list->guests().size() >= 20, 15000);
        }
        // Reached only when all twenty were tried; a match returns from inside the loop.
        QFAIL("no guest with an administrator's rule among the first twenty");
    }

    void guestAdministratorRuleRefused()
    {
        auto* detail = m_app->topAs<GuestDetailViewController>();
        QVERIFY(detail);
        const auto rules = StorageGuest::shared().guest()->rules();
        // The index of the first rule not made by a visitor; it serves as the item's index in the
        // list too, which shows the rules in the same order.
        int item = 0;
        while (item < rules.size() && rules.at(item)->creatorType() == u"visitor"_s)
            ++item;
        QVERIFY(item < rules.size());
        detail->rulesCollectionView()->scrollToItem(kit::IndexPath::forItem(item),
                                                    kit::CollectionView::ScrollPosition::top);
        auto* cell =
            qobject_cast<GuestRuleViewCell*>(detail->rulesCollectionView()->cellForItem(kit::IndexPath::forItem(item)));
        QVERIFY(cell);
        QTest::mouseClick(cell->iconDelete(), Qt::LeftButton);
        QTRY_COMPARE(m_app->toast(), u"Нельзя удалить правило созданное администратором"_s);
        // The refusal comes instead of the question, so no box may be open. The count below is
        // compared with the copy taken before the click.
        QVERIFY(!m_app->alert());
        shoot(u"33-guest-admin-rule-refused"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->toastShown(), 5000);
        QCOMPARE(StorageGuest::shared().guest()->rules().size(), rules.size());
        detail->rulesCollectionView()->setContentOffset(QPointF(0, 0));
    }

    // The rule editor with the start time's wheels open.
    void guestRuleTimeWheel()
    {
        auto* detail = m_app->topAs<GuestDetailViewController>();
        QVERIFY(detail);
        QTest::mouseClick(detail->btnAddRule(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<CreateGuestRuleViewController>());
        auto* editor = m_app->topAs<CreateGuestRuleViewController>();
        QTRY_VERIFY(editor->btnSave()->isEnabled());
        QTest::mouseClick(editor->timeFrom(), Qt::LeftButton);
        QVERIFY(editor->timeFrom()->isFirstResponder());
        QVERIFY(editor->timePicker()->hourWheel()->isVisible());
        // Two steps on the hour wheel, so that the wheels differ from the field. "Отмена" must
        // then leave the field at its 08:00.
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(editor->timePicker()->hourWheel(), Qt::Key_Down);
        QVERIFY(m_app->pickerButton(u"Ок"_s) && m_app->pickerButton(u"Отмена"_s));
        shoot(u"34-guest-rule-time-wheel"_s);
        QTest::mouseClick(m_app->pickerButton(u"Отмена"_s), Qt::LeftButton);
        QCOMPARE(editor->timeFrom()->text(), u"08:00"_s);

        // The first day's calendar: the whole month, also at a large text size.
        const QString shown = editor->dateFrom()->text();
        QTest::mouseClick(editor->dateFrom(), Qt::LeftButton);
        QVERIFY(editor->dateFrom()->isFirstResponder());
        QTRY_VERIFY(editor->datePicker()->calendar()->isVisible());
        shoot(u"36-guest-rule-calendar"_s);
        QTest::mouseClick(m_app->pickerButton(u"Отмена"_s), Qt::LeftButton);
        QCOMPARE(editor->dateFrom()->text(), shown);
    }

    // Two barriers chosen on the device screen come back as chips; a comment typed.
    void guestRuleChips()
    {
        auto* editor = m_app->topAs<CreateGuestRuleViewController>();
        QVERIFY(editor);
        QTest::mouseClick(editor->btnBarriers(), Qt::LeftButton);
        QTRY_VERIFY(m_app->topAs<FilterDevicesViewController>());
        auto* devices = m_app->topAs<FilterDevicesViewController>();
        // This is the same screen the journal uses, but here it has no "show" button: the choice
        // is taken over by going back.
        QVERIFY(devices->btnShow()->isHidden());
        QStringList names;
        // The first and the third barrier, so a choice that merely took the first two would be
        // noticed.
        for (int i : {0, 2}) {
            FilterDeviceViewCell* cell = nullptr;
            // The cell is assigned inside the condition, so the lookup is repeated until the list
            // has laid out its rows, and the pointer is then ready for the click.
            QTRY_VERIFY((cell = qobject_cast<FilterDeviceViewCell*>(
                             devices->collectionView()->cellForItem(kit::IndexPath::forItem(i)))) != nullptr);
            QTest::mouseClick(cell->switchDevice(), Qt::LeftButton);
            names.append(cell->txtDeviceName()->text());
        }
        guestBack();
        QTRY_COMPARE(m_app->top(), editor);
        QTRY_VERIFY(editor->heightViewBarriers() >= FilterToolBarViewCell::kHeight);
        QStringList chips;
        for (int i = 0; i < 2; ++i) {
            auto* chip = qobject_cast<FilterToolBarViewCell*>(
                editor->barrierIDsCollectionView()->cellForItem(kit::IndexPath::forItem(i)));
            QVERIFY(chip);
            chips.append(chip->txtFilterValue()->text());
        }
        // The same names in the same order as they were switched on; the sentence checked below
        // names them in this order too.
        QCOMPARE(chips, names);
        QTest::mouseClick(editor->comment(), Qt::LeftButton);
        type(editor->comment(), u"Доставка мебели"_s);
        QTest::keyClick(editor->comment(), Qt::Key_Return);
        shoot(u"35-guest-rule-chips"_s);
        // The sentence under the fields reads the rule as it stands; an end before the start is warned of.
        // At a large text size the label may show a cut text, and the whole one in its tool tip.
        const QString summary = editor->lblRuleSummary()->toolTip().isEmpty() ? editor->lblRuleSummary()->text()
                                                                              : editor->lblRuleSummary()->toolTip();
        QVERIFY2(summary.startsWith(u"Гость сможет проехать "_s), qPrintable(summary));
        QVERIFY2(summary.contains(u"с 08:00 до 17:00 через «"_s + names.at(0) + u"» и «"_s + names.at(1) + u"»."_s),
                 qPrintable(summary));
        QTest::mouseClick(editor->timeTo(), Qt::LeftButton);
        QVERIFY(editor->timePicker()->hourWheel()->isVisible());
        // The hour wheel turned to an hour before the start's 08:00.
        for (int i = 0; i < 24 && editor->timePicker()->date().time().hour() >= 6; ++i)
            QTest::keyClick(editor->timePicker()->hourWheel(), Qt::Key_Up);
        QVERIFY(editor->timePicker()->date().time().hour() < 6);
        QTest::mouseClick(m_app->pickerButton(u"Ок"_s), Qt::LeftButton);
        // Text and tool tip are joined because a cut label has the whole sentence only in the tip.
        QTRY_VERIFY2((editor->lblRuleSummary()->text() + editor->lblRuleSummary()->toolTip())
                         .contains(u"Время окончания раньше времени начала"_s),
                     qPrintable(editor->lblRuleSummary()->text()));
        // Comparing the texts works because the time always has two digits for the hour: "05:00"
        // sorts before "06:00".
        QVERIFY(editor->timeTo()->text() < u"06:00"_s);
        QVERIFY(editor->btnSave()->isEnabled()); // a warning never stops the save
        shoot(u"37-guest-rule-summary-warning"_s);
        // Left without saving: the demo guest keeps its rules.
        guestBack(true);
        QTRY_VERIFY(m_app->topAs<GuestDetailViewController>());
        StorageFilters::shared().filters()->reset();
    }

    // The window of a first start without a configuration, before any choice.
    void firstStart()
    {
        const QString problem = u"нет файла конфигурации "_s + Configuration::userFile() +
                                u": программа не знает, где служба и каким ключом она подписывает ответы"_s;
        // A second delegate and launcher live beside the tour's own app for this step only. The
        // launcher keeps to the delegate it was given, so the delegate is declared first and
        // destroyed last.
        AppDelegate delegate;
        AppLauncher launcher(delegate);
        // Set before launch(), which decides on the root screen; the problem text must then appear
        // on it word for word.
        launcher.setFirstStart(problem);
        QVERIFY(launcher.launch());
        QVERIFY(QTest::qWaitForWindowExposed(launcher.window()));
        // Given the size of the tour's window, so this picture matches the others.
        launcher.window()->resize(m_app->window()->size());
        auto* screen = qobject_cast<FirstStartViewController*>(launcher.window()->rootViewController());
        QVERIFY(screen);
        QCOMPARE(screen->lblProblem()->text(), problem);
        shoot(u"00-first-start"_s, launcher.window());
    }
};

// Creates the QApplication and runs the slots. The moc file is included after it because a class
// with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestScreenshotTour)
#include "tst_ScreenshotTour.moc"
