// The guest list, the guest detail screen and the rule editor as a user meets them, offscreen
// against a local HTTPS service that keeps its guests in memory.
#include "GuestBook.h"
#include "GuestTesting.h"
#include "PagedListTesting.h"
#include "ScreenHarness.h"

#include "barriers/ui/MainViewController.h"
#include "exchange/Helper.h"
#include "exchange/KestrovaException.h"
#include "guests/Guest.h"
#include "guests/GuestRule.h"
#include "guests/StorageGuest.h"
#include "guests/ui/CreateGuestRuleViewController.h"
#include "guests/ui/GuestDetailViewController.h"
#include "guests/ui/GuestRuleViewCell.h"
#include "guests/ui/GuestViewCell.h"
#include "guests/ui/GuestsViewController.h"
#include "journal/StorageFilters.h"
#include "journal/ui/FilterDeviceViewCell.h"
#include "journal/ui/FilterDevicesViewController.h"
#include "kit/Clock.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"
#include "kit/ui/Window.h"
#include "profile/StorageVisitor.h"
#include "profile/ui/ProfileViewCell.h"
#include "screens/FilterToolBarViewCell.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Tests here drive the screens with simulated taps and keys, then judge the result twice: by what
// the widgets show and by the requests the harness recorded. Requests are looked up by path alone,
// so one path can carry several actions: on `guest` a POST asks for a page and a PUT creates a
// guest. That is why most checks filter by method as well. Where the book's answers are replaced,
// the key is method and path together, as in "POST guest".
const QString listWay = u"guest"_s;
const QString profileWay = u"profile"_s;

// A body that is not JSON, or that has no "params" object, gives an empty object instead of a
// failure here. The comparison in the calling test then fails and shows what was missing.
QJsonObject params(const TestHttpsServer::Request& r)
{
    return QJsonDocument::fromJson(r.body).object()[u"params"_s].toObject();
}

// Keeps the order in which the harness returns the requests. Tests depend on that when they take
// `first()` or compare a whole sequence of page offsets.
QList<TestHttpsServer::Request> withMethod(const ScreenHarness& app, const QString& way, const QByteArray& method)
{
    QList<TestHttpsServer::Request> out;
    for (const auto& r : app.requests(way))
        if (r.method == method)
            out.append(r);
    return out;
}

// The offsets of the page requests tell the loading history of the list: {0, 20, 40, 0} means
// three pages were asked while scrolling and then the list started again. A request without an
// offset would also read as 0.
QList<qint64> pageOffsets(const ScreenHarness& app)
{
    QList<qint64> out;
    for (const auto& r : withMethod(app, listWay, "POST"))
        out.append(params(r)[u"offset"_s].toInteger());
    return out;
}

// The guest list as a paged list; `app` counts its page requests (none: not asked).
PagedListWalk walkOf(const ScreenHarness* app, GuestsViewController* screen)
{
    // The lambdas hold plain pointers and read the sizes anew at each call, so the walk sees
    // guests and requests that arrive while it scrolls. It must not outlive the harness or the
    // screen, which is why callers use it within one statement.
    return {screen->collectionView(), [screen] { return screen->guests().size(); },
            [app] { return app ? withMethod(*app, listWay, "POST").size() : qsizetype(0); },
            GuestViewCell::loadingReuseIdentifier};
}

// Looking at the last row needs no request count, so the walk is built without a harness.
bool lastRowIsLoading(GuestsViewController* screen)
{
    return walkOf(nullptr, screen).lastRowIsLoading();
}

// Row 0 is the name and row 1 the car number. The result has two entries in any case, but an entry
// is null when its cell is not there or is of another type, so a test should wait until the screen
// is visible before it uses them.
QList<ProfileViewCell*> tableRows(GuestDetailViewController* screen)
{
    QList<ProfileViewCell*> rows;
    for (int i = 0; i < 2; ++i)
        rows.append(qobject_cast<ProfileViewCell*>(screen->tableProfile()->cellForItem(kit::IndexPath::forItem(i))));
    return rows;
}

// The number of chips expected comes from the shared device selection, not from the collection
// view. When the selection has grown but the view has not caught up, the chips still to come are
// null entries instead of being left out, and the caller can see that the two differ.
QList<FilterToolBarViewCell*> chips(CreateGuestRuleViewController* screen)
{
    QList<FilterToolBarViewCell*> out;
    const int n = int(StorageFilters::shared().filters()->deviceIDs().size());
    for (int i = 0; i < n; ++i)
        out.append(qobject_cast<FilterToolBarViewCell*>(
            screen->barrierIDsCollectionView()->cellForItem(kit::IndexPath::forItem(i))));
    return out;
}

QStringList chipTexts(CreateGuestRuleViewController* screen)
{
    QStringList out;
    for (FilterToolBarViewCell* c : chips(screen))
        out.append(c ? c->txtFilterValue()->text() : u"<none>"_s);
    return out;
}

// Replaces the field's content: select all, delete, then type. An empty `text` therefore just
// clears the field. Nothing is collected by this; the tests follow it with Return, Ctrl+S or a tap
// elsewhere when the screen has to take the value, and leave that out when they check text that
// was typed but not taken.
void typeInto(kit::TextField* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    // Key by key, any script.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Does nothing unless the environment variable names a directory, so ordinary runs write no files.
// The whole window is saved, not just `widget`, so an alert or picker inside that window is in the
// picture too. The result of saving is ignored: a directory that does not exist gives no picture
// and no test failure.
void shoot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("KESTROVA_SHOTS_DIR");
    if (!dir.isEmpty())
        widget->window()->grab().save(dir + u'/' + name + u".png"_s);
}

// An accepted envelope whose "data" is a number, not a payload text.
TestHttpsServer::Response dataANumber(const QString& message = {})
{
    const QJsonObject o{{u"status"_s, true}, {u"message"_s, message}, {u"timestamp"_s, 1700000000}, {u"data"_s, 7}};
    return ScreenHarness::raw(200, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Takes the expected wording from the exception itself, so these rows follow a change of text. A
// test function that fetches a column called `message` hides this helper inside its body, which is
// why it is called from the `_data` functions.
QString message(KestrovaException::Case c)
{
    return KestrovaException(c).message();
}

// The next widget Tab moves to from `from`.
QWidget* nextTabStop(QWidget* from)
{
    // Follows Qt's focus chain, which also holds widgets that Tab does not stop at: those without
    // the Tab focus policy, hidden ones and disabled ones are passed over. The chain is a ring, so
    // the walk ends at `from` when there is no other stop, and returning `from` itself means
    // exactly that.
    QWidget* w = from->nextInFocusChain();
    while (w && w != from && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()))
        w = w->nextInFocusChain();
    return w;
}

// The label's whole text is drawn inside it: a single line is not wider than the label, wrapped lines
// are not taller.
bool showsWholeText(const QLabel* label)
{
    // Measures against the contents rectangle, which leaves out the label's frame and margins,
    // because text is drawn inside that area. A wrapped label 100 wide whose text needs 60 in
    // height at that width fails when only 40 are available.
    const QRect inside = label->contentsRect();
    if (label->wordWrap())
        return label->heightForWidth(inside.width()) <= inside.height();
    // A single line has to fit both ways: text 120 wide in a label 100 wide is cut at the side,
    // and a font taller than the label is cut at the top or bottom.
    const QFontMetrics metrics(label->font());
    return metrics.horizontalAdvance(label->text()) <= inside.width() && metrics.height() <= inside.height();
}

// What keeps a value from being read in full: its text does not fit its label, the label runs under a
// button of the row, or two values overlap. Empty when every value is whole.
QStringList hiddenValues(const QList<QLabel*>& values, const QList<QWidget*>& buttons, const QWidget* row)
{
    QStringList out;
    // The labels and buttons can have different parents, so their own positions are not
    // comparable. Mapping each one's corner into the row gives all frames the same origin. Frames
    // that only touch do not intersect: one covering x 0 to 9 and one starting at x 10 count as
    // apart.
    auto frame = [row](const QWidget* w) { return QRect(w->mapTo(row, QPoint(0, 0)), w->size()); };
    for (const QLabel* v : values) {
        if (!showsWholeText(v))
            out.append(v->objectName() + u": clipped"_s);
        for (const QWidget* b : buttons)
            if (frame(v).intersects(frame(b)))
                out.append(v->objectName() + u": under "_s + b->objectName());
        // Comparing the object names reports each overlapping pair once, from the label whose name
        // sorts first: `dateFrom` over `timeFrom`, but not the reverse. This relies on the labels
        // having different object names, as two with the same name would not be compared.
        for (const QLabel* other : values)
            if (other != v && v->objectName() < other->objectName() && frame(v).intersects(frame(other)))
                out.append(v->objectName() + u": over "_s + other->objectName());
    }
    return out;
}

// The drawn colours of a label's text: whether any pixel is near `colour` and whether any is black.
struct Inked {
    bool colour = false;
    bool black = false;
};
Inked inked(QLabel* label, const QColor& colour)
{
    // Works on the pixels actually drawn, not on the label's palette or style, so it sees the
    // colour that wins in the end. The background is part of the picture too.
    const QImage image = label->grab().toImage();
    Inked out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Text edges are blended with the background, so no exact match is asked: black means
            // all three channels below 30, and a match with `colour` means each channel less than
            // 40 away. A channel of 128 thus accepts 89 to 167. Both flags stay set once one pixel
            // has met them.
            out.black = out.black || (c.red() < 30 && c.green() < 30 && c.blue() < 30);
            out.colour =
                out.colour || (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                               std::abs(c.blue() - colour.blue()) < 40);
        }
    return out;
}

// Searches all levels below `in` and skips hidden labels, so a caption in a part of the row that
// is not shown does not count. Null when there is none; callers check that before they look at the
// colours.
QLabel* labelWithText(QWidget* in, const QString& text)
{
    for (QLabel* l : in->findChildren<QLabel*>())
        if (l->text() == text && l->isVisible())
            return l;
    return nullptr;
}

// Names the Russian locale outright so that the expected text does not depend on the machine's
// settings. The quotes keep "г." as literal text instead of letting the date pattern interpret it.
// The result is built here without `Helper`, which makes it an independent check of what the
// picker writes.
QString mediumDate(const QDate& day)
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(day, u"d MMM yyyy 'г.'"_s);
}

// Goes back from the top screen as the user does: "back button", "Escape" or "Alt+Left" (the keys
// where the focus is).
void goBackBy(ScreenHarness& app, const QString& way)
{
    QWidget* focus = QApplication::focusWidget();
    // A key goes to the focused widget when that lies on the top screen, so a text field gets the
    // chance to handle or pass on Escape and Alt+Left as it would for a user. With no focus, or
    // focus left elsewhere, the key goes to the screen itself. An unknown `way` records a failure
    // but returns from this helper alone, not from the calling test.
    QWidget* target = focus && app.top()->isAncestorOf(focus) ? focus : app.top();
    if (way == u"back button"_s)
        QTest::mouseClick(app.navigation()->navigationBar()->backButton(), Qt::LeftButton);
    else if (way == u"Escape"_s)
        QTest::keyClick(target, Qt::Key_Escape);
    else if (way == u"Alt+Left"_s)
        QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
    else
        QFAIL("unknown way back");
}

} // namespace

// Each test fills `m_book`, which plays the service, starts a `ScreenHarness`, opens the list with
// `openList` and goes on from there to the detail screen or the rule editor. The signed-in
// visitor, the chosen devices and the current guest live in process-wide singletons shared by all
// screens, so `init` resets them between tests. Answers and repaints come through the event loop:
// values that depend on one are waited for with the QTRY macros, and a plain QCOMPARE is used
// where the value must already hold.
class TestGuestScreens : public QObject {
    Q_OBJECT

    GuestBook m_book;

