// The journal as a user meets it: paging, chips, photographs and the two filter screens,
// offscreen against a local HTTPS service.
#include "PagedListTesting.h"
#include "ScreenHarness.h"

#include "barriers/Device.h"
#include "barriers/ui/MainViewController.h"
#include "exchange/Connector.h"
#include "exchange/Helper.h"
#include "journal/GetVisitsAnswer.h"
#include "journal/GetVisitsQuestion.h"
#include "journal/StorageFilters.h"
#include "journal/Visit.h"
#include "journal/ui/FilterDeviceViewCell.h"
#include "journal/ui/FilterDevicesViewController.h"
#include "journal/ui/FiltersViewController.h"
#include "journal/ui/PhotoLoader.h"
#include "journal/ui/VisitViewCell.h"
#include "journal/ui/VisitsViewController.h"
#include "kit/Clock.h"
#include "kit/DispatchQueue.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ImageZoomView.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"
#include "profile/StorageVisitor.h"
#include "profile/Visitor.h"
#include "screens/FilterToolBarViewCell.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString visitsWay = u"visits"_s;
const QString profileWay = u"profile"_s;

// Gives each visit number a hue of its own, 47 degrees from its neighbour's: 0 gives 0, 1 gives
// 47, 8 gives 376 - 360 = 16. Numbers less than 23 apart differ by at least 15 degrees, but 23
// gives 1081 - 1080 = 1, almost the colour of 0.
QColor photoColour(int index)
{
    return QColor::fromHsv((index * 47) % 360, 220, 230);
}

// A flat 160 x 120 picture, so that one pixel is enough to recognise it after scaling.
QByteArray jpeg(const QColor& colour)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Compares channel by channel and lets each be off by up to 23, because JPEG compression and
// scaling shift a flat colour slightly.
bool near(QRgb a, const QColor& b)
{
    return qAbs(qRed(a) - b.red()) < 24 && qAbs(qGreen(a) - b.green()) < 24 && qAbs(qBlue(a) - b.blue()) < 24;
}

// A journal on the test service: `total` visits, newest first, each with its own photograph.
struct Journal {
    // The count that each successful page reports, and also the number of visits there are unless
    // served says otherwise.
    int total = 0;
    QString photoPath = u"/photos/%1.jpg"_s; // %1: the visit's number
    QSet<qint64> failOnce;                   // offsets refused the first time they are asked
    int delayMs = 0;                         // for every page
    int served = -1;                         // visits the pages really hold (-1: all); the count stays total
    // Starts each car number, so a test that changes it between two loads can tell whose visits
    // the screen holds.
    QString carPrefix = u"А"_s;

    // Derives the whole visit from its number, so a test can work out what a row has to show.
    // Number 4 is on device 1, dated 2400 seconds before number 0, inbound, from the barrier (4 %
    // 3 is 1), with 004 in its car number.
    QJsonObject item(int i) const
    {
        return QJsonObject{{u"device_id"_s, 1 + i % 2},
                           {u"date"_s, 1766200000 - i * 600},
                           {u"device_name"_s, i % 2 ? u"Выезд Южный"_s : u"Въезд Северный"_s},
                           {u"car_number"_s, carPrefix + QString::number(i).rightJustified(3, u'0') + u"ВС77"_s},
                           {u"direction_out"_s, bool(i % 2)},
                           {u"source"_s, i % 3 == 0 ? u"app"_s : u"barrier"_s},
                           {u"photo"_s, photoPath.arg(i)},
                           {u"photoExist"_s, true}};
    }

    // Builds a page from the fields as they stand when the request arrives. A test that changes
    // the journal afterwards alters later answers, not one already on its way.
    TestHttpsServer::Response answer(const TestHttpsServer::Request& request)
    {
        const QJsonObject params = QJsonDocument::fromJson(request.body).object()[u"params"_s].toObject();
        const qint64 offset = params[u"offset"_s].toInteger();
        const qint64 limit = params[u"limit"_s].toInteger();
        // remove() is true just when the offset was in the set and takes it out, so the same
        // offset succeeds the next time.
        if (failOnce.remove(offset))
            return ScreenHarness::bare(false, u"Сервис занят"_s);
        QJsonArray items;
        const qint64 held = served < 0 ? total : served;
        // With served at 30, offset 20 gives visits 20 to 29 and offset 40 gives an empty page,
        // while the count still says total.
        for (qint64 i = offset; i < std::min<qint64>(held, offset + limit); ++i)
            items.append(item(int(i)));
        TestHttpsServer::Response r = ScreenHarness::envelope(QJsonObject{{u"count"_s, total}, {u"items"_s, items}});
        r.delayMs = delayMs;
        return r;
    }
};

// The offsets of the journal requests in the order the harness recorded them, which shows both
// repeated and skipped pages.
QList<qint64> offsets(const ScreenHarness& app)
{
    QList<qint64> out;
    for (const auto& r : app.requests(visitsWay))
        out.append(QJsonDocument::fromJson(r.body).object()[u"params"_s].toObject()[u"offset"_s].toInteger());
    return out;
}

QStringList chipTexts(VisitsViewController* screen)
{
    QStringList out;
    for (const Filter& f : screen->activeFilters())
        out.append(f.value);
    return out;
}

// Null when the list has no cell for the row or the cell is of another class, so check the result
// wherever the row may be out of view.
VisitViewCell* cellAt(VisitsViewController* screen, int row)
{
    return qobject_cast<VisitViewCell*>(screen->collectionView()->cellForItem(kit::IndexPath::forItem(row)));
}

// The journal as a paged list; `app` counts its page requests (none: not asked).
PagedListWalk walkOf(const ScreenHarness* app, VisitsViewController* screen)
{
    // The lambdas keep the bare pointers, so a walk must not outlive the screen or the harness it
    // was made from.
    return {screen->collectionView(), [screen] { return screen->visits().size(); },
            [app] { return app ? app->requests(visitsWay).size() : qsizetype(0); },
            VisitViewCell::loadingReuseIdentifier};
}