    // The position in this list gives the barrier its ID, counted from 1: row 2 on the device
    // screen is "Калитка" with ID 3. Tests name barriers by row when they tap and by ID when they
    // check what was selected or sent, so a change of order here changes the expected values
    // throughout the class.
    static QJsonObject fiveBarriers()
    {
        return profilePayload({{u"Въезд Северный"_s, u"ул. Лесная, 1"_s, true, u"a"_s},
                               {u"Выезд Южный"_s, u"ул. Лесная, 2"_s, true, u"b"_s},
                               {u"Калитка"_s, u"ул. Лесная, 3"_s, true, u"c"_s},
                               {u"Паркинг"_s, u"ул. Лесная, 4"_s, true, u"d"_s},
                               {u"Хозяйственный въезд"_s, u"ул. Лесная, 5"_s, true, u"e"_s}});
    }

    // Signed in with five barriers; the guest list opened from the menu and its first page shown.
    // With `profile` the profile is answered by it and the list opens without waiting for it.
    GuestsViewController* openList(ScreenHarness& app, const ScreenHarness::Handler& profile = {})
    {
        // The answers and the stored session have to be in place before `launch`, because the app
        // asks for the profile as it starts. A missing step makes this function return null, so
        // callers verify the result first.
        if (profile)
            app.on(profileWay, profile);
        else
            app.answer(profileWay, fiveBarriers());
        m_book.serve(app);
        ScreenHarness::storeSession(u"Мария"_s, u"uid-1"_s);
        if (!app.launch())
            return nullptr;
        // The profile's barriers are what the rule editor's device screen lists.
        if (!QTest::qWaitFor([&] {
                // Without a handler of its own the test waits until all five barriers have been
                // taken over. With one, it goes on as soon as the profile has been asked, because
                // that answer may be a refusal or may come seconds later.
                return app.topAs<MainViewController>() && !app.requests(profileWay).isEmpty() &&
                       (profile || (!app.topAs<MainViewController>()->aView() &&
                                    StorageVisitor::shared().visitor()->barriers().size() == 5));
            }))
            return nullptr;
        if (!chooseMenuRow(app.topAs<MainViewController>(), 1))
            return nullptr;
        if (!QTest::qWaitFor([&] { return app.topAs<GuestsViewController>() != nullptr; }))
            return nullptr;
        auto* screen = app.topAs<GuestsViewController>();
        // Both conditions are needed: being idle does not by itself show that the first page was
        // asked, and a sent request does not show that its answer was taken. A failed answer
        // passes as well, so tests of failed loads can use this function.
        if (!QTest::qWaitFor([&] { return !withMethod(app, listWay, "POST").isEmpty() && idle(screen); }))
            return nullptr;
        return screen;
    }

    // Scrolls to the last row until no page is due; the rows that showed the spinner.
    static QList<int> scrollToTheEnd(const ScreenHarness& app, GuestsViewController* screen)
    {
        return walkOf(&app, screen).scrollToTheEnd();
    }

    // The detail screen of the list's row `item`, its rules loaded.
    GuestDetailViewController* openDetail(ScreenHarness& app, GuestsViewController* list, int item)
    {
        GuestDetailViewController* detail = tapEdit(app, list, item);
        if (!detail)
            return nullptr;
        // The path is made from the guest the tap has stored, so it must be read after `tapEdit`.
        // For row 44 of a list filled with 45 guests it is `guest/45/rule`, since row and ID
        // differ by one.
        const QString rulesWay = u"guest/%1/rule"_s.arg(StorageGuest::shared().guest()->ID());
        if (!QTest::qWaitFor([&] { return !app.requests(rulesWay).isEmpty() && idle(detail); }))
            return nullptr;
        return detail;
    }

    // The rule editor from the list's row `item`.
    CreateGuestRuleViewController* openEditor(ScreenHarness& app, GuestsViewController* list, int item)
    {
        // Cells exist for the rows in view, so a row further down, such as 16, has to be scrolled
        // to before `rowAt` can find it and its button can be clicked.
        list->collectionView()->scrollToItem(kit::IndexPath::forItem(item), kit::CollectionView::ScrollPosition::top);
        GuestViewCell* row = rowAt(list, item);
        if (!row)
            return nullptr;
        QTest::mouseClick(row->btnAddRule(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return app.topAs<CreateGuestRuleViewController>() != nullptr; }))
            return nullptr;
        auto* editor = app.topAs<CreateGuestRuleViewController>();
        // The save button being enabled is taken as the sign that the editor is ready for input.
        // The same sign is used on coming back from the device screen.
        if (!QTest::qWaitFor([&] { return editor->btnSave()->isEnabled(); }))
            return nullptr;
        return editor;
    }

    // Chooses the barriers (by their row on the device screen, in order) and comes back to the editor.
    bool chooseBarriers(ScreenHarness& app, CreateGuestRuleViewController* editor, const QList<int>& rows)
    {
        QTest::mouseClick(editor->btnBarriers(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return app.topAs<FilterDevicesViewController>() != nullptr; }))
            return false;
        auto* devices = app.topAs<FilterDevicesViewController>();
        for (int row : rows) {
            FilterDeviceViewCell* cell = nullptr;
            // The cells appear some time after the device screen does, so each one is waited for
            // before its switch is tapped. Nothing is scrolled here: the rows asked for must be
            // among those the screen shows when it opens.
            if (!QTest::qWaitFor([&] {
                    cell = qobject_cast<FilterDeviceViewCell*>(
                        devices->collectionView()->cellForItem(kit::IndexPath::forItem(row)));
                    return cell != nullptr;
                }))
                return false;
            QTest::mouseClick(cell->switchDevice(), Qt::LeftButton);
        }
        QTest::mouseClick(app.navigation()->navigationBar()->backButton(), Qt::LeftButton);
        // The choice is made by leaving the device screen, there is no separate confirmation.
        // Success means that this same editor is on top again and ready, not a new one.
        return QTest::qWaitFor([&] { return app.top() == editor && editor->btnSave()->isEnabled(); });
    }

private Q_SLOTS:
    void initTestCase() { prepareScreenTests(); }
    // QtTest calls this before each test function and again before each of its data rows, so rows
    // do not see each other's guests, answers or selections. The clock gets an invalid time, which
    // replaces any moment an earlier test may have fixed.
    void init()
    {
        ScreenHarness::resetStoredState();
        StorageVisitor::shared().setVisitor(nullptr);
        StorageFilters::shared().filters()->reset();
        StorageGuest::shared().setGuest(nullptr);
        m_book = GuestBook();
        kit::Clock::setFixedNow(QDateTime());
    }

    // Pages hold 20 guests, and the last row of a full page is the one that shows the spinner and
    // asks for more. With 45 guests, row 19 asks at offset 20 and row 39 at offset 40, which
    // brings the last five. Exactly 40 still costs a third request, as a second full page does not
    // end the paging; its answer is empty. With 19 the first page is already short, so nothing
    // more is asked.
    void paging_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<qint64>>("asked");
        QTest::addColumn<QList<int>>("loadingRows");
        QTest::newRow("45") << 45 << QList<qint64>{0, 20, 40} << QList<int>{19, 39};
        QTest::newRow("exactly 40") << 40 << QList<qint64>{0, 20, 40} << QList<int>{19, 39};
        QTest::newRow("19") << 19 << QList<qint64>{0} << QList<int>{};
        QTest::newRow("none") << 0 << QList<qint64>{0} << QList<int>{};
    }
    void paging()
    {
        QFETCH(int, total);
        m_book.fill(total);
        ScreenHarness app;
        GuestsViewController* screen = openList(app);
        QVERIFY(screen);
        QCOMPARE(screen->guests().size(), std::min(total, 20));
        if (total == 20 * 2 + 5)
            shoot(screen, u"guests-list"_s);
        // The scrolling has to come before the offsets are read, because it is what causes the
        // further requests.
        QTEST(scrollToTheEnd(app, screen), "loadingRows");
        QTEST(pageOffsets(app), "asked");
        QCOMPARE(screen->guests().size(), total);
        // The number of rows equals the number of guests, so the spinner has no row of its own.
        // With 20 guests loaded, row 19 belongs to guest 20 and shows the spinner until the next
        // page has come.
        QCOMPARE(screen->collectionView()->numberOfItems(0), total);
        // `countGuests` is the total the service reports, while the two sizes above count what was
        // loaded. They agree here because the walk went to the end.
        QCOMPARE(screen->countGuests(), total);
        QCOMPARE(screen->emptyData()->isVisible(), total == 0);
        if (total > 0) {
            QVERIFY(!lastRowIsLoading(screen));
            // The last row shows its guest once no page is due.
            QTRY_COMPARE(rowAt(screen, total - 1)->name()->text(), u"Гость %1"_s.arg(total));
        }
        for (const auto& r : withMethod(app, listWay, "POST"))
            QCOMPARE(params(r)[u"limit"_s].toInteger(), 20);
    }

    // A row shows the guest's name (cut after 20 characters), its car number and its summary rule.
    void rowTexts_data()
    {
        QTest::addColumn<QJsonObject>("listed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("carNumber");
        QTest::addColumn<bool>("ruleShown");
        QTest::addColumn<QStringList>("texts"); // dateFrom, timeFrom, dateTo, timeTo, barriers, additionalRules

        // The base rule the rows below start from. Variants are made by copying it and removing or
        // replacing single fields, so each row differs from it in the one thing it is about.
        const QJsonObject rule{{u"date_from"_s, u"2026-03-05"_s},
                               {u"time_from"_s, u"07:30"_s},
                               {u"date_to"_s, u"2026-04-01"_s},
                               {u"time_to"_s, u"19:00"_s},
                               {u"barriers"_s, QJsonArray{u"Въезд"_s, u"Выезд"_s}}};
        const QStringList ruleTexts{Helper::formatDisplayDate(u"2026-03-05"_s), u"07:30"_s,
                                    Helper::formatDisplayDate(u"2026-04-01"_s), u"19:00"_s, u"Въезд; Выезд; "_s};
        // A negative `amount` leaves "rule_info" out altogether, which is a different case from an
        // amount of 0 with a rule present. Both have their row below.
        auto guest = [&](const QString& name, const QString& car, qint64 amount, const QJsonObject& r) {
            QJsonObject g{{u"id"_s, 7}, {u"name"_s, name}, {u"car_number"_s, car}};
            if (amount >= 0)
                g.insert(u"rule_info"_s, QJsonObject{{u"amount"_s, amount}, {u"data"_s, r}});
            return g;
        };
        const QString twenty = u"Абвгдежзийклмнопрсту"_s;
        QTest::newRow("20 characters, whole") << guest(twenty, u"а123вс77"_s, 3, rule) << twenty << u"А123ВС77"_s
                                              << true << (QStringList(ruleTexts) << u"еще +3"_s);
        // The limit is on characters kept, with the dots added after them: 21 letters become 20
        // and "...", while 20 stay as they are. The car number goes through its filter when it is
        // listed too: from "x-1.ё" the hyphen, the full stop and the ё are dropped and the rest is
        // put in capitals, which leaves "X1".
        QTest::newRow("21 characters, cut") << guest(twenty + u"ф"_s, u"x-1.ё"_s, 1, rule) << twenty + u"..."_s
                                            << u"X1"_s << true << (QStringList(ruleTexts) << u"еще +1"_s);
        // Here each visible letter is an "е" followed by a combining accent, two code units.
        // Cutting after 20 code units would leave just ten letters; the expected text keeps twenty
        // whole letters with their accents.
        QTest::newRow("cut by user-perceived characters")
            << guest(u"е\u0301"_s.repeated(21), u"B7"_s, 1, rule) << u"е\u0301"_s.repeated(20) + u"..."_s << u"B7"_s
            << true << (QStringList(ruleTexts) << u"еще +1"_s);
        // Whether the rule is shown depends on its having barriers, not on the amount. With 0 the
        // rule stays visible and just the "еще" text is empty.
        QTest::newRow("barriers but amount 0") << guest(u"Иван"_s, u"B7"_s, 0, rule) << u"Иван"_s << u"B7"_s << true
                                               << (QStringList(ruleTexts) << QString());
        // One time is missing from the object and the other is an empty string. Both must end in
        // the text for a time that is not given.
        QJsonObject noTimes = rule;
        noTimes.remove(u"time_from"_s);
        noTimes.insert(u"time_to"_s, QString());
        QTest::newRow("no times") << guest(QString(), QString(), 2, noTimes) << u"Имя не указано"_s
                                  << u"Номер не указан"_s << true
                                  << QStringList{ruleTexts.at(0), u"Время начала не указано"_s,
                                                 ruleTexts.at(2), u"Время окончания не указано"_s,
                                                 ruleTexts.at(4), u"еще +2"_s};
        QTest::newRow("no rule_info") << guest(u"Иван"_s, u"B7"_s, -1, {}) << u"Иван"_s << u"B7"_s << false
                                      << QStringList();
        // The reverse of the amount 0 case: the amount is 1, but with an empty barrier list the
        // row shows its empty text instead of the rule.
        QJsonObject noBarriers = rule;
        noBarriers.insert(u"barriers"_s, QJsonArray());
        QTest::newRow("rule without barriers")
            << guest(u"Иван"_s, u"B7"_s, 1, noBarriers) << u"Иван"_s << u"B7"_s << false << QStringList();
    }
    void rowTexts()
    {
        QFETCH(QJsonObject, listed);
        QFETCH(bool, ruleShown);
        QFETCH(QStringList, texts);
        m_book.fill(2);
        // Replaces what the service lists for the second guest. The second row is used, and not
        // the first, because the stripe check at the end needs an odd row.
        m_book.guests[1].listed = listed;
        ScreenHarness app;
        GuestsViewController* screen = openList(app);
        QVERIFY(screen);
        GuestViewCell* row = rowAt(screen, 1);
        QVERIFY(row);
        QTEST(row->name()->text(), "name");
        QTEST(row->carNumber()->text(), "carNumber");
        // The rule area and the empty text exclude each other, so both are checked against the one
        // flag. The texts inside a hidden rule area are not compared.
        QCOMPARE(row->rules()->isVisible(), ruleShown);
        QCOMPARE(row->emptyData()->isVisible(), !ruleShown);
        if (ruleShown) {
            const QStringList shown{row->dateFrom()->text(), row->timeFrom()->text(), row->dateTo()->text(),
                                    row->timeTo()->text(),   row->barriers()->text(), row->additionalRules()->text()};
            QCOMPARE(shown, texts);
        }
        // Stripes: the odd row grey, the even one white.
        QCOMPARE(row->backgroundColor(), QColor::fromRgbF(0.9f, 0.9f, 0.9f, 0.3f));
        QCOMPARE(rowAt(screen, 0)->backgroundColor(), QColor(Qt::white));
    }

    // The rows draw the rule count in blue and the captions in grey, not in the text's black.
    void rowColours()
    {
        // The filled guest already has one rule, so adding a second makes the row say "еще +2":
        // the number is that of all the guest's rules, including the one summarised in the row.
        m_book.fill(1);
        m_book.guests[0].rules.append(BookRule{});
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        GuestViewCell* row = rowAt(list, 0);
        QVERIFY(row);
        QCOMPARE(row->additionalRules()->text(), u"еще +2"_s);
        const QColor grey = kit::Colors::gray();
        QVERIFY(inked(row->additionalRules(), kit::Colors::systemBlue()).colour);
        QVERIFY(!inked(row->additionalRules(), kit::Colors::systemBlue()).black);
        QLabel* caption = labelWithText(row, u"Начало"_s);
        QVERIFY(caption);
        QVERIFY(inked(caption, grey).colour);
        QVERIFY(!inked(caption, grey).black);
        // The counter-check: a plain value must be found black. Without it, the checks above for
        // no black would also pass if the pixel test could not find black text at all.
        QVERIFY(inked(row->dateFrom(), grey).black);

        GuestDetailViewController* detail = openDetail(app, list, 0);
        QVERIFY(detail);
        // The rules have been loaded by now, but their cells may be built in a later turn of the
        // event loop.
        QTRY_VERIFY(ruleAt(detail, 0));
        caption = labelWithText(ruleAt(detail, 0), u"Комментарий"_s);
        QVERIFY(caption);
        QVERIFY(inked(caption, grey).colour);
        QVERIFY(!inked(caption, grey).black);
    }

    // Deleting from a row: confirmed, the service's answer decides whether the row goes.
    void deleteGuest_data()
    {
        // The `reply` column is used when `override` is true; otherwise the book deletes the guest
        // and answers by itself. "removed" describes the list afterwards: a refusal, an unreadable
        // answer and a cancelled question must all leave the row in place.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("override");
        QTest::addColumn<TestHttpsServer::Response>("reply");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("removed");
        const TestHttpsServer::Response none;
        QTest::newRow("accepted") << u"Гость 2"_s << true << false << none << u"Вы точно хотите удалить Гость 2?"_s
                                  << QString() << true;
        // When the guest has no name, the question names the car number instead. The filled
        // numbers follow the guest's ID, so the second guest has А002ВС77.
        QTest::newRow("without a name, by car number")
            << QString() << true << false << none << u"Вы точно хотите удалить А002ВС77?"_s << QString() << true;
        QTest::newRow("cancelled") << u"Гость 2"_s << false << false << none << u"Вы точно хотите удалить Гость 2?"_s
                                   << QString() << false;
        QTest::newRow("refused") << u"Гость 2"_s << true << true << ScreenHarness::bare(false, u"Гость занят"_s)
                                 << u"Вы точно хотите удалить Гость 2?"_s << u"Гость занят"_s << false;
        // The body is not JSON, so there is no message of the service to show and a general text
        // takes its place.
        QTest::newRow("broken answer") << u"Гость 2"_s << true << true << ScreenHarness::raw(502, "bad gateway")
                                       << u"Вы точно хотите удалить Гость 2?"_s << u"Неизвестная ошибка"_s << false;
    }
    void deleteGuest()
    {
        QFETCH(QString, name);
        QFETCH(bool, confirm);
        QFETCH(bool, override);
        QFETCH(TestHttpsServer::Response, reply);
        QFETCH(QString, message);
        QFETCH(bool, removed);
        m_book.fill(3);
        m_book.guests[1].name = name;
        if (override)
            m_book.overrides.insert(u"DELETE guest/2"_s, reply);
        ScreenHarness app;
        GuestsViewController* screen = openList(app);
        QVERIFY(screen);
        // Keeps hold of the guest object itself, so the check after the answer asks whether this
        // guest is gone, not whether some row is.
        const auto second = screen->guests().at(1);
        // Keyboard: the row's delete button takes the focus and Space presses it.
        rowAt(screen, 1)->iconDelete()->setFocus();
        QTest::keyClick(rowAt(screen, 1)->iconDelete(), Qt::Key_Space);
        QTRY_VERIFY(app.alert());
        QTEST(qobject_cast<kit::AlertController*>(app.alert())->message(), "question");
        QCOMPARE(app.alert()->title(), u"Подтверждение"_s);
        QTest::mouseClick(app.alertButton(confirm ? u"Подтвердить"_s : u"Отмена"_s), Qt::LeftButton);
        if (!confirm) {
            QTRY_VERIFY(!app.alert());
            QVERIFY(app.requests(u"guest/2"_s).isEmpty());
        } else {
            // Waits until the request has gone out before waiting for idle: the screen could count
            // as idle before the deletion has started. The exact count also shows that one
            // confirmation sends one request.
            QTRY_COMPARE(app.requests(u"guest/2"_s).size(), 1);
            QCOMPARE(app.requests(u"guest/2"_s).first().method, QByteArray("DELETE"));
            QTRY_VERIFY(idle(screen));
        }
        if (!message.isEmpty())
            QTRY_COMPARE(app.toast(), message);
        QTRY_COMPARE(screen->guests().contains(second), !removed);
        QCOMPARE(screen->guests().size(), removed ? 2 : 3);
        QCOMPARE(screen->collectionView()->numberOfItems(0), removed ? 2 : 3);
        // A deletion changes the count of nothing but the list.
        QCOMPARE(screen->countGuests(), 3);
    }

    // Two deletions answered out of order each remove their own guest.
    void deletionsAnsweredOutOfOrder()
    {
        m_book.fill(5);
        // The answer for guest 2 is held back for 400 ms while guest 4 is answered without that
        // delay, so the deletion asked second can finish first.
        TestHttpsServer::Response slow = ScreenHarness::bare(true);
        slow.delayMs = 400;
        m_book.overrides.insert(u"DELETE guest/2"_s, slow);
        ScreenHarness app;
        GuestsViewController* screen = openList(app);
        QVERIFY(screen);
        for (int item : {1, 3}) {
            QTest::mouseClick(rowAt(screen, item)->iconDelete(), Qt::LeftButton);
            QTRY_VERIFY(app.alert());
            QTest::mouseClick(app.alertButton(u"Подтвердить"_s), Qt::LeftButton);
            QTRY_VERIFY(!app.alert());
        }
        // Waiting for three guests means waiting for both answers. The names are then compared
        // because the count alone would not tell whether each answer removed the guest it was
        // about: of 1 to 5, the guests 1, 3 and 5 must remain.
        QTRY_COMPARE(screen->guests().size(), 3);
        QStringList names;
        for (const auto& g : screen->guests())
            names.append(g->name());
        QCOMPARE(names, (QStringList{u"Гость 1"_s, u"Гость 3"_s, u"Гость 5"_s}));
    }

    void deletingTheOnlyGuestShowsTheEmptyText()
    {
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* screen = openList(app);
        QVERIFY(screen);
        QVERIFY(!screen->emptyData()->isVisible());
        QTest::mouseClick(rowAt(screen, 0)->iconDelete(), Qt::LeftButton);
        QTRY_VERIFY(app.alert());
        // Return in the deletion question confirms it. In the question about unsaved changes
        // Return means staying, so the two alerts must not be driven by the same assumption.
        QTest::keyClick(app.alert(), Qt::Key_Return);
        QTRY_VERIFY(screen->guests().isEmpty());
        QTRY_VERIFY(screen->emptyData()->isVisible());
        QCOMPARE(screen->collectionView()->numberOfItems(0), 0);
    }

    // A refusal is a well-formed answer with a message, and that message is shown as it is. An
    // answer that cannot be read gives the screen's own text about loading guests.
    void failedLoads_data()
    {
        QTest::addColumn<TestHttpsServer::Response>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << ScreenHarness::bare(false, u"Нет доступа"_s) << u"Нет доступа"_s;
        QTest::newRow("broken") << ScreenHarness::raw(500, "oops")
                                << u"Ошибка преобразования ответа при загрузке гостей"_s;
    }
    void failedLoads()
    {
        QFETCH(TestHttpsServer::Response, reply);
        m_book.fill(3);
        // Set before the list is opened, so it already applies to the first page. The guests in
        // the book are there on purpose: the list has to be empty because the load failed, not
        // because there was nothing to load.
        m_book.overrides.insert(u"POST guest"_s, reply);
        ScreenHarness app;
        GuestsViewController* screen = openList(app);
        QVERIFY(screen);
        QTRY_VERIFY(app.toastShown());
        QTEST(app.toast(), "message");
        QVERIFY(screen->guests().isEmpty());
        // A failed first load ends in the same empty text as a service without guests; the toast
        // is what tells the two apart.
        QVERIFY(screen->emptyData()->isVisible());
    }

    // Back from the detail screen after scrolling: the first page again, twenty guests.
    void returnLoadsTheFirstPageAgain()
    {
        m_book.fill(45);
        ScreenHarness app;
        GuestsViewController* screen = openList(app);
        QVERIFY(screen);
        scrollToTheEnd(app, screen);
        QCOMPARE(screen->guests().size(), 45);
        GuestDetailViewController* detail = openDetail(app, screen, 44);
        QVERIFY(detail);
        // The detail screen works on the very object the list holds, not on a copy. Other tests
        // rely on this when they expect an edit to appear in the list's guest straight away.
        QCOMPARE(StorageGuest::shared().guest(), screen->guests().at(44));
        QTest::keyClick(detail, Qt::Key_Escape);
        QTRY_COMPARE(app.top(), screen);
        QTRY_VERIFY(idle(screen));
        // Coming back starts at offset 0 again and replaces the 45 loaded guests by the first 20.
        // The total of 45 stays, because it is the service's count and not that of the loaded
        // rows.
        QTRY_COMPARE(pageOffsets(app), (QList<qint64>{0, 20, 40, 0}));
        QTRY_COMPARE(screen->guests().size(), 20);
        QCOMPARE(screen->page(), 0);
        QCOMPARE(screen->countGuests(), 45);
    }

    // The add button opens an empty creation screen; a name and a car number are collected with
    // Return, saved as a new guest, and a second save updates that guest.
    void addAGuestThenChangeIt()
    {
        m_book.fill(2);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        // The add button is a bar item and not a widget, so the click goes to its view. The same
        // holds for the save button of the detail screen, but not for the one in the rule editor,
        // which is a widget itself.
        QTest::mouseClick(list->btnAddGuest()->view(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<GuestDetailViewController>());
        auto* detail = app.topAs<GuestDetailViewController>();
        QTRY_VERIFY(detail->isVisible());
        const QList<ProfileViewCell*> rows = tableRows(detail);
        QVERIFY(rows.at(0) && rows.at(1));
        QCOMPARE(rows.at(0)->txtTitle()->text(), u"ФИО"_s);
        QCOMPARE(rows.at(1)->txtTitle()->text(), u"Номер автомобиля"_s);
        QCOMPARE(rows.at(0)->txtValue()->text(), QString());
        QCOMPARE(rows.at(1)->txtValue()->text(), QString());
        // A guest who has not been saved has no ID, and a rule is sent to a path with the guest's
        // ID in it, so the button for adding rules stays hidden until the create request is
        // answered.
        QVERIFY(detail->btnAddRule()->isHidden());
        QVERIFY(detail->emptyData()->isVisible());
        QVERIFY(!detail->btnSave()->isEnabled());
        QCOMPARE(detail->btnSave()->imageName(), u"btn_save_inactive"_s);

        typeInto(rows.at(0)->txtValue(), u"Пётр Тестов"_s);
        // Return hands the typed text to the guest, and that is what makes the save button active.
        // The button's picture is checked along with its state because the two are separate
        // values.
        QTest::keyClick(rows.at(0)->txtValue(), Qt::Key_Return);
        QTRY_VERIFY(detail->btnSave()->isEnabled());
        QCOMPARE(detail->btnSave()->imageName(), u"btn_save_active"_s);
        typeInto(rows.at(1)->txtValue(), u"a123bc77"_s);
        QTest::keyClick(rows.at(1)->txtValue(), Qt::Key_Return);
        QCOMPARE(rows.at(1)->txtValue()->text(), u"A123BC77"_s);
        shoot(detail, u"guest-new"_s);
        QTest::mouseClick(detail->btnSave()->view(), Qt::LeftButton);
        QTRY_COMPARE(withMethod(app, listWay, "PUT").size(), 1);
        // The whole object is compared, so the create request may carry the name and the car
        // number and nothing else. The number is sent in its filtered form, in capitals.
        QCOMPARE(params(withMethod(app, listWay, "PUT").first()),
                 (QJsonObject{{u"name"_s, u"Пётр Тестов"_s}, {u"car_number"_s, u"A123BC77"_s}}));
        QTRY_VERIFY(!detail->btnAddRule()->isHidden());
        QTRY_VERIFY(!detail->btnSave()->isEnabled());
        // The book gives the first guest it creates the ID 1000. From here on the screen holds an
        // existing guest, so the next save goes to `guest/1000` as a PATCH instead of being a
        // second PUT.
        QCOMPARE(StorageGuest::shared().guest()->ID(), 1000);
        // No rules request for a guest that did not exist when the screen appeared.
        QVERIFY(app.requests(u"guest/1000/rule"_s).isEmpty());

        // Ctrl+S in a field takes what was typed and saves, as the bar button does.
        typeInto(rows.at(0)->txtValue(), u"Пётр Иванов"_s);
        QTest::keyClick(rows.at(0)->txtValue(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(app.requests(u"guest/1000"_s).size(), 1);
        QCOMPARE(app.requests(u"guest/1000"_s).first().method, QByteArray("PATCH"));
        QCOMPARE(params(app.requests(u"guest/1000"_s).first())[u"name"_s].toString(), u"Пётр Иванов"_s);
        QCOMPARE(withMethod(app, listWay, "PUT").size(), 1);
        QTRY_VERIFY(!detail->btnSave()->isEnabled());

        // Back on the list the new guest is there.
        QTest::keyClick(detail, Qt::Key_Escape);
        QTRY_COMPARE(app.top(), list);
        // The list loads again on return: two filled guests and the new one make three. The name
        // is that of the second save, which shows that the update reached the service.
        QTRY_COMPARE(list->guests().size(), 3);
        QCOMPARE(list->guests().last()->name(), u"Пётр Иванов"_s);
    }

    // The filter keeps letters and digits of both alphabets, puts them in capitals and drops the
    // rest: from "к-7.ё8" the hyphen, the full stop and the ё go, which leaves "К78". The "А", "В"
    // and "С" of the Cyrillic row are not turned into the Latin letters that look like them.
    void carNumberIsFiltered_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("latin") << u"a123bc77"_s << u"A123BC77"_s;
        QTest::newRow("cyrillic with spaces") << u"а 123 вс"_s << u"А123ВС"_s;
        QTest::newRow("hyphen, full stop, ё dropped") << u"к-7.ё8"_s << u"К78"_s;
    }
    void carNumberIsFiltered()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        GuestDetailViewController* detail = openDetail(app, list, 0);
        QVERIFY(detail);
        kit::TextField* field = tableRows(detail).at(1)->txtValue();
        QCOMPARE(field->text(), u"А001ВС77"_s);
        typeInto(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), stored);
        // The filtered number is written into the held guest on Return, before any save, and the
        // list's first guest shows it too because both are the same object. The field itself is
        // rewritten, so the user sees what will be sent.
        QCOMPARE(StorageGuest::shared().guest()->carNumber(), stored);
        QCOMPARE(list->guests().first()->carNumber(), stored);
        QTRY_VERIFY(detail->btnSave()->isEnabled());
    }

    void returnWithoutAChangeKeepsTheSaveButton()
    {
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        GuestDetailViewController* detail = openDetail(app, list, 0);
        QVERIFY(detail);
        tableRows(detail).at(0)->txtValue()->setFocus();
        // Return collects both rows, but the values are what the guest already has. Collecting
        // alone must not count as a change, or the save button would invite a request with nothing
        // new in it.
        QTest::keyClick(tableRows(detail).at(0)->txtValue(), Qt::Key_Return);
        QTest::keyClick(tableRows(detail).at(1)->txtValue(), Qt::Key_Return);
        // Nothing is posted: a later turn of the loop still finds it inactive.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(!detail->btnSave()->isEnabled());
    }

    // In the middle row the name has been collected and has made the save button active, but the
    // number was typed after the last Return. The save therefore sees an empty number and stops,
    // although the field shows one. "sent" tells the checks made on the screen from the refusal by
    // the service.
    void saveRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("carNumber");
        QTest::addColumn<bool>("collectCarNumber");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty name") << QString() << u"B7"_s << true << message(KestrovaException::emptyName) << false;
        QTest::newRow("car number typed but not collected")
            << u"Иван"_s << u"B7"_s << false << message(KestrovaException::emptyCarNumber) << false;
        QTest::newRow("refused by the service") << u"Иван"_s << u"B7"_s << true << u"Такой гость уже есть"_s << true;
    }
    void saveRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, carNumber);
        QFETCH(bool, collectCarNumber);
        QFETCH(bool, sent);
        m_book.fill(1);
        // Set for all rows, but the first two never get that far: their save stops at the screen's
        // own check, which the count of PUT requests confirms.
        m_book.overrides.insert(u"PUT guest"_s, ScreenHarness::bare(false, u"Такой гость уже есть"_s));
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        QTest::mouseClick(list->btnAddGuest()->view(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<GuestDetailViewController>());
        auto* detail = app.topAs<GuestDetailViewController>();
        QTRY_VERIFY(detail->isVisible());
        // Return collects every row; a number typed after the last Return is not taken.
        const QList<ProfileViewCell*> rows = tableRows(detail);
        if (!name.isEmpty()) {
            typeInto(rows.at(0)->txtValue(), name);
            QTest::keyClick(rows.at(0)->txtValue(), Qt::Key_Return);
        }
        typeInto(rows.at(1)->txtValue(), carNumber);
        if (collectCarNumber)
            QTest::keyClick(rows.at(1)->txtValue(), Qt::Key_Return);
        QTRY_VERIFY(detail->btnSave()->isEnabled());
        QTest::mouseClick(detail->btnSave()->view(), Qt::LeftButton);
        QTRY_VERIFY(app.toastShown());
        QTEST(app.toast(), "message");
        QTRY_VERIFY(idle(detail));
        QCOMPARE(withMethod(app, listWay, "PUT").size(), sent ? 1 : 0);
        // An ID of 0 marks a guest the service does not know yet. It has to stay 0 after any kind
        // of refusal, with the save button still active, so that the user can correct the values
        // and try again.
        QCOMPARE(StorageGuest::shared().guest()->ID(), 0);
        QVERIFY(detail->btnAddRule()->isHidden());
        QVERIFY(detail->btnSave()->isEnabled());
    }

    // The rules of a guest and their deletion: only those the user made, after a confirmation.
    void deleteRule_data()
    {
        // `asked` says whether a request goes out and `removed` whether the rule is gone. They
        // differ for a refusal and for an unreadable answer: there the request is sent but the
        // rule must stay. Any creator type other than "visitor", the empty one included, gets the
        // administrator text without a question.
        QTest::addColumn<QString>("creatorType");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("override");
        QTest::addColumn<TestHttpsServer::Response>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("removed");
        const TestHttpsServer::Response none;
        const QString admin = u"Нельзя удалить правило созданное администратором"_s;
        QTest::newRow("visitor, accepted") << u"visitor"_s << true << false << none << QString() << true << true;
        QTest::newRow("visitor, cancelled") << u"visitor"_s << false << false << none << QString() << false << false;
        QTest::newRow("visitor, refused")
            << u"visitor"_s << true << true << ScreenHarness::bare(false, u"Правило уже действует"_s)
            << u"Правило уже действует"_s << true << false;
        QTest::newRow("visitor, broken answer")
            << u"visitor"_s << true << true << ScreenHarness::raw(500, "x") << u"Неизвестная ошибка"_s << true << false;
        QTest::newRow("administrator") << u"admin"_s << true << false << none << admin << false << false;
        QTest::newRow("empty creator type") << QString() << true << false << none << admin << false << false;
    }
    void deleteRule()
    {
        QFETCH(QString, creatorType);
        QFETCH(bool, confirm);
        QFETCH(bool, override);
        QFETCH(TestHttpsServer::Response, reply);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        QFETCH(bool, removed);
        m_book.fill(1);
        BookRule second;
        // The fields not set here, such as the start day and the end time, keep the defaults of
        // `BookRule`, and the row checks below rely on those. The empty comment and start time are
        // there to bring out the texts that stand for a missing value.
        second.id = 202;
        second.creatorType = creatorType;
        second.barrierIDs = {u"2"_s, u"3"_s};
        second.comment = QString();
        second.timeFrom = QString();
        m_book.guests[0].rules.append(second);
        if (override)
            m_book.overrides.insert(u"DELETE guest/1/rule/202"_s, reply);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        GuestDetailViewController* detail = openDetail(app, list, 0);
        QVERIFY(detail);
        QCOMPARE(app.requests(u"guest/1/rule"_s).size(), 1);
        QVERIFY(!detail->btnAddRule()->isHidden());
        QVERIFY(!detail->emptyData()->isVisible());
        QTRY_VERIFY(ruleAt(detail, 1));
        GuestRuleViewCell* row = ruleAt(detail, 1);
        // The rule holds barrier IDs "2" and "3", the screen shows names. The names are those of
        // the second and third entries of `fiveBarriers`, each followed by "; ", the last one too.
        QCOMPARE(row->barriers()->text(), u"Выезд Южный; Калитка; "_s);
        QCOMPARE(row->comment()->text(), u"Комментарий отсутсвует"_s);
        QCOMPARE(row->timeFrom()->text(), u"Время начала не указано"_s);
        QCOMPARE(row->timeTo()->text(), u"17:00"_s);
        QCOMPARE(row->dateFrom()->text(), Helper::formatDisplayDate(u"2026-12-21"_s));
        QCOMPARE(ruleAt(detail, 0)->comment()->text(), u"Курьер"_s);
        if (QTest::currentDataTag() == QByteArray("visitor, accepted"))
            shoot(detail, u"guest-detail"_s);

        QTest::mouseClick(row->iconDelete(), Qt::LeftButton);
        const bool visitor = creatorType == u"visitor"_s;
        if (visitor) {
            QTRY_VERIFY(app.alert());
            QCOMPARE(qobject_cast<kit::AlertController*>(app.alert())->message(),
                     u"Вы точно хотите удалить правило ?"_s);
            QTest::mouseClick(app.alertButton(confirm ? u"Подтвердить"_s : u"Отмена"_s), Qt::LeftButton);
        } else {
            // For a rule the visitor did not make, the tap is answered with a toast straight away;
            // there is no question that could be confirmed.
            QVERIFY(!app.alert());
        }
        if (!message.isEmpty())
            QTRY_COMPARE(app.toast(), message);
        // When a request is expected it is waited for before the idle check, as the screen may be
        // idle before it goes out. The exact count below also covers the rows where nothing may be
        // sent.
        if (asked)
            QTRY_COMPARE(app.requests(u"guest/1/rule/202"_s).size(), 1);
        QTRY_VERIFY(idle(detail));
        QCOMPARE(app.requests(u"guest/1/rule/202"_s).size(), asked ? 1 : 0);
        QTRY_COMPARE(StorageGuest::shared().guest()->rules().size(), removed ? 1 : 2);
        QTRY_COMPARE(detail->rulesCollectionView()->numberOfItems(0), removed ? 1 : 2);
        // The guest's first rule has the ID 101 and must survive in all rows, so a deletion that
        // took the wrong rule would show here even if the count were right.
        QCOMPARE(StorageGuest::shared().guest()->rules().first()->ID(), 101);
    }

    void deletingTheLastRuleShowsTheEmptyText()
    {
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        GuestDetailViewController* detail = openDetail(app, list, 0);
        QVERIFY(detail);
        QTRY_VERIFY(ruleAt(detail, 0));
        QVERIFY(!detail->emptyData()->isVisible());
        QTest::mouseClick(ruleAt(detail, 0)->iconDelete(), Qt::LeftButton);
        QTRY_VERIFY(app.alert());
        QTest::mouseClick(app.alertButton(u"Подтвердить"_s), Qt::LeftButton);
        QTRY_VERIFY(StorageGuest::shared().guest()->rules().isEmpty());
        QTRY_VERIFY(detail->emptyData()->isVisible());
        // The book's own list is empty as well, so the rule is gone at the service and not just on
        // the screen.
        QVERIFY(m_book.guests.first().rules.isEmpty());
    }

    // A rule's values are read whole on the list row and on the detail screen, also the long texts
    // that stand for a missing time.
    void ruleValuesAreWhole_data()
    {
        // The texts for a missing time are much longer than "08:00", and they are what can push a
        // value out of its label or under a button. The last row puts both of them next to two
        // barrier names, one of them the long "Хозяйственный въезд".
        QTest::addColumn<QString>("timeFrom");
        QTest::addColumn<QString>("timeTo");
        QTest::addColumn<QStringList>("barriers");
        QTest::newRow("both times") << u"08:00"_s << u"17:00"_s << QStringList{u"1"_s};
        QTest::newRow("no start time") << QString() << u"17:00"_s << QStringList{u"1"_s};
        QTest::newRow("no end time") << u"08:00"_s << QString() << QStringList{u"1"_s, u"2"_s};
        QTest::newRow("no times, two barriers") << QString() << QString() << QStringList{u"1"_s, u"5"_s};
    }
    void ruleValuesAreWhole()
    {
        QFETCH(QString, timeFrom);
        QFETCH(QString, timeTo);
        QFETCH(QStringList, barriers);
        m_book.fill(1);
        // A reference into the book, so the changes below reach the guest the service will list.
        // They have to be made before the list is opened, since the row shows what was loaded
        // then.
        BookRule& rule = m_book.guests[0].rules[0];
        rule.timeFrom = timeFrom;
        rule.timeTo = timeTo;
        rule.barrierIDs = barriers;
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        GuestViewCell* row = rowAt(list, 0);
        QVERIFY(row);
        QCOMPARE(row->timeFrom()->text(), timeFrom.isEmpty() ? u"Время начала не указано"_s : timeFrom);
        QCOMPARE(row->timeTo()->text(), timeTo.isEmpty() ? u"Время окончания не указано"_s : timeTo);
        // Makes the row's tag fit for a file name: "no times, two barriers" becomes
        // "no-times-two-barriers".
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',');
        shoot(list, u"guests-row-"_s + tag);
        // Collected here and compared at the very end together with the findings of the detail
        // screen, so one failing run names all hidden values of both places instead of stopping at
        // the first.
        QStringList hidden = hiddenValues(
            {row->dateFrom(), row->timeFrom(), row->dateTo(), row->timeTo(), row->barriers(), row->additionalRules()},
            {row->iconEdit(), row->iconDelete(), row->btnAddRule()}, row);

        GuestDetailViewController* detail = openDetail(app, list, 0);
        QVERIFY(detail);
        QTRY_VERIFY(ruleAt(detail, 0));
        GuestRuleViewCell* cell = ruleAt(detail, 0);
        QCOMPARE(cell->timeFrom()->text(), row->timeFrom()->text());
        shoot(detail, u"guest-rule-row-"_s + tag);
        for (const QString& h : hiddenValues({cell->dateFrom(), cell->timeFrom(), cell->dateTo(), cell->timeTo(),
                                              cell->barriers(), cell->comment()},
                                             {cell->iconDelete()}, cell))
            hidden.append(u"detail "_s + h);
        // Comparing the joined text with an empty one makes the failure message itself list which
        // value is clipped or covered and by what.
        QCOMPARE(hidden.join(u"; "_s), QString());
    }

    // The editor's checks stop a rule without barriers or comment before anything is sent.
    void editorChecks_data()
    {
        // Each row leaves out one of the two and supplies the other, so the message can only come
        // from the check the row is about.
        QTest::addColumn<QList<int>>("barrierRows");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("message");
        QTest::newRow("no barrier") << QList<int>{} << u"Курьер"_s << message(KestrovaException::emptyBarrierIDs);
        QTest::newRow("no comment") << QList<int>{0} << QString() << message(KestrovaException::emptyComment);
    }
    void editorChecks()
    {
        QFETCH(QList<int>, barrierRows);
        QFETCH(QString, comment);
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        if (!barrierRows.isEmpty())
            QVERIFY(chooseBarriers(app, editor, barrierRows));
        typeInto(editor->comment(), comment);
        QTest::keyClick(editor->comment(), Qt::Key_Return);
        QTest::mouseClick(editor->btnSave(), Qt::LeftButton);
        QTRY_VERIFY(app.toastShown());
        QTEST(app.toast(), "message");
        QTRY_VERIFY(idle(editor));
        // Read after the editor has become idle again, so a request that was on its way would be
        // counted.
        QCOMPARE(withMethod(app, u"guest/1/rule"_s, "PUT").size(), 0);
        QCOMPARE(app.top(), editor);
    }

    // The device screen opened from the editor lists the profile's barriers also when the profile
    // had not come when the editor opened: refused at sign-in, or still on its way.
    void devicesBeforeTheProfile_data()
    {
        QTest::addColumn<TestHttpsServer::Response>("first");
        // The late answer takes 4 seconds, which has to be longer than opening the list and the
        // editor takes. Otherwise the barriers would already be there and the check for an empty
        // barrier list below would fail.
        TestHttpsServer::Response late = ScreenHarness::envelope(fiveBarriers());
        late.delayMs = 4000;
        QTest::newRow("refused at first") << ScreenHarness::bare(false, u"Сервис недоступен"_s);
        QTest::newRow("first answer late") << late;
    }
    void devicesBeforeTheProfile()
    {
        QFETCH(TestHttpsServer::Response, first);
        m_book.fill(1);
        int asked = 0;
        ScreenHarness app;
        // The first profile request gets the row's answer and later ones the complete profile, so
        // the device screen can be filled only if the app asks a second time or waits for the
        // first answer. `asked` is declared before the harness because the handler refers to it
        // for as long as the harness lives.
        GuestsViewController* list = openList(app, [&](const TestHttpsServer::Request&) {
            return ++asked == 1 ? first : ScreenHarness::envelope(fiveBarriers());
        });
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        // Confirms the starting point: the editor is open while the visitor has no barriers.
        // Without this the test could pass without having met the case it is for.
        QVERIFY(StorageVisitor::shared().visitor()->barriers().isEmpty());
        QTest::mouseClick(editor->btnBarriers(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<FilterDevicesViewController>());
        auto* devices = app.topAs<FilterDevicesViewController>();
        QTRY_COMPARE(devices->collectionView()->numberOfItems(0), 5);
        QTRY_VERIFY(devices->collectionView()->cellForItem(kit::IndexPath::forItem(4)));
        auto* cell =
            qobject_cast<FilterDeviceViewCell*>(devices->collectionView()->cellForItem(kit::IndexPath::forItem(4)));
        QVERIFY(cell);
        QCOMPARE(cell->txtDeviceName()->text(), u"Хозяйственный въезд"_s);
        QTest::mouseClick(cell->switchDevice(), Qt::LeftButton);
        shoot(devices, u"guest-rule-devices-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QTest::mouseClick(app.navigation()->navigationBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(app.top(), editor);
        // The chip shows the barrier's name and not the text for an unavailable one, so the editor
        // too sees the barriers that came after it was opened.
        QTRY_COMPARE(chipTexts(editor), QStringList{u"Хозяйственный въезд"_s});
    }

    // The profile refused again when the editor asks: its message, and the editor stays.
    void devicesWhenTheProfileStaysRefused()
    {
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list =
            openList(app, [](const TestHttpsServer::Request&) { return ScreenHarness::bare(false, u"Нет доступа"_s); });
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        // The refusal at sign-in shows the same text as the one expected below. Its toast has to
        // be gone first, or the later check would be satisfied by the old message.
        QTRY_VERIFY_WITH_TIMEOUT(!app.toastShown(), 5000);
        // The count is taken relative to what has been asked so far, so the check is that one tap
        // on the button causes exactly one more request.
        const qsizetype asked = app.requests(profileWay).size();
        QTest::mouseClick(editor->btnBarriers(), Qt::LeftButton);
        QTRY_COMPARE(app.requests(profileWay).size(), asked + 1);
        QTRY_COMPARE(app.toast(), u"Нет доступа"_s);
        QTRY_VERIFY(idle(editor));
        QCOMPARE(app.top(), editor);
        QVERIFY(editor->btnBarriers()->isEnabled());
    }

    // Back from the device screen (its back button or Escape), the editor takes a tap on its save button
    // at once, also with the screen transitions animated: the return is not an animated pop, during
    // which the screen lets no tap through.
    void saveRightAfterTheDeviceScreen_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("back button") << false;
        QTest::newRow("Escape") << true;
    }
    void saveRightAfterTheDeviceScreen()
    {
        QFETCH(bool, escape);
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        // The comment is collected and a barrier chosen beforehand, so the save at the end has
        // nothing missing: if no request follows, the tap did not get through.
        typeInto(editor->comment(), u"Курьер"_s);
        QTest::keyClick(editor->comment(), Qt::Key_Return);
        QTest::mouseClick(editor->btnBarriers(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<FilterDevicesViewController>());
        auto* devices = app.topAs<FilterDevicesViewController>();
        QTRY_VERIFY(devices->collectionView()->cellForItem(kit::IndexPath::forItem(1)));
        QTest::mouseClick(
            qobject_cast<FilterDeviceViewCell*>(devices->collectionView()->cellForItem(kit::IndexPath::forItem(1)))
                ->switchDevice(),
            Qt::LeftButton);

        // Created after the way to the device screen, so it covers just the return being tested.
        // It is a named object because it has to last until the end of the test; a temporary would
        // be gone at the end of its own statement.
        const AnimationsOn animated;
        if (escape)
            QTest::keyClick(devices, Qt::Key_Escape);
        else
            QTest::mouseClick(app.navigation()->navigationBar()->backButton(), Qt::LeftButton);
        // The tap goes through the window, where it meets whatever is on screen at that point.
        QCoreApplication::processEvents();
        QVERIFY(editor->isVisible());
        if (!escape)
            shoot(editor, u"guest-rule-after-devices"_s);
        // The button's centre is translated into window coordinates because the click is given to
        // the window and not to the button. A click sent to the button directly would reach it
        // even with another screen lying on top.
        const QPoint at = editor->btnSave()->mapTo(app.window(), editor->btnSave()->rect().center());
        QTest::mouseClick(app.window()->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(withMethod(app, u"guest/1/rule"_s, "PUT").size(), 1);
        // The row tapped on the device screen was 1, which is the barrier with ID 2. It is sent as
        // a text.
        QCOMPARE(params(withMethod(app, u"guest/1/rule"_s, "PUT").first())[u"barrier_ids"_s].toArray(),
                 QJsonArray{u"2"_s});
    }

    // A rule with two barriers chosen on the device screen, the defaults of opening and a comment.
    void editorSendsTheRule()
    {
        // Seventeen guests put the one used here well down the list but still on a first page that
        // is not full. Scrolling to it asks for no further page, so the offsets at the end can be
        // exactly one load on opening and one on return.
        m_book.fill(17);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 16);
        QVERIFY(editor);
        // Today comes from the app's own clock and not from the system, so it follows the source
        // the editor takes its default days from.
        const QString today = kit::Clock::today().toString(u"yyyy-MM-dd"_s);
        QCOMPARE(editor->dateFrom()->text(), Helper::formatDisplayDate(today));
        QCOMPARE(editor->dateTo()->text(), Helper::formatDisplayDate(today));
        QCOMPARE(editor->timeFrom()->text(), u"08:00"_s);
        QCOMPARE(editor->timeTo()->text(), u"17:00"_s);
        QCOMPARE(editor->btnSave()->currentBackgroundImageName(), u"bg_btn_save_active"_s);
        // This flag tells that the shared device selection is being used for a rule. It has to be
        // cleared again together with the selection once the rule is saved, as the end of the test
        // checks.
        QVERIFY(StorageFilters::shared().filters()->useGuestRule());

        QVERIFY(chooseBarriers(app, editor, {2, 4}));
        QCOMPARE(StorageFilters::shared().filters()->deviceIDs(), (QList<qint64>{3, 5}));
        QTRY_COMPARE(chipTexts(editor), (QStringList{u"Калитка"_s, u"Хозяйственный въезд"_s}));
        // The strip of chips grows from its height without a selection to at least one chip's
        // height. The view's real height is compared as well, so the stored number and the layout
        // cannot drift apart.
        QTRY_VERIFY(editor->heightViewBarriers() >= FilterToolBarViewCell::kHeight);
        QCOMPARE(editor->barrierIDsCollectionView()->height(), editor->heightViewBarriers());
        typeInto(editor->comment(), u"К"_s);
        // A tap on the background takes the comment.
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(5, editor->height() - 5));
        QCOMPARE(editor->rule()->comment(), u"К"_s);
        shoot(editor, u"guest-rule-editor"_s);
        // Compared as a difference, so the test does not depend on how many rules the held guest
        // has when the editor is opened from the list.
        const qsizetype rulesBefore = StorageGuest::shared().guest()->rules().size();
        QTest::mouseClick(editor->btnSave(), Qt::LeftButton);

        QTRY_COMPARE(withMethod(app, u"guest/17/rule"_s, "PUT").size(), 1);
        // The selection holds numbers, but the request carries the barrier IDs as texts. Days go
        // out in year-month-day form, whatever the fields display. Comparing the whole object also
        // rules out extra fields.
        QCOMPARE(params(withMethod(app, u"guest/17/rule"_s, "PUT").first()),
                 (QJsonObject{{u"date_from"_s, today},
                              {u"time_from"_s, u"08:00"_s},
                              {u"date_to"_s, today},
                              {u"time_to"_s, u"17:00"_s},
                              {u"barrier_ids"_s, QJsonArray{u"3"_s, u"5"_s}},
                              {u"comment"_s, u"К"_s}}));
        QTRY_COMPARE(app.top(), list);
        const auto rules = StorageGuest::shared().guest()->rules();
        QCOMPARE(rules.size(), rulesBefore + 1);
        // The book gives the first rule it creates the ID 5000. The rule added to the held guest
        // carries that ID and the barriers by name, so it came about with the service's answer and
        // not just from what was typed.
        QCOMPARE(rules.last()->ID(), 5000);
        QCOMPARE(rules.last()->barriers(), (QStringList{u"Калитка"_s, u"Хозяйственный въезд"_s}));
        QVERIFY(StorageFilters::shared().filters()->deviceIDs().isEmpty());
        QVERIFY(!StorageFilters::shared().filters()->useGuestRule());
        // The list loads its first page again.
        QTRY_COMPARE(pageOffsets(app), (QList<qint64>{0, 0}));
    }

    // The pickers write their value into the field ("Ок") or change nothing ("Отмена").
    void pickers()
    {
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        const QDate day(2027, 3, 5);
        QTest::mouseClick(editor->dateTo(), Qt::LeftButton);
        // Being first responder is what keeps the picker open for this field; both "Ок" and
        // "Отмена" have to give it up again.
        QVERIFY(editor->dateTo()->isFirstResponder());
        editor->datePicker()->setDate(QDateTime(day, QTime(12, 0)));
        QVERIFY(app.pickerButton(u"Ок"_s));
        shoot(editor, u"guest-rule-picker"_s);
        QTest::mouseClick(app.pickerButton(u"Ок"_s), Qt::LeftButton);
        // The same day has two forms: a long Russian one in the field and "2027-03-05" in the
        // rule, which is the one that is sent. The start day must not move with the end day
        // although one date picker is used for this kind of field.
        QCOMPARE(editor->dateTo()->text(), mediumDate(day));
        QCOMPARE(editor->rule()->dateTo(), u"2027-03-05"_s);
        QCOMPARE(editor->rule()->dateFrom(), kit::Clock::today().toString(u"yyyy-MM-dd"_s));
        QVERIFY(!editor->dateTo()->isFirstResponder());

        QTest::mouseClick(editor->timeFrom(), Qt::LeftButton);
        editor->timePicker()->setDate(QDateTime(kit::Clock::today(), QTime(6, 45)));
        QTest::mouseClick(app.pickerButton(u"Ок"_s), Qt::LeftButton);
        // For a time the two forms are the same. The day passed to the time picker plays no part
        // in the result.
        QCOMPARE(editor->timeFrom()->text(), u"06:45"_s);
        QCOMPARE(editor->rule()->timeFrom(), u"06:45"_s);

        // The same picker serves the other time field and keeps its value; "Отмена" changes nothing.
        QTest::mouseClick(editor->timeTo(), Qt::LeftButton);
        QCOMPARE(editor->timePicker()->date().time(), QTime(6, 45));
        editor->timePicker()->setDate(QDateTime(kit::Clock::today(), QTime(23, 10)));
        QTest::mouseClick(app.pickerButton(u"Отмена"_s), Qt::LeftButton);
        // The picker was moved to 23:10, but only "Ок" takes its value over, so the field and the
        // rule both keep 17:00.
        QCOMPARE(editor->timeTo()->text(), u"17:00"_s);
        QCOMPARE(editor->rule()->timeTo(), u"17:00"_s);
        QVERIFY(!editor->timeTo()->isFirstResponder());
        // Escape closes a picker the same way and leaves the editor open.
        QTest::mouseClick(editor->dateFrom(), Qt::LeftButton);
        QTest::keyClick(editor->dateFrom(), Qt::Key_Escape);
        QVERIFY(!editor->dateFrom()->isFirstResponder());
        // Escape also leaves a screen, so it has to be used up by the open picker. If it went on
        // to the editor, closing a picker would close the editor with it.
        QCOMPARE(app.top(), editor);
    }

    // What is sent is what the chips show: a removed chip's barrier is not sent.
    void removedChipIsNotSent()
    {
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        QVERIFY(chooseBarriers(app, editor, {0, 1}));
        QTRY_COMPARE(chipTexts(editor), (QStringList{u"Въезд Северный"_s, u"Выезд Южный"_s}));
        // The first chip belongs to barrier 1. After its removal one chip is left, and the request
        // must hold just "2": the rule has to be made from the current selection and not from the
        // one brought back from the device screen.
        QTest::mouseClick(chips(editor).at(0)->btnDeleteFilter(), Qt::LeftButton);
        QTRY_COMPARE(chipTexts(editor), QStringList{u"Выезд Южный"_s});
        typeInto(editor->comment(), u"Доставка"_s);
        QTest::keyClick(editor->comment(), Qt::Key_Return);
        QTest::mouseClick(editor->btnSave(), Qt::LeftButton);
        QTRY_COMPARE(withMethod(app, u"guest/1/rule"_s, "PUT").size(), 1);
        QCOMPARE(params(withMethod(app, u"guest/1/rule"_s, "PUT").first())[u"barrier_ids"_s].toArray(),
                 QJsonArray{u"2"_s});
    }

    // A chosen device that is no longer among the profile's barriers: a chip that says so, can be
    // removed and is not sent.
    void unknownDeviceChip_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("removed") << true;
        QTest::newRow("kept") << false;
    }
    void unknownDeviceChip()
    {
        QFETCH(bool, remove);
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        QVERIFY(chooseBarriers(app, editor, {0}));
        // The profile has the barriers 1 to 5, so 99 matches none. It is added straight to the
        // shared selection because the device screen has no row for it.
        StorageFilters::shared().filters()->addDeviceID(99);
        // The direct change above goes past the editor. Opening the device screen and leaving it
        // again makes the editor draw its chips from the selection anew.
        QTest::mouseClick(editor->btnBarriers(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<FilterDevicesViewController>());
        QTest::keyClick(app.top(), Qt::Key_Escape);
        QTRY_COMPARE(app.top(), editor);
        QTRY_COMPARE(chipTexts(editor), (QStringList{u"Въезд Северный"_s, u"Барьер недоступен"_s}));
        shoot(editor, u"guest-rule-unknown-chip"_s);
        if (remove) {
            QTest::mouseClick(chips(editor).at(1)->btnDeleteFilter(), Qt::LeftButton);
            // Removing the chip takes 99 out of the shared selection at once. In the "kept" row it
            // stays there, and the request at the end must still name barrier 1 alone.
            QCOMPARE(StorageFilters::shared().filters()->deviceIDs(), QList<qint64>{1});
            QTRY_COMPARE(chipTexts(editor), QStringList{u"Въезд Северный"_s});
        }
        typeInto(editor->comment(), u"Курьер"_s);
        QTest::keyClick(editor->comment(), Qt::Key_Return);
        QTest::mouseClick(editor->btnSave(), Qt::LeftButton);
        QTRY_COMPARE(withMethod(app, u"guest/1/rule"_s, "PUT").size(), 1);
        QCOMPARE(params(withMethod(app, u"guest/1/rule"_s, "PUT").first())[u"barrier_ids"_s].toArray(),
                 QJsonArray{u"1"_s});
    }

    // A refused save keeps the values and the barrier selection; the editor stays open.
    void refusedSaveKeepsEverything()
    {
        m_book.fill(1);
        m_book.overrides.insert(u"PUT guest/1/rule"_s, ScreenHarness::bare(false, u"Барьер недоступен"_s));
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        QVERIFY(chooseBarriers(app, editor, {3}));
        const qsizetype rulesBefore = StorageGuest::shared().guest()->rules().size();
        typeInto(editor->comment(), u"Гость"_s);
        QTest::keyClick(editor->comment(), Qt::Key_Return);
        QTest::mouseClick(editor->btnSave(), Qt::LeftButton);
        QTRY_COMPARE(app.toast(), u"Барьер недоступен"_s);
        QTRY_VERIFY(idle(editor));
        QCOMPARE(app.top(), editor);
        // Row 3 is the barrier with ID 4. A successful save clears the selection, so finding it
        // here shows that the clearing waits for the service to accept the rule.
        QCOMPARE(StorageFilters::shared().filters()->deviceIDs(), QList<qint64>{4});
        QCOMPARE(editor->comment()->text(), u"Гость"_s);
        // The field and the rule are checked separately: the user sees the first, but a repeated
        // save sends the second.
        QCOMPARE(editor->rule()->comment(), u"Гость"_s);
        QCOMPARE(StorageGuest::shared().guest()->rules().size(), rulesBefore);
    }

    // From the detail screen: a new rule, then back on the detail screen its rules are loaded again.
    void ruleFromTheDetailScreen()
    {
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        GuestDetailViewController* detail = openDetail(app, list, 0);
        QVERIFY(detail);
        QTest::mouseClick(detail->btnAddRule(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<CreateGuestRuleViewController>());
        auto* editor = app.topAs<CreateGuestRuleViewController>();
        QVERIFY(chooseBarriers(app, editor, {1}));
        typeInto(editor->comment(), u"Няня"_s);
        QTest::keyClick(editor->comment(), Qt::Key_Return);
        // Tab from the comment reaches the save button; Space presses it.
        QTRY_VERIFY(editor->btnSave()->isEnabled());
        // Return may have moved the focus, so it is put back into the comment to make the Tab step
        // start from a known place.
        editor->comment()->setFocus();
        QTest::keyClick(editor->comment(), Qt::Key_Tab);
        QVERIFY(editor->btnSave()->hasFocus());
        QTest::keyClick(editor->btnSave(), Qt::Key_Space);
        QTRY_COMPARE(app.top(), detail);
        QTRY_COMPARE(app.requests(u"guest/1/rule"_s).size(), 3); // load, save, load again
        // The guest started with one rule, and the reloaded list holds that and the new one. If
        // the editor's own addition were kept next to the reloaded rules, there would be three.
        QTRY_COMPARE(detail->rulesCollectionView()->numberOfItems(0), 2);
        QTRY_VERIFY(ruleAt(detail, 1));
        QCOMPARE(ruleAt(detail, 1)->comment()->text(), u"Няня"_s);
        QCOMPARE(ruleAt(detail, 1)->barriers()->text(), u"Выезд Южный; "_s);
    }

    // Keyboard and names: the editor's fields and buttons in reading order.
    void editorTabOrderAndNames()
    {
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        // The order in which the screen is read: each day before its time, start before end, then
        // the barriers, the comment and the save button. No barrier is chosen, so there are no
        // chips among the stops.
        const QList<QWidget*> expected{editor->dateFrom(),    editor->timeFrom(), editor->dateTo(), editor->timeTo(),
                                       editor->btnBarriers(), editor->comment(),  editor->btnSave()};
        for (QWidget* w : expected)
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        QCOMPARE(editor->barrierIDsCollectionView()->objectName(), u"barrierIDsCollectionView"_s);
        QCOMPARE(editor->viewComment()->objectName(), u"viewComment"_s);
        // Each widget is checked against its successor, six steps for seven widgets. A stop
        // inserted anywhere between them fails at the step where it was added.
        for (int i = 0; i + 1 < expected.size(); ++i)
            QCOMPARE(nextTabStop(expected.at(i)), expected.at(i + 1));
        QTest::keyClick(editor, Qt::Key_Escape);
        QTRY_COMPARE(app.top(), list);
    }

    // An update answered with status true but without the guest keeps what was typed, on the screen,
    // in the held guest and in the list's row; the screen then counts it as saved.
    void updateWithoutAGuestKeepsWhatWasTyped_data()
    {
        // Three forms of a success without a guest: no data, data of another kind of container and
        // data that is a plain number. None of them may empty the fields or count as a failure.
        QTest::addColumn<TestHttpsServer::Response>("reply");
        QTest::newRow("no data") << ScreenHarness::bare(true);
        QTest::newRow("data an empty list") << ScreenHarness::envelope(QJsonArray());
        QTest::newRow("data a number") << dataANumber();
    }
    void updateWithoutAGuestKeepsWhatWasTyped()
    {
        QFETCH(TestHttpsServer::Response, reply);
        m_book.fill(3);
        // Unlike an override, this lets the book carry out the change first and then replaces its
        // answer, so the service really holds the new name. The check of the book's guest further
        // down depends on that.
        m_book.afterWork.insert(u"PATCH guest/2"_s, reply);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        // Taken before the edit, to show that the list still holds the same object afterwards and
        // that it was changed in place instead of being replaced.
        const std::shared_ptr<Guest> listed = list->guests().at(1);
        GuestDetailViewController* detail = openDetail(app, list, 1);
        QVERIFY(detail);
        const QList<ProfileViewCell*> rows = tableRows(detail);
        typeInto(rows.at(0)->txtValue(), u"Пётр Новый"_s);
        QTest::keyClick(rows.at(0)->txtValue(), Qt::Key_Return);
        typeInto(rows.at(1)->txtValue(), u"b777bb"_s);
        QTest::keyClick(rows.at(1)->txtValue(), Qt::Key_Return);
        QTRY_VERIFY(detail->btnSave()->isEnabled());
        QTest::mouseClick(detail->btnSave()->view(), Qt::LeftButton);
        QTRY_COMPARE(app.requests(u"guest/2"_s).size(), 1);
        QTRY_VERIFY(!detail->btnSave()->isEnabled());
        QVERIFY(idle(detail));
        QCOMPARE(m_book.find(2)->name, u"Пётр Новый"_s);
        // Both ways to the guest are checked, the shared one and the one from the list. The ID
        // matters too: an answer without a guest must not reset it, or the next save would create
        // a second guest.
        for (const std::shared_ptr<Guest>& guest : {StorageGuest::shared().guest(), listed}) {
            QCOMPARE(guest->name(), u"Пётр Новый"_s);
            QCOMPARE(guest->carNumber(), u"B777BB"_s);
            QCOMPARE(guest->ID(), 2);
        }
        QCOMPARE(StorageGuest::shared().guest(), listed);
        QCOMPARE(rows.at(0)->txtValue()->text(), u"Пётр Новый"_s);
        QCOMPARE(rows.at(1)->txtValue()->text(), u"B777BB"_s);
        // Saved: going back asks nothing.
        QTest::keyClick(detail, Qt::Key_Escape);
        QTRY_COMPARE(app.top(), list);
        QVERIFY(!app.alert());
    }

    // A create answered with status true but without the guest's ID: the screen goes back to the list,
    // which shows the new guest with its ID; nothing the user does sends it a second time.
    void createWithoutAGuestIsNotSentTwice_data()
    {
        // A message sent along with the answer is shown; without one the screen uses its own
        // "Гость добавлен". The last row has a guest with a name but no ID, which is no more use
        // for later changes than no guest at all.
        QTest::addColumn<TestHttpsServer::Response>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("no data") << ScreenHarness::bare(true) << u"Гость добавлен"_s;
        QTest::newRow("data an empty list") << ScreenHarness::envelope(QJsonArray()) << u"Гость добавлен"_s;
        QTest::newRow("data a number, with a message") << dataANumber(u"Принято"_s) << u"Принято"_s;
        QTest::newRow("a guest without its ID")
            << ScreenHarness::envelope(QJsonObject{{u"name"_s, u"Пётр Тестов"_s}}) << u"Гость добавлен"_s;
    }
    void createWithoutAGuestIsNotSentTwice()
    {
        QFETCH(TestHttpsServer::Response, reply);
        QFETCH(QString, message);
        m_book.fill(2);
        // The delay keeps the first create request open long enough for the two further attempts
        // to save below. `reply` is the row's own copy, so setting the delay does not touch the
        // test data.
        reply.delayMs = 300;
        m_book.afterWork.insert(u"PUT guest"_s, reply);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        QTest::mouseClick(list->btnAddGuest()->view(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<GuestDetailViewController>());
        auto* detail = app.topAs<GuestDetailViewController>();
        QTRY_VERIFY(detail->isVisible());
        const QList<ProfileViewCell*> rows = tableRows(detail);
        typeInto(rows.at(0)->txtValue(), u"Пётр Тестов"_s);
        QTest::keyClick(rows.at(0)->txtValue(), Qt::Key_Return);
        typeInto(rows.at(1)->txtValue(), u"a123bc77"_s);
        QTest::keyClick(rows.at(1)->txtValue(), Qt::Key_Return);
        QTRY_VERIFY(detail->btnSave()->isEnabled());
        QTest::mouseClick(detail->btnSave()->view(), Qt::LeftButton);
        // The first request must have arrived before the save is repeated; otherwise the attempts
        // would not fall into the time when an answer is pending.
        QTRY_COMPARE(withMethod(app, listWay, "PUT").size(), 1);
        // Saving again while the answer is on its way, by key and by the button.
        QTest::keyClick(rows.at(0)->txtValue(), Qt::Key_S, Qt::ControlModifier);
        QTest::mouseClick(detail->btnSave()->view(), Qt::LeftButton);
        QTRY_COMPARE(app.toast(), message);
        QTRY_COMPARE(app.top(), list);
        QTRY_VERIFY(idle(list));
        // The answer gave no ID, so the list has to be loaded again to learn it. The guest with ID
        // 1000 comes from this second load.
        QTRY_COMPARE(pageOffsets(app), (QList<qint64>{0, 0}));
        QTRY_COMPARE(list->guests().size(), 3);
        QCOMPARE(list->guests().last()->ID(), 1000);
        QCOMPARE(list->guests().last()->name(), u"Пётр Тестов"_s);
        // On the list the save key does nothing; the new guest opens with its ID and saves as a change.
        QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
        // This is a newly opened screen, so its rows are fetched again below; those in `rows`
        // belong to the first one.
        detail = openDetail(app, list, 2);
        QVERIFY(detail);
        QCOMPARE(StorageGuest::shared().guest()->ID(), 1000);
        typeInto(tableRows(detail).at(0)->txtValue(), u"Пётр Иванов"_s);
        QTest::keyClick(tableRows(detail).at(0)->txtValue(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(app.requests(u"guest/1000"_s).size(), 1);
        QCOMPARE(app.requests(u"guest/1000"_s).first().method, QByteArray("PATCH"));
        // One PUT in all, after three attempts to save the new guest and one save of the change.
        // The book's three guests confirm that no second copy was created.
        QCOMPARE(withMethod(app, listWay, "PUT").size(), 1);
        QCOMPARE(m_book.guests.size(), 3);
    }

    // A refused page is asked again when its loading row comes back into view; the list then goes on
    // to its end in order.
    void refusedPageIsAskedAgain()
    {
        m_book.fill(45);
        ScreenHarness app;
        GuestsViewController* screen = openList(app);
        QVERIFY(screen);
        // An answer put into `next` is used up by the request that takes it, while an override
        // stays. It is set after the list has opened, so it meets the second page and not the
        // first.
        m_book.next.insert(u"POST guest"_s, {ScreenHarness::bare(false, u"Сервис занят"_s)});
        screen->collectionView()->scrollToItem(kit::IndexPath::forItem(19),
                                               kit::CollectionView::ScrollPosition::bottom);
        QTRY_COMPARE(app.toast(), u"Сервис занят"_s);
        QCOMPARE(pageOffsets(app), (QList<qint64>{0, 20}));
        QCOMPARE(screen->guests().size(), 20);
        // The page number must not advance on a refusal. If it did, the next attempt would ask at
        // offset 40 and the guests 21 to 40 would be missing.
        QCOMPARE(screen->page(), 0);
        QTRY_VERIFY(lastRowIsLoading(screen));
        // The row stays in view: nothing more is asked (a while of the loop without a request) until it
        // has left the view and comes back.
        QTest::qWait(200);
        // A row that asked again while in view would send one refused request after another, so
        // the offsets have to be unchanged after the wait.
        QCOMPARE(pageOffsets(app), (QList<qint64>{0, 20}));
        screen->collectionView()->scrollToItem(kit::IndexPath::forItem(0), kit::CollectionView::ScrollPosition::top);
        QCOMPARE(scrollToTheEnd(app, screen), (QList<int>{19, 39}));
        // Offset 20 appears twice, once refused and once answered, and then 40 follows. Together
        // with the names below this shows no gap and no page added twice: position 20 holds guest
        // 21.
        QCOMPARE(pageOffsets(app), (QList<qint64>{0, 20, 20, 40}));
        QCOMPARE(screen->guests().size(), 45);
        QStringList names;
        for (const auto& g : screen->guests())
            names.append(g->name());
        QCOMPARE(names.first(), u"Гость 1"_s);
        QCOMPARE(names.at(20), u"Гость 21"_s);
        QCOMPARE(names.last(), u"Гость 45"_s);
        QVERIFY(!lastRowIsLoading(screen));
    }

    // The refusal of a page asked before the list was loaded again is not shown (its guests would
    // have been dropped too).
    void earlierLoadsMessageIsNotShown()
    {
        m_book.fill(45);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        TestHttpsServer::Response refused = ScreenHarness::bare(false, u"Сервис занят"_s);
        refused.delayMs = 800;
        TestHttpsServer::Response laterOwn; // the book's own first page, after the refusal has come
        laterOwn.delayMs = 1600;
        // Taken in this order: the page asked by scrolling gets the refusal after 800 ms, the
        // reload gets its guests after 1600 ms. The refusal thus arrives while the newer load is
        // still waiting.
        m_book.next.insert(u"POST guest"_s, {refused, laterOwn});
        list->collectionView()->scrollToItem(kit::IndexPath::forItem(19), kit::CollectionView::ScrollPosition::bottom);
        QTRY_COMPARE(pageOffsets(app), (QList<qint64>{0, 20}));
        // `tapEdit` is used instead of `openDetail` so as not to wait for the rules. The way there
        // and back has to be done before the refusal arrives, or it would not be outdated when it
        // does.
        GuestDetailViewController* detail = tapEdit(app, list, 0);
        QVERIFY(detail);
        QTest::keyClick(detail, Qt::Key_Escape);
        QTRY_COMPARE(app.top(), list);
        QTRY_COMPARE(pageOffsets(app), (QList<qint64>{0, 20, 0}));
        bool shown = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // A toast goes away by itself, so one look at the end could miss it. The flag
                // remembers it from any pass of this wait.
                shown = shown || app.toast() == u"Сервис занят"_s;
                return idle(list) && list->guests().size() == 20;
            },
            5000));
        QVERIFY(!shown);
        QVERIFY(!app.toastShown());
        QCOMPARE(list->page(), 0);
    }

    // Leaving the guest screen with a change asks; Return and Escape stay, "Выйти без сохранения"
    // leaves. Without a change it leaves at once.
    void guestScreenAsksBeforeLeaving_data()
    {
        // Text that was typed but not yet collected counts as a change too, for a guest already
        // saved as well as for a new one. The ways back are spread over the rows because each
        // reaches the screen differently: through the bar's button or as a key in the focused
        // field.
        QTest::addColumn<bool>("newGuest");
        QTest::addColumn<QString>("name"); // typed into the name row (nothing when empty)
        QTest::addColumn<bool>("collect"); // Return after typing
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("asks");
        QTest::newRow("name typed, Escape") << false << u"Пётр"_s << false << u"Escape"_s << true;
        QTest::newRow("name collected, Alt+Left") << false << u"Пётр"_s << true << u"Alt+Left"_s << true;
        QTest::newRow("new guest, back button") << true << u"Пётр"_s << false << u"back button"_s << true;
        QTest::newRow("no change, Escape") << false << QString() << false << u"Escape"_s << false;
        QTest::newRow("no change, Alt+Left") << false << QString() << false << u"Alt+Left"_s << false;
        QTest::newRow("new guest untouched, back button") << true << QString() << false << u"back button"_s << false;
    }
    void guestScreenAsksBeforeLeaving()
    {
        QFETCH(bool, newGuest);
        QFETCH(QString, name);
        QFETCH(bool, collect);
        QFETCH(QString, way);
        QFETCH(bool, asks);
        m_book.fill(2);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        GuestDetailViewController* detail = nullptr;
        if (newGuest) {
            QTest::mouseClick(list->btnAddGuest()->view(), Qt::LeftButton);
            QTRY_VERIFY(app.topAs<GuestDetailViewController>());
            detail = app.topAs<GuestDetailViewController>();
            QTRY_VERIFY(detail->isVisible());
        } else {
            detail = openDetail(app, list, 0);
        }
        QVERIFY(detail);
        kit::TextField* field = tableRows(detail).at(0)->txtValue();
        if (!name.isEmpty())
            typeInto(field, name);
        if (collect)
            QTest::keyClick(field, Qt::Key_Return);
        // Remembered before leaving, to check that the question and the decision to stay do not
        // alter what the field shows.
        const QString shown = field->text();
        goBackBy(app, way);
        if (!asks) {
            QTRY_COMPARE(app.top(), list);
            QVERIFY(!app.alert());
            return;
        }
        QTRY_VERIFY(app.alert());
        QCOMPARE(app.alert()->title(), u"Изменения не сохранены"_s);
        QVERIFY(app.alertButton(u"Остаться"_s));
        QVERIFY(app.alertButton(u"Выйти без сохранения"_s));
        shoot(detail, u"guest-unsaved-question"_s);
        // Return is "Остаться", and so is Escape.
        QTest::keyClick(app.alert(), Qt::Key_Return);
        QTRY_VERIFY(!app.alert());
        QCOMPARE(app.top(), detail);
        QCOMPARE(field->text(), shown);
        // The question has to come up again after having been answered with staying; having been
        // asked once must not open the way out.
        goBackBy(app, way);
        QTRY_VERIFY(app.alert());
        QTest::keyClick(app.alert(), Qt::Key_Escape);
        QTRY_VERIFY(!app.alert());
        QCOMPARE(app.top(), detail);
        goBackBy(app, way);
        QTRY_VERIFY(app.alert());
        QTest::mouseClick(app.alertButton(u"Выйти без сохранения"_s), Qt::LeftButton);
        QTRY_COMPARE(app.top(), list);
        // Leaving without saving must send neither a create nor a change. The rules request made
        // on opening has its own path, `guest/1/rule`, and is not counted here.
        QVERIFY(withMethod(app, listWay, "PUT").isEmpty());
        QVERIFY(app.requests(u"guest/1"_s).isEmpty());
    }

    // The rule editor asks the same before a changed rule is left.
    void ruleEditorAsksBeforeLeaving_data()
    {
        // One row for each kind of change: a typed comment that has not been collected, a barrier
        // brought back from the device screen and a picked day. Opening the editor fills in days
        // and times by itself, and the rows without a change show that these defaults do not
        // count.
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QList<int>>("barrierRows");
        QTest::addColumn<bool>("pickDay");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("asks");
        QTest::newRow("comment typed, back button") << u"Курьер"_s << QList<int>{} << false << u"back button"_s << true;
        QTest::newRow("barrier chosen, Escape") << QString() << QList<int>{1} << false << u"Escape"_s << true;
        QTest::newRow("day picked, Alt+Left") << QString() << QList<int>{} << true << u"Alt+Left"_s << true;
        QTest::newRow("no change, back button") << QString() << QList<int>{} << false << u"back button"_s << false;
        QTest::newRow("no change, Escape") << QString() << QList<int>{} << false << u"Escape"_s << false;
    }
    void ruleEditorAsksBeforeLeaving()
    {
        QFETCH(QString, comment);
        QFETCH(QList<int>, barrierRows);
        QFETCH(bool, pickDay);
        QFETCH(QString, way);
        QFETCH(bool, asks);
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        if (!barrierRows.isEmpty())
            QVERIFY(chooseBarriers(app, editor, barrierRows));
        if (!comment.isEmpty())
            typeInto(editor->comment(), comment);
        if (pickDay) {
            QTest::mouseClick(editor->dateTo(), Qt::LeftButton);
            // Three days ahead, because picking today would equal the default and would not be a
            // change.
            editor->datePicker()->setDate(QDateTime(kit::Clock::today().addDays(3), QTime(12, 0)));
            QTest::mouseClick(app.pickerButton(u"Ок"_s), Qt::LeftButton);
            QCOMPARE(editor->rule()->dateTo(), kit::Clock::today().addDays(3).toString(u"yyyy-MM-dd"_s));
        }
        goBackBy(app, way);
        if (!asks) {
            QTRY_COMPARE(app.top(), list);
            QVERIFY(!app.alert());
            return;
        }
        QTRY_VERIFY(app.alert());
        QCOMPARE(app.alert()->title(), u"Изменения не сохранены"_s);
        shoot(editor, u"guest-rule-unsaved-question"_s);
        QTest::keyClick(app.alert(), Qt::Key_Return);
        QTRY_VERIFY(!app.alert());
        QCOMPARE(app.top(), editor);
        QCOMPARE(editor->comment()->text(), comment);
        // The barrier selection lives outside the editor, so it is checked apart from the comment:
        // staying must keep it for the save that may follow.
        QCOMPARE(StorageFilters::shared().filters()->deviceIDs().size(), barrierRows.size());
        goBackBy(app, way);
        QTRY_VERIFY(app.alert());
        QTest::mouseClick(app.alertButton(u"Выйти без сохранения"_s), Qt::LeftButton);
        QTRY_COMPARE(app.top(), list);
        // Read once the list is on top again, so a save started by leaving would show.
        QVERIFY(withMethod(app, u"guest/1/rule"_s, "PUT").isEmpty());
    }

    // The day and time fields take nothing from the keyboard: what they show is what is sent.
    void pickerFieldsTakeNoKeys_data() { ScreenHarness::addKeysAPickerFieldRefuses(); }
    void pickerFieldsTakeNoKeys()
    {
        QFETCH(QKeySequence, keys);
        m_book.fill(1);
        ScreenHarness app;
        GuestsViewController* list = openList(app);
        QVERIFY(list);
        CreateGuestRuleViewController* editor = openEditor(app, list, 0);
        QVERIFY(editor);
        // A barrier and a comment are needed for the save at the end to pass the editor's own
        // checks; the days and times are left as they were opened.
        QVERIFY(chooseBarriers(app, editor, {0}));
        typeInto(editor->comment(), u"Курьер"_s);
        QTest::keyClick(editor->comment(), Qt::Key_Return);
        // Gives the paste keys something to insert. The text looks like a day, so a field that
        // checked just the form of its input would still be caught.
        QGuiApplication::clipboard()->setText(u"2020-01-01"_s);
        const QString today = kit::Clock::today().toString(u"yyyy-MM-dd"_s);
        for (kit::TextField* field : {editor->dateFrom(), editor->timeFrom(), editor->dateTo(), editor->timeTo()}) {
            const QString shown = field->text();
            QTest::mouseClick(field, Qt::LeftButton);
            QVERIFY(field->isFirstResponder());
            // With the content selected, a single accepted key would replace all of it, so even
            // one that got through would change the text compared below.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keySequence(field, keys);
            QCOMPARE(field->text(), shown);
            // Closed with "Отмена", as "Ок" would write the picker's value into the field and
            // could hide a change made by the keys.
            QTest::mouseClick(app.pickerButton(u"Отмена"_s), Qt::LeftButton);
        }
        QCOMPARE(editor->dateFrom()->text(), Helper::formatDisplayDate(today));
        QTest::mouseClick(editor->btnSave(), Qt::LeftButton);
        QTRY_COMPARE(withMethod(app, u"guest/1/rule"_s, "PUT").size(), 1);
        // The fields were compared one by one above; the request shows that the rule behind them
        // was not altered either.
        const QJsonObject sent = params(withMethod(app, u"guest/1/rule"_s, "PUT").first());
        QCOMPARE(sent[u"date_from"_s].toString(), today);
        QCOMPARE(sent[u"time_from"_s].toString(), u"08:00"_s);
        QCOMPARE(sent[u"date_to"_s].toString(), today);
        QCOMPARE(sent[u"time_to"_s].toString(), u"17:00"_s);
    }
};

// Supplies `main` with the application object the widgets need and runs the test slots. The class
// is declared in a source file and has `Q_OBJECT`, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestGuestScreens)
#include "tst_GuestScreens.moc"