// Makes the walk without a harness; its request count is then a constant 0, which does not matter
// for a look at the last row.
bool lastRowIsLoading(VisitsViewController* screen)
{
    return walkOf(nullptr, screen).lastRowIsLoading();
}

// Searches the visible chips alone and returns null if none has this type. Callers that click the
// result at once rely on the chip being in view.
FilterToolBarViewCell* chip(VisitsViewController* screen, FilterType type)
{
    for (kit::CollectionViewCell* c : screen->collectionViewFilters()->visibleCells()) {
        auto* cell = qobject_cast<FilterToolBarViewCell*>(c);
        if (cell && cell->filter() && cell->filter()->type == type)
            return cell;
    }
    return nullptr;
}

// Writes a picture of the whole window, not just of the widget, and does nothing unless
// KESTROVA_SHOTS_DIR is set. The tests do not depend on it.
void save(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("KESTROVA_SHOTS_DIR");
    if (!dir.isEmpty())
        widget->window()->grab().save(dir + u'/' + name + u".png"_s);
}

} // namespace

// Each test fills m_journal, creates its own ScreenHarness and enters through openJournal(), then
// drives the real screens with clicks, keys and scrolling. What the screens did is read back from
// the requests the harness recorded, from the widgets and from the shared StorageFilters. The
// service handler reads m_journal at each request, so a test can slow the service or change its
// visits while a screen is open.
class TestVisitsScreen : public QObject {
    Q_OBJECT

    Journal m_journal;
    std::atomic<int> m_handled{0}; // journal answers parsed and handed on to the main thread

    // Signed in with two barriers; the journal opened from the menu and its first page loaded.
    // From the journal through its filter screen to the device screen; `flip` is a switch of the
    // filter screen turned on first (none: nothing), so that the filters are in use.
    static FilterDevicesViewController* openDevices(ScreenHarness& app, VisitsViewController* screen,
                                                    kit::Switch* (FiltersViewController::*flip)() const = nullptr)
    {
        // Each step waits for the next controller to reach the top of the stack, as a click on a
        // screen not yet there would be lost. A step that does not arrive gives null, which
        // callers check.
        QTest::mouseClick(screen->btnFilters()->view(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return app.topAs<FiltersViewController>() != nullptr; }))
            return nullptr;
        auto* filters = app.topAs<FiltersViewController>();
        // The switch is named by a pointer to member because the filter screen does not exist yet
        // when the caller chooses it.
        if (flip)
            QTest::mouseClick((filters->*flip)(), Qt::LeftButton);
        QTest::mouseClick(filters->btnDevices(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return app.topAs<FilterDevicesViewController>() != nullptr; }))
            return nullptr;
        return app.topAs<FilterDevicesViewController>();
    }

    // Sets up the service, launches the app and walks to the journal. Null means that one of the
    // steps did not happen in time, so callers check the result before using it. Handlers and
    // session are in place before launch(), because the app starts asking the service from there
    // on.
    VisitsViewController* openJournal(ScreenHarness& app)
    {
        app.answer(profileWay, profilePayload({{u"Въезд Северный"_s, u"ул. Лесная, 1"_s, true, u"a"_s},
                                               {u"Выезд Южный"_s, u"ул. Лесная, 2"_s, true, u"b"_s}}));
        // Captures this rather than a copy of the journal, so changes made later in a test reach
        // the following requests.
        app.on(visitsWay, [this](const TestHttpsServer::Request& r) { return m_journal.answer(r); });
        app.onOtherPaths([](const TestHttpsServer::Request& r) {
            // The number in the path chooses the colour, which ties each picture to its visit;
            // other paths get a 404.
            static const QRegularExpression photo(u"^/photos/(\\d+)\\.jpg$"_s);
            const auto m = photo.match(QString::fromUtf8(r.path));
            if (!m.hasMatch())
                return ScreenHarness::raw(404, "no");
            return ScreenHarness::raw(200, jpeg(photoColour(m.captured(1).toInt())));
        });
        ScreenHarness::storeSession(u"Мария"_s, u"uid-1"_s);
        if (!app.launch())
            return nullptr;
        // The overlay comes a turn after the screen: wait for the barriers themselves, so that the profile
        // is stored before the journal opens and no late answer replaces what a test puts there.
        if (!QTest::qWaitFor([&] {
                return app.topAs<MainViewController>() && !app.topAs<MainViewController>()->aView() &&
                       app.topAs<MainViewController>()->devices().size() == 2;
            }))
            return nullptr;
        if (!chooseMenuRow(app.topAs<MainViewController>(), 2))
            return nullptr;
        if (!QTest::qWaitFor([&] { return app.topAs<VisitsViewController>() != nullptr; }))
            return nullptr;
        auto* screen = app.topAs<VisitsViewController>();
        // A missing overlay alone could also mean that loading has not begun, so a request must
        // have been seen too.
        if (!QTest::qWaitFor([&] { return !app.requests(visitsWay).isEmpty() && !screen->aView(); }))
            return nullptr;
        return screen;
    }

    // Scrolls to the last row until no page is due; the rows that showed the spinner.
    static QList<int> scrollToTheEnd(const ScreenHarness& app, VisitsViewController* screen)
    {
        // The walk gets the harness as well, because it has to see whether a scroll led to another
        // request.
        return walkOf(&app, screen).scrollToTheEnd();
    }

private Q_SLOTS:
    void initTestCase()
    {
        prepareScreenTests();
        // Registered once for the whole run; init() sets the counter back for each test.
        Connector::shared().registerAnswer<GetVisitsQuestion, GetVisitsAnswer>([this](const Answer&) {
            // Work on the main queue runs in order, and the inner block is queued only when the
            // outer one runs. The counter therefore rises after work that the answer had queued
            // for the screen before the outer block's turn.
            kit::DispatchQueue::main().async([this] { kit::DispatchQueue::main().async([this] { ++m_handled; }); });
        });
    }
    void init()
    {
        ScreenHarness::resetStoredState();
        // The shared loader would otherwise still hold photographs and fetch counts of the
        // previous test, and photographConfinement() looks at the count.
        PhotoLoader::shared().clear();
        // Delays, refused offsets and prefixes set by one test must not reach the next.
        m_journal = Journal();
        m_handled = 0;
        kit::Clock::setFixedNow(QDateTime());
    }

    void paging_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<qint64>>("asked");
        QTest::addColumn<QList<int>>("loadingRows");
        // The four rows fit one rule: a page is asked for as long as its offset is not past the
        // count. For 45 that allows 0, 20 and 40 but not 60. The spinner sits on the last loaded
        // row while a page is due, here 19 and then 39.
        QTest::newRow("45") << 45 << QList<qint64>{0, 20, 40} << QList<int>{19, 39};
        // The offset 40 equals the count, so a third page is asked for and comes back empty. With
        // 20 visits the same happens at offset 20.
        QTest::newRow("exactly 40") << 40 << QList<qint64>{0, 20, 40} << QList<int>{19, 39};
        QTest::newRow("exactly 20") << 20 << QList<qint64>{0, 20} << QList<int>{19};
        // The next offset, 20, is already past the count, so no spinner row appears and one
        // request is enough.
        QTest::newRow("19") << 19 << QList<qint64>{0} << QList<int>{};
    }
    void paging()
    {
        QFETCH(int, total);
        m_journal.total = total;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        // Opening the journal loads the first page and no more; the rest comes from scrolling.
        QCOMPARE(screen->visits().size(), std::min(total, 20));
        // The walk has to run before the offsets are compared, since it is what causes the further
        // requests.
        QTEST(scrollToTheEnd(app, screen), "loadingRows");
        QTEST(offsets(app), "asked");
        QCOMPARE(screen->visits().size(), total);
        QCOMPARE(screen->countVisits(), total);
        QVERIFY(!lastRowIsLoading(screen));
        // Every page asked 20, newest first.
        for (const auto& r : app.requests(visitsWay)) {
            const QJsonObject params = QJsonDocument::fromJson(r.body).object()[u"params"_s].toObject();
            QCOMPARE(params[u"limit"_s].toInteger(), 20);
            // The outer brackets keep the commas inside the initializer from being taken as
            // separators of macro arguments.
            QCOMPARE(params[u"sort"_s].toObject(), (QJsonObject{{u"field"_s, u"date"_s}, {u"asc"_s, false}}));
        }
        QVERIFY(screen->txtEmptyData()->isHidden());
    }

    // Visits 0 and 1 between them cover both directions and both sources: 0 is even and divisible
    // by three, 1 is neither.
    void rowsShowTheVisit()
    {
        m_journal.total = 3;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        VisitViewCell* first = cellAt(screen, 0);
        QVERIFY(first);
        // The expected text comes from Helper, so this checks which timestamp the row shows, not
        // how one is written.
        QCOMPARE(first->txtDate()->text(), Helper::formatTimestamp(1766200000));
        QCOMPARE(first->txtDeviceName()->text(), u"Въезд Северный"_s);
        QCOMPARE(first->txtDirection()->text(), u"Въезд"_s);
        QCOMPARE(first->txtCarNumber()->text(), u"А000ВС77"_s);
        QCOMPARE(first->txtSource()->text(), u"Приложение"_s);
        VisitViewCell* second = cellAt(screen, 1);
        QCOMPARE(second->txtDirection()->text(), u"Выезд"_s);
        QCOMPARE(second->txtSource()->text(), u"Шлагбаум"_s);
        // Without any filter chosen, the period is still shown as a chip.
        QCOMPARE(chipTexts(screen).size(), 1);
        QVERIFY(chipTexts(screen).first().startsWith(u"c "_s));
    }

    void emptyJournalSaysSo()
    {
        m_journal.total = 0;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        QTRY_VERIFY(screen->txtEmptyData()->isVisible());
        QCOMPARE(screen->txtEmptyData()->text(), u"За выбранный период посещений нет"_s);
        save(screen, u"journal-empty"_s);
    }

    void photographsAndTheZoomView()
    {
        m_journal.total = 5;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        VisitViewCell* cell = cellAt(screen, 0);
        // The magnifier is there once the photograph has been shown, which makes it the sign to
        // wait for before reading pixels.
        QTRY_VERIFY(cell->magnifier());
        QVERIFY(near(cell->iconVisit()->image().toImage().pixel(40, 30), photoColour(0)));
        QVERIFY(cell->iconVisit()->isUserInteractionEnabled());
        QCOMPARE(cell->magnifier()->imageName(), u"ic_magnify_plus"_s);
        save(screen, u"journal"_s);

        QTest::mouseClick(cell->iconVisit(), Qt::LeftButton);
        kit::ImageZoomView* zoom = cell->mediaZoom();
        QVERIFY(zoom);
        // The zoom view is both presented and visible before its geometry is read.
        QTRY_VERIFY(zoom->isPresented() && zoom->isVisible());
        // Fitted to the window's width.
        QCOMPARE(qRound(zoom->imageFrame().width()), app.window()->width());
        // The wheel zooms in; Escape closes.
        QWheelEvent wheel(QPointF(100, 300), zoom->mapToGlobal(QPointF(100, 300)), {}, QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // An angle delta of 240 is two notches of a common mouse wheel. sendEvent() returns after
        // the event was handled, so the scale can be read on the next line.
        QApplication::sendEvent(zoom, &wheel);
        QVERIFY(zoom->zoomScale() > 1.3);
        QVERIFY(zoom->imageFrame().width() > app.window()->width());
        save(screen, u"journal-photo-zoomed"_s);
        // Escape also leaves a screen, as escapeGoesBack() shows. Here it must close the zoom view
        // alone, hence the check that the journal is still on top.
        QTest::keyClick(zoom, Qt::Key_Escape);
        QTRY_VERIFY(!zoom->isVisible());
        QCOMPARE(app.topAs<VisitsViewController>(), screen);
    }

    // Photo paths come from the service's answer. The refused ones are forms that, joined to or
    // resolved against the service's address, could lead to another host or port.
    void photographConfinement_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("a path of the service") << u"/photos/%1.jpg"_s << true;
        QTest::newRow("user info") << u"@127.0.0.2/photos/%1.jpg"_s << false;
        // A reference that begins with two slashes names a new host and keeps just the scheme.
        QTest::newRow("another host") << u"//127.0.0.2/photos/%1.jpg"_s << false;
        QTest::newRow("another port") << u":1/photos/%1.jpg"_s << false;
        // Some URL parsers read a backslash as a slash, which would make this the same as the case
        // of another host.
        QTest::newRow("a backslash") << u"/\\127.0.0.2/%1.jpg"_s << false;
    }
    void photographConfinement()
    {
        QFETCH(QString, path);
        QFETCH(bool, fetched);
        m_journal.total = 2;
        m_journal.photoPath = path;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        VisitViewCell* cell = cellAt(screen, 0);
        QVERIFY(cell);
        // A fetch starts when the row is filled, so a refused address has none by now.
        QCOMPARE(PhotoLoader::shared().fetches() > 0, fetched);
        if (fetched) {
            QTRY_VERIFY(cell->magnifier());
        } else {
            QVERIFY(!cell->magnifier());
            // The placeholder stays, and without a photograph the picture takes no clicks and has
            // no zoom view.
            QCOMPARE(cell->iconVisit()->imageName(), u"ic_logo"_s);
            QVERIFY(!cell->iconVisit()->isUserInteractionEnabled());
            QVERIFY(!cell->mediaZoom());
        }
    }

    // Row, visit and photograph share one number here, so the colour in a cell tells whether its
    // picture belongs to the row.
    void recycledCellsShowTheirOwnPhotograph()
    {
        m_journal.total = 60;
        ScreenHarness app;
        app.onOtherPaths([](const TestHttpsServer::Request&) { return ScreenHarness::raw(404, "no"); });
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        // The photographs of the first rows come late, after their cells went to other visits.
        app.onOtherPaths([](const TestHttpsServer::Request& r) {
            static const QRegularExpression photo(u"^/photos/(\\d+)\\.jpg$"_s);
            const int i = photo.match(QString::fromUtf8(r.path)).captured(1).toInt();
            TestHttpsServer::Response response = ScreenHarness::raw(200, jpeg(photoColour(i)));
            // Two late ones, so the connections the others need stay free.
            response.delayMs = i < 2 ? 800 : 0;
            return response;
        });
        // The order matters: the new handler first, then an empty cache so that the rows must
        // fetch again, then the reload that starts the fetches for the top rows. The scroll
        // follows at once and gives their cells to other visits.
        PhotoLoader::shared().clear();
        screen->collectionView()->reloadData();
        screen->collectionView()->scrollToItem(kit::IndexPath::forItem(12), kit::CollectionView::ScrollPosition::top);
        // Let the late photographs arrive (they are handed out as they enter the cache), then check
        // every row in view shows its own.
        const QString origin = u"https://"_s + app.server().hostAndPort();
        // Cached images are looked up by address and size, so this has to be the exact size in
        // device pixels that the cells ask for.
        const QSize thumb = VisitViewCell::thumbnailSize() * screen->devicePixelRatioF();
        // Once photographs 0 and 1 are cached, their deliveries can no longer be ahead of us, and
        // a wrong one would show in the cells below.
        for (int i = 0; i < 2; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(
                !PhotoLoader::shared().cached(QUrl(origin + u"/photos/%1.jpg"_s.arg(i)), thumb).isNull(), 10000);
        const QList<kit::CollectionViewCell*> cells = screen->collectionView()->visibleCells();
        QVERIFY(!cells.isEmpty());
        for (kit::CollectionViewCell* c : cells) {
            auto* cell = qobject_cast<VisitViewCell*>(c);
            // A row without a visit, such as the spinner row, has no photograph to compare.
            if (!cell || !cell->visit())
                continue;
            const auto row = screen->collectionView()->indexPathForCell(cell);
            QVERIFY(row);
            // Makes sure that the first rows really left the view; otherwise the test would not
            // exercise reused cells.
            QVERIFY(row->item >= 12);
            QTRY_VERIFY(cell->magnifier());
            QVERIFY2(near(cell->iconVisit()->image().toImage().pixel(40, 30), photoColour(row->item)),
                     qPrintable(QString::number(row->item)));
        }
    }

    // Three loads take part: the first page, a slow one with prefix Е and a quick one with prefix
    // К. The slow answer arrives last and must not replace the visits of the newer load.
    void lateAnswerOfAnEarlierLoadIsDropped()
    {
        m_journal.total = 5;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        // The next load is slow; a chip removed meanwhile starts another, whose visits differ.
        m_journal.delayMs = 700;
        m_journal.carPrefix = u"Е"_s;
        QTest::mouseClick(chip(screen, FilterType::date)->btnDeleteFilter(), Qt::LeftButton);
        // The answer takes its delay and prefix when its request arrives, so the journal may not
        // change before this request is seen.
        QTRY_COMPARE(app.requests(visitsWay).size(), 2);
        m_journal.delayMs = 0;
        m_journal.carPrefix = u"К"_s;
        // The date chip is still there after its first removal, as the period cannot be left out;
        // each click starts a load from the beginning.
        QTest::mouseClick(chip(screen, FilterType::date)->btnDeleteFilter(), Qt::LeftButton);
        QTRY_COMPARE(app.requests(visitsWay).size(), 3);
        QTRY_COMPARE(screen->visits().size(), 5);
        // Wait for the slow answer to be handed to the screen: work posted once it is parsed runs after it.
        QTRY_COMPARE_WITH_TIMEOUT(m_handled.load(), 3, 10000);
        QCOMPARE(screen->visits().size(), 5);
        for (const auto& v : screen->visits())
            QVERIFY2(v->carNumber().startsWith(u"К"_s), qPrintable(v->carNumber()));
        // Dropping the slow answer must not leave the overlay standing either.
        QVERIFY(!screen->aView());
    }

    // A refused page leaves the visits and the page number as they were, so the next attempt asks
    // for the same offset again. The retry comes from the user scrolling, not from the reload that
    // follows the failure.
    void failedPageIsAskedAgain()
    {
        m_journal.total = 45;
        m_journal.failOnce = {20};
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        // Row 19 is the spinner row of the first page, and bringing it into view asks for offset
        // 20, which the service refuses once.
        screen->collectionView()->scrollToItem(kit::IndexPath::forItem(19),
                                               kit::CollectionView::ScrollPosition::bottom);
        QTRY_COMPARE(app.requests(visitsWay).size(), 2);
        QTRY_COMPARE(app.toast(), u"Сервис занят"_s);
        QCOMPARE(screen->visits().size(), 20);
        // The list reloaded with the spinner row in view, and did not ask again on its own.
        QCoreApplication::processEvents();
        // The page number moves on only with a page that arrived; had it moved here, visits 20 to
        // 39 would be skipped.
        QCOMPARE(screen->page(), 0);
        QVERIFY(lastRowIsLoading(screen));
        // A reload that asked by itself would repeat without end against a service that keeps
        // refusing, since the spinner row is still in view.
        QCOMPARE(app.requests(visitsWay).size(), 2);
        // Away and back: the same page again.
        screen->collectionView()->scrollToItem(kit::IndexPath::forItem(0), kit::CollectionView::ScrollPosition::top);
        screen->collectionView()->scrollToItem(kit::IndexPath::forItem(19),
                                               kit::CollectionView::ScrollPosition::bottom);
        QTRY_COMPARE(app.requests(visitsWay).size(), 3);
        QCOMPARE(offsets(app), (QList<qint64>{0, 20, 20}));
        QTRY_COMPARE(screen->visits().size(), 40);
    }

    // The spinner row that leaves the view and comes back while its page is on its way asks no second
    // page: the pages arrive once each and in order.
    void theLoadingRowAsksItsPageOnce()
    {
        m_journal.total = 45;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        // Set after the journal opened, so that the first page is quick and just the second stays
        // under way long enough for the scrolling below.
        m_journal.delayMs = 900;
        kit::CollectionView* list = screen->collectionView();
        list->scrollToItem(kit::IndexPath::forItem(19), kit::CollectionView::ScrollPosition::bottom);
        QTRY_COMPARE(app.requests(visitsWay).size(), 2);
        QVERIFY(lastRowIsLoading(screen));
        // Away and back within the 900 ms shows the spinner row a second time while its page is
        // still pending.
        list->scrollToItem(kit::IndexPath::forItem(0), kit::CollectionView::ScrollPosition::top);
        list->scrollToItem(kit::IndexPath::forItem(19), kit::CollectionView::ScrollPosition::bottom);
        QVERIFY(lastRowIsLoading(screen));
        QTRY_COMPARE(screen->visits().size(), 40);
        QCOMPARE(offsets(app), (QList<qint64>{0, 20}));
        // The number of rows alone would not reveal a page added twice or out of order, so each
        // car number is compared with the one the service made for that position.
        for (int i = 0; i < 40; ++i)
            QCOMPARE(screen->visits().at(i)->carNumber(), m_journal.item(i)[u"car_number"_s].toString());
    }

    // A service whose count promises more than its pages hold: the first empty page ends the paging.
    void anEmptyPageEndsThePaging()
    {
        m_journal.total = 100;
        m_journal.served = 30;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        // The pages hold 20, 10 and 0 visits, so the spinner stands on row 19 and then on row 29.
        QCOMPARE(scrollToTheEnd(app, screen), (QList<int>{19, 29}));
        // The third offset is 40 although 30 visits are loaded: offsets go by page number, not by
        // the visits held.
        QCOMPARE(offsets(app), (QList<qint64>{0, 20, 40}));
        QCOMPARE(screen->visits().size(), 30);
        QVERIFY(!lastRowIsLoading(screen));
        // Showing the last row again must not start a fourth request, even though the count of 100
        // is far from reached.
        screen->collectionView()->scrollToItem(kit::IndexPath::forItem(0), kit::CollectionView::ScrollPosition::top);
        screen->collectionView()->scrollToItem(kit::IndexPath::forItem(29),
                                               kit::CollectionView::ScrollPosition::bottom);
        QCoreApplication::processEvents();
        QCOMPARE(app.requests(visitsWay).size(), 3);
    }

    // The period's day fields take nothing from the keyboard: what they show is the period asked for.
    void periodFieldsTakeNoKeys_data() { ScreenHarness::addKeysAPickerFieldRefuses(); }
    // Runs once for each key sequence the harness lists and tries it on both day fields.
    void periodFieldsTakeNoKeys()
    {
        QFETCH(QKeySequence, keys);
        m_journal.total = 5;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        QTest::mouseClick(screen->btnFilters()->view(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<FiltersViewController>());
        auto* filters = app.topAs<FiltersViewController>();
        QTRY_VERIFY(filters->isVisible());
        // Gives a pasting key sequence something to paste; with an empty clipboard the field would
        // stay the same for the wrong reason.
        QGuiApplication::clipboard()->setText(u"01.01.2020"_s);
        for (kit::TextField* field : {filters->txtDateFrom(), filters->txtDateTo()}) {
            const QString shown = field->text();
            QVERIFY(!shown.isEmpty());
            QTest::mouseClick(field, Qt::LeftButton);
            QVERIFY(field->isFirstResponder());
            // With the whole text selected, an accepted key would replace all of it, so no change
            // can go unnoticed.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keySequence(field, keys);
            QCOMPARE(field->text(), shown);
            // Cancelling closes the picker before the next field is tried and must leave the day
            // as it was.
            QTest::mouseClick(app.pickerButton(u"Отмена"_s), Qt::LeftButton);
            QCOMPARE(field->text(), shown);
        }
    }

    // Follows one set of filters through its whole life: chosen on two screens, sent with the
    // request, shown as chips and partly removed again. The steps build on each other, so the
    // order cannot be changed.
    void filtersNarrowTheJournalAndChipsRemoveThem()
    {
        m_journal.total = 30;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);

        // The filter button opens the period screen; a switch there marks the filters changed.
        QTest::mouseClick(screen->btnFilters()->view(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<FiltersViewController>());
        auto* filters = app.topAs<FiltersViewController>();
        QTRY_VERIFY(filters->isVisible());
        // With no filter in use there is nothing to clear: the button is disabled and its tint is
        // fully transparent.
        QVERIFY(!filters->btnClearFilters()->isEnabled());
        QCOMPARE(filters->btnClearFilters()->tintColor(), std::optional<QColor>(QColor(0, 0, 0, 0)));
        // Stands for a journal scrolled to its third page. The change of a filter has to bring it
        // back to 0, or the narrowed journal would open in the middle.
        StorageFilters::shared().filters()->setOffset(40);
        QTest::mouseClick(filters->switchDirectionOut(), Qt::LeftButton);
        QVERIFY(filters->switchDirectionOut()->isOn());
        QVERIFY(StorageFilters::shared().filters()->directionOut());
        QVERIFY(StorageFilters::shared().filters()->useFilters());
        QCOMPARE(StorageFilters::shared().filters()->offset(), 0);
        QVERIFY(filters->btnClearFilters()->isEnabled());
        // No tint of its own any more, so the transparent one is gone.
        QCOMPARE(filters->btnClearFilters()->tintColor(), std::nullopt);
        QTest::mouseClick(filters->switchSourceApp(), Qt::LeftButton);
        save(filters, u"journal-filters"_s);

        // The device screen: a device switched on, then show returns to the journal in one action.
        QTest::mouseClick(filters->btnDevices(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<FilterDevicesViewController>());
        auto* devices = app.topAs<FilterDevicesViewController>();
        QTRY_COMPARE(devices->collectionView()->visibleCells().size(), 2);
        QVERIFY(devices->btnShow()->isVisible());
        auto* south =
            qobject_cast<FilterDeviceViewCell*>(devices->collectionView()->cellForItem(kit::IndexPath::forItem(1)));
        QVERIFY(south);
        QCOMPARE(south->txtDeviceName()->text(), u"Выезд Южный"_s);
        QTest::mouseClick(south->switchDevice(), Qt::LeftButton);
        // The second barrier has ID 2, the number that the request and the chips are checked
        // against below.
        QCOMPARE(StorageFilters::shared().filters()->deviceIDs(), QList<qint64>{2});
        save(devices, u"journal-devices"_s);
        // Taken just before the tap, so that the comparison counts the one load that showing the
        // result may cause.
        const qsizetype asked = app.requests(visitsWay).size();
        QTest::mouseClick(devices->btnShow(), Qt::LeftButton);
        QTRY_COMPARE(app.topAs<VisitsViewController>(), screen);
        // Both filter screens leave the stack together; stopping at the first of them would give
        // four.
        QCOMPARE(app.navigation()->viewControllers().size(), 3); // sign-in, barriers, journal
        QTRY_COMPARE(app.requests(visitsWay).size(), asked + 1);
        // The request to show the data is used up by this load, so coming back to the journal
        // later does not repeat it.
        QVERIFY(!StorageFilters::shared().filters()->showData());
        QTRY_VERIFY(!screen->aView());
        QJsonObject params = app.lastBody(visitsWay)[u"params"_s].toObject();
        QCOMPARE(params[u"offset"_s].toInteger(), 0);
        QCOMPARE(params[u"device_ids"_s].toArray(), QJsonArray({2}));
        QCOMPARE(params[u"direction_out"_s].toBool(), true);
        QCOMPARE(params[u"source"_s].toString(), u"app"_s);
        // mid(1) skips the period chip, which stays first; the others follow in a fixed order of
        // direction, source and device.
        QCOMPARE(chipTexts(screen).mid(1), (QStringList{u"Выезд"_s, u"Приложение"_s, u"Выезд Южный"_s}));
        QTRY_VERIFY(screen->heightViewFilters() > FilterToolBarViewCell::kHeight);
        // The bar takes its rows of chips and the list starts under it.
        QTRY_COMPARE(screen->collectionViewFilters()->height(), screen->heightViewFilters());
        QCOMPARE(screen->collectionView()->geometry(), QRect(0, screen->heightViewFilters(), screen->width(),
                                                             screen->height() - screen->heightViewFilters()));
        save(screen, u"journal-filtered"_s);

        // Removing the device chip: offset 0, with the overlay, no "device_ids".
        app.on(visitsWay, [this](const TestHttpsServer::Request& r) {
            TestHttpsServer::Response response = m_journal.answer(r);
            // The delay keeps the overlay up long enough for the next wait to catch it.
            response.delayMs = 300;
            return response;
        });
        QTest::mouseClick(chip(screen, FilterType::deviceIDs)->btnDeleteFilter(), Qt::LeftButton);
        QTRY_VERIFY(screen->aView());
        QTRY_VERIFY(!screen->aView());
        params = app.lastBody(visitsWay)[u"params"_s].toObject();
        // Without devices the key is left out altogether instead of being sent as an empty list.
        QVERIFY(!params.contains(u"device_ids"_s));
        QCOMPARE(params[u"offset"_s].toInteger(), 0);
        QVERIFY(StorageFilters::shared().filters()->deviceIDs().isEmpty());
        QCOMPARE(chipTexts(screen).mid(1), (QStringList{u"Выезд"_s, u"Приложение"_s}));
    }

    // Back from the device screen, the filters take a tap on "Показать" at once (the way back is not
    // animated), by the back button and by Escape.
    void showRightAfterTheDeviceScreen_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("back button") << false;
        QTest::newRow("Escape") << true;
    }
    // The tap follows the way back after a single round of events, so a transition still running
    // at that moment would make the test fail.
    void showRightAfterTheDeviceScreen()
    {
        QFETCH(bool, escape);
        m_journal.total = 3;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        FilterDevicesViewController* devices = openDevices(app, screen, &FiltersViewController::switchSourceApp);
        QVERIFY(devices);
        // The stack is sign-in, barriers, journal, filters, devices, which puts the filters at
        // index 3.
        auto* filters = qobject_cast<FiltersViewController*>(app.navigation()->viewControllers().at(3));
        QVERIFY(filters);
        // The way into the device screen has to be over before the way back can be tested.
        QTRY_VERIFY(!app.navigation()->isTransitioning());

        const AnimationsOn animated;
        const qsizetype asked = app.requests(visitsWay).size();
        if (escape)
            QTest::keyClick(devices, Qt::Key_Escape);
        else
            QTest::mouseClick(app.navigation()->navigationBar()->backButton(), Qt::LeftButton);
        // One round of events instead of a wait: waiting here would hide an animation on the way
        // back.
        QCoreApplication::processEvents();
        QVERIFY(filters->isVisible());
        // The tap goes through the window, where it meets whatever is on screen at that point.
        const QPoint at = filters->btnShow()->mapTo(app.window(), filters->btnShow()->rect().center());
        // Clicking the window rather than the button lets Qt find the widget under the point. A
        // view still lying over the button would take the tap, which a click sent straight to the
        // button would not show.
        QTest::mouseClick(app.window()->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(app.topAs<VisitsViewController>(), screen);
        QTRY_COMPARE(app.requests(visitsWay).size(), asked + 1);
        QCOMPARE(app.lastBody(visitsWay)[u"params"_s].toObject()[u"source"_s].toString(), u"app"_s);
    }

    // The device screen lists the profile's barriers; a profile that comes while it is open fills it.
    void theDeviceScreenFollowsTheProfile()
    {
        m_journal.total = 3;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        StorageVisitor::shared().setVisitor(nullptr); // as before the profile has come
        FilterDevicesViewController* devices = openDevices(app, screen);
        QVERIFY(devices);
        QTRY_VERIFY(!app.navigation()->isTransitioning());
        QCoreApplication::processEvents();
        // Without a visitor the list is empty, so the rows seen later can come only from the
        // profile set below.
        QCOMPARE(devices->collectionView()->numberOfItems(0), 0);

        auto visitor = std::make_shared<Visitor>();
        QList<std::shared_ptr<Device>> barriers;
        for (const QString& name : {u"Въезд Северный"_s, u"Выезд Южный"_s, u"Калитка"_s}) {
            auto device = std::make_shared<Device>();
            // The list is still without this device, so the IDs run 1, 2, 3.
            device->setID(barriers.size() + 1);
            device->setName(name);
            barriers.append(device);
        }
        visitor->setBarriers(barriers);
        // The barriers are filled in first, because setting the visitor is what the open screen
        // reacts to.
        StorageVisitor::shared().setVisitor(visitor);
        QTRY_COMPARE(devices->collectionView()->visibleCells().size(), 3);
        auto* last =
            qobject_cast<FilterDeviceViewCell*>(devices->collectionView()->cellForItem(kit::IndexPath::forItem(2)));
        QVERIFY(last);
        // Калитка is not among the two barriers of the launch, so the list cannot be showing the
        // earlier profile.
        QCOMPARE(last->txtDeviceName()->text(), u"Калитка"_s);
    }

    void clearOnTheDeviceScreenReturnsWithTheDateChipOnly()
    {
        m_journal.total = 3;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        // One source is switched on during the way, which puts the filters in use and enables the
        // clear button checked below.
        FilterDevicesViewController* devices = openDevices(app, screen, &FiltersViewController::switchSourceBarrier);
        QVERIFY(devices);
        QVERIFY(devices->btnClearFilters()->isEnabled());
        // The cell is dereferenced right after this, so it has to exist first.
        QTRY_VERIFY(devices->collectionView()->cellForItem(kit::IndexPath::forItem(0)));
        QTest::mouseClick(
            qobject_cast<FilterDeviceViewCell*>(devices->collectionView()->cellForItem(kit::IndexPath::forItem(0)))
                ->switchDevice(),
            Qt::LeftButton);
        // Clearing resets the filters and also returns to the journal, with no separate tap to
        // show the result.
        devices->btnClearFilters()->trigger();
        QTRY_COMPARE(app.topAs<VisitsViewController>(), screen);
        QTRY_VERIFY(!screen->aView());
        QCOMPARE(screen->activeFilters().size(), 1);
        QCOMPARE(screen->activeFilters().first().type, FilterType::date);
        // An empty chip bar would not prove it: the request itself must no longer carry the
        // source.
        QVERIFY(!app.lastBody(visitsWay)[u"params"_s].toObject().contains(u"source"_s));
    }

    void deviceScreenForAGuestRuleHasNoShowButton()
    {
        m_journal.total = 1;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        // Set before the screen is created and pushed directly, because the usual way through the
        // filter screen does not set this flag.
        StorageFilters::shared().filters()->setUseGuestRule(true);
        app.navigation()->pushViewController(
            kit::Storyboard::main().instantiateViewController(u"FilterDevicesViewController"_s), false);
        QTRY_VERIFY(app.topAs<FilterDevicesViewController>());
        QVERIFY(app.topAs<FilterDevicesViewController>()->btnShow()->isHidden());
        // The filters are shared by the whole process, so the flag is taken back here.
        StorageFilters::shared().filters()->reset();
    }

    void pickedDaysAndTheFuture()
    {
        m_journal.total = 1;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        QTest::mouseClick(screen->btnFilters()->view(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<FiltersViewController>());
        auto* filters = app.topAs<FiltersViewController>();
        QTRY_VERIFY(filters->isVisible());
        QCOMPARE(filters->txtDateTo()->text(),
                 Helper::formatDisplayDate(kit::Clock::today().toString(u"yyyy-MM-dd"_s)));

        // A day in the future becomes today; it marks nothing changed.
        StorageFilters::shared().filters()->setOffset(20);
        QTest::mouseClick(filters->txtDateTo(), Qt::LeftButton);
        QVERIFY(filters->txtDateTo()->isFirstResponder());
        // Typing changes nothing: only the picker writes the day.
        const QString shown = filters->txtDateTo()->text();
        QTest::keyClicks(filters->txtDateTo(), u"12"_s);
        QCOMPARE(filters->txtDateTo()->text(), shown);
        // No later day than today can be chosen on the calendar: the arrow stops at today.
        QTest::keyClick(filters->txtDateTo(), Qt::Key_Tab);
        // The calendar hands its focus to an inner widget, so the comparison is with its focus
        // proxy.
        QCOMPARE(QApplication::focusWidget(), filters->datePicker()->calendar()->focusProxy());
        QCOMPARE(filters->datePicker()->date().date(), kit::Clock::today());
        // One day to the right would be tomorrow, so the date has to stay.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(filters->datePicker()->date().date(), kit::Clock::today());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), filters->txtDateTo());
        // Sets the date from code, past what the arrow keys allow, so that confirming it has to
        // bring it back to today.
        filters->datePicker()->setDate(kit::Clock::now().addDays(30));
        QAbstractButton* ok = app.pickerButton(u"Ок"_s);
        QVERIFY(ok);
        save(filters, u"journal-picker"_s);
        QTest::mouseClick(ok, Qt::LeftButton);
        const QDate today = kit::Clock::today();
        QCOMPARE(StorageFilters::shared().filters()->dateTo(), today.toString(u"yyyy-MM-dd"_s));
        QCOMPARE(filters->datePicker()->date().date(), today);
        QCOMPARE(filters->txtDateTo()->text(),
                 QLocale(QLocale::Russian, QLocale::Russia).toString(today, u"d MMM yyyy 'г.'"_s));
        QVERIFY(!filters->txtDateTo()->isFirstResponder());
        // The corrected day equals the one already held, so nothing changed: the offset keeps its
        // mark and the filters do not count as in use.
        QCOMPARE(StorageFilters::shared().filters()->offset(), 20);
        QVERIFY(!StorageFilters::shared().filters()->useFilters());

        // A first day later than the last: sent swapped, then held swapped.
        QTest::mouseClick(filters->txtDateFrom(), Qt::LeftButton);
        // The first day becomes three days ago through the picker, the normal way.
        filters->datePicker()->setDate(QDateTime(today.addDays(-3), QTime(9, 0)));
        ok = app.pickerButton(u"Ок"_s);
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        // Written straight to the storage to get a last day, ten days ago, that lies before the
        // first. The request then has to run from ten days ago to three days ago.
        StorageFilters::shared().filters()->setDateTo(today.addDays(-10).toString(u"yyyy-MM-dd"_s));
        QTest::mouseClick(filters->btnShow(), Qt::LeftButton);
        QTRY_COMPARE(app.topAs<VisitsViewController>(), screen);
        QTRY_COMPARE(app.requests(visitsWay).size(), 2);
        const QJsonObject date = app.lastBody(visitsWay)[u"params"_s].toObject()[u"date"_s].toObject();
        QCOMPARE(date[u"from"_s].toString(), today.addDays(-10).toString(u"yyyy-MM-dd"_s));
        QCOMPARE(date[u"to"_s].toString(), today.addDays(-3).toString(u"yyyy-MM-dd"_s));
        // The stored days are exchanged as well, so the fields and the chip agree with what was
        // sent.
        QCOMPARE(StorageFilters::shared().filters()->dateFrom(), today.addDays(-10).toString(u"yyyy-MM-dd"_s));
    }

    // Leaving the filter screen by Escape keeps the chosen filter and applies it, as the chip at
    // the end shows.
    void escapeGoesBack()
    {
        m_journal.total = 1;
        ScreenHarness app;
        VisitsViewController* screen = openJournal(app);
        QVERIFY(screen);
        QTest::mouseClick(screen->btnFilters()->view(), Qt::LeftButton);
        QTRY_VERIFY(app.topAs<FiltersViewController>());
        auto* filters = app.topAs<FiltersViewController>();
        QTRY_VERIFY(filters->isVisible());
        filters->switchDirectionInput()->setFocus();
        // Space turns the switch on from the keyboard, which needs the focus set just before.
        QTest::keyClick(filters->switchDirectionInput(), Qt::Key_Space);
        QVERIFY(StorageFilters::shared().filters()->directionInput());
        // Sent to the focused switch, so the key has to pass from there up to the screen for the
        // way back to work.
        QTest::keyClick(filters->switchDirectionInput(), Qt::Key_Escape);
        QTRY_COMPARE(app.topAs<VisitsViewController>(), screen);
        QTRY_VERIFY(!screen->aView());
        QCOMPARE(chipTexts(screen).mid(1), QStringList{u"Въезд"_s});
    }
};

QTEST_MAIN(TestVisitsScreen)
#include "tst_VisitsScreen.moc"
