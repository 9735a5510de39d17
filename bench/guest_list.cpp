// The guest list (GuestsViewController) scrolled through 2,000 guests served by a local HTTPS server,
// page by page (twenty a page): the time of a page near the start of the list against the time of a
// page near its end, measured side by side, page for page in turn.
//
// The app is launched as main() does it (signed in, the barrier screen). Two guest lists, each the
// screen as the app makes it in a phone-sized window of its own: "start" holds the first pages,
// "end" has been scrolled to its 89th page beforehand. Then in turn a page is loaded on each (start:
// pages 1-10, end: pages 90-99, the last with guests), so both sides meet the same load of the
// machine. A page: the list is scrolled to its last row; the spinner row asks for the next page,
// which arrives, is appended and shown; the time runs from the scroll to the repainted list holding
// the page's guests. Two figures per page:
//   wall:      the whole wait, including the exchange (the server answers on a thread of its own);
//   UI thread: the time the main thread was busy meanwhile (between the event loop waking and
//              going to sleep again): answer handling, the list's reload and layout, painting.
// Each round reloads both lists from their first page (as on every appearance). Prints the medians
// over all rounds and, as the goal lines, the medians of the per-round ratios end/start of the two
// figures (goal: at most 1.3: nothing grows with the pages already loaded).
#include "ScreenHarness.h"

#include "barriers/ui/MainViewController.h"
#include "exchange/Configuration.h"
#include "exchange/Constants.h"
#include "guests/ui/GuestViewCell.h"
#include "guests/ui/GuestsViewController.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/LoadingOverlay.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGuests = 2000;
constexpr int kPage = 20;
constexpr int kRounds = 9;
constexpr int kSampled = 10; // pages taken at each end

QJsonObject guestJson(int i)
{
    const QJsonObject rule{{u"id"_s, 10000 + i},
                           {u"guest_id"_s, i},
                           {u"creator_type"_s, i % 5 ? u"visitor"_s : u"admin"_s},
                           {u"creator_id"_s, 1},
                           {u"date_from"_s, u"2026-12-21"_s},
                           {u"time_from"_s, u"08:00"_s},
                           {u"date_to"_s, u"2026-12-31"_s},
                           {u"time_to"_s, u"17:00"_s},
                           {u"barrier_ids"_s, QJsonArray{u"1"_s, u"2"_s}},
                           {u"barriers"_s, QJsonArray{u"Главный въезд"_s, u"Паркинг, уровень −1"_s}},
                           {u"comment"_s, u"Курьер"_s}};
    return QJsonObject{{u"id"_s, i},
                       {u"name"_s, u"Гость номер %1"_s.arg(i)},
                       {u"car_number"_s, u"А%1ВС77"_s.arg(i % 1000, 3, 10, QLatin1Char('0'))},
                       {u"rule_info"_s, QJsonObject{{u"amount"_s, qint64(1 + i % 4)}, {u"data"_s, rule}}}};
}

// The guest way answered on a thread of its own, so that the main thread does only the app's work.
class GuestServer {
public:
    GuestServer()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        run([this] {
            m_server = std::make_unique<TestHttpsServer>(testTls());
            m_listening = m_server->listen();
            const QByteArray way = (Constants::apiBasePath() + u"guest"_s).toUtf8();
            m_server->setHandler([way](const TestHttpsServer::Request& r) {
                if (r.path != way)
                    return TestHttpsServer::Response{404, QByteArrayLiteral("{}"), {}, 0, false};
                const QJsonObject params = QJsonDocument::fromJson(r.body).object()[u"params"_s].toObject();
                const qint64 offset = params[u"offset"_s].toInteger();
                const qint64 limit = params[u"limit"_s].toInteger();
                QJsonArray items;
                for (qint64 i = offset; i < std::min<qint64>(kGuests, offset + limit); ++i)
                    items.append(guestJson(int(i) + 1));
                return ScreenHarness::envelope(QJsonObject{{u"count"_s, kGuests}, {u"items"_s, items}});
            });
            m_host = m_server->hostAndPort();
        });
    }
    ~GuestServer()
    {
        run([this] { m_server.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    bool listening() const { return m_listening; }
    QString hostAndPort() const { return m_host; }

private:
    void run(const std::function<void()>& fn)
    {
        QMetaObject::invokeMethod(&m_context, fn, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<TestHttpsServer> m_server;
    bool m_listening = false;
    QString m_host;
};

// Time the main thread spends between waking up and going to sleep again.
class BusyClock {
public:
    BusyClock()
    {
        QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
        QObject::connect(d, &QAbstractEventDispatcher::awake, d, [this] {
            if (!m_awake) {
                m_awake = true;
                m_since.start();
            }
        });
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, [this] {
            if (m_awake) {
                m_awake = false;
                m_busy += m_since.nsecsElapsed();
            }
        });
    }
    void restart()
    {
        m_busy = 0;
        m_awake = true;
        m_since.start();
    }
    qint64 busy() const { return m_busy + (m_awake ? m_since.nsecsElapsed() : 0); }

private:
    QElapsedTimer m_since;
    qint64 m_busy = 0;
    bool m_awake = false;
};

// Runs the event loop, sleeping while nothing happens, until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    // Wakes the loop now and then, so that the time limit is seen when nothing else happens.
    QTimer tick;
    tick.start(100);
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

bool lastRowIsLoading(GuestsViewController* list)
{
    auto* cell = list->collectionView()->cellForItem(kit::IndexPath::forItem(int(list->guests().size()) - 1));
    return cell && cell->reuseIdentifier() == GuestViewCell::loadingReuseIdentifier;
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// One guest list in a window of its own, reloaded from its first page by showing it again.
class List {
public:
    List() { m_screen.resize(390, 844); }
    // Shown again: page 0 with the overlay, as on every appearance.
    bool restart()
    {
        m_screen.hide();
        m_screen.show();
        return waitUntil([&] { return idle() && !m_screen.guests().isEmpty(); });
    }
    // The next page by scrolling to the last row; its times (nanoseconds). False when none came.
    bool nextPage(BusyClock& clock, double& wall, double& busy)
    {
        const qsizetype had = m_screen.guests().size();
        const qint64 asked = m_screen.page();
        QElapsedTimer timer;
        clock.restart();
        timer.start();
        m_screen.collectionView()->scrollToItem(kit::IndexPath::forItem(int(had) - 1),
                                                kit::CollectionView::ScrollPosition::bottom);
        if (m_screen.page() == asked)
            return false; // no spinner row: no page was due
        if (!waitUntil([&] {
                return m_screen.guests().size() > had || (m_screen.page() > asked && !lastRowIsLoading(&m_screen));
            }))
            return false;
        m_screen.collectionView()->repaint();
        wall = double(timer.nsecsElapsed());
        busy = double(clock.busy());
        return m_screen.guests().size() > had;
    }
    qint64 page() const { return m_screen.page(); }

private:
    bool idle() const { return !m_screen.findChild<kit::LoadingOverlay*>(); }

    GuestsViewController m_screen;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    prepareScreenTests();

    GuestServer guests;
    if (!guests.listening()) {
        std::fprintf(stderr, "guest_list: the guest server cannot listen\n");
        return 1;
    }
    ScreenHarness app;
    app.answer(u"profile"_s, profilePayload({{u"Главный въезд"_s, u"ул. Лесная, 1"_s, true, u"a"_s},
                                             {u"Паркинг, уровень −1"_s, u"ул. Лесная, 2"_s, true, u"b"_s}}));
    ScreenHarness::storeSession(u"Мария"_s, u"uid-1"_s);
    if (!app.launch() ||
        !waitUntil([&] { return app.topAs<MainViewController>() && !app.topAs<MainViewController>()->aView(); })) {
        std::fprintf(stderr, "guest_list: the app did not reach the barrier screen\n");
        return 1;
    }
    // From here on the guests come from the server on its own thread.
    Configuration::current().setApiHost(guests.hostAndPort());

    BusyClock clock;
    List start, end;
    std::vector<double> startWall, endWall, startBusy, endBusy, wallRatios, busyRatios;
    double wall = 0, busy = 0;
    for (int round = 0; round < 1 + kRounds; ++round) {
        if (!start.restart() || !end.restart()) {
            std::fprintf(stderr, "guest_list: a list did not show its first page\n");
            return 1;
        }
        const int lastPage = kGuests / kPage - 1;
        while (end.page() < lastPage - kSampled)
            if (!end.nextPage(clock, wall, busy)) {
                std::fprintf(stderr, "guest_list: the end list stopped at page %lld\n", qlonglong(end.page()));
                return 1;
            }
        std::vector<double> sw, ew, sb, eb;
        for (int i = 0; i < kSampled; ++i) {
            if (!start.nextPage(clock, wall, busy))
                return 1;
            sw.push_back(wall);
            sb.push_back(busy);
            if (!end.nextPage(clock, wall, busy))
                return 1;
            ew.push_back(wall);
            eb.push_back(busy);
        }
        if (end.page() != lastPage) {
            std::fprintf(stderr, "guest_list: the end list measured up to page %lld\n", qlonglong(end.page()));
            return 1;
        }
        if (round == 0)
            continue; // warm-up
        startWall.insert(startWall.end(), sw.begin(), sw.end());
        endWall.insert(endWall.end(), ew.begin(), ew.end());
        startBusy.insert(startBusy.end(), sb.begin(), sb.end());
        endBusy.insert(endBusy.end(), eb.begin(), eb.end());
        wallRatios.push_back(median(ew) / median(sw));
        busyRatios.push_back(median(eb) / median(sb));
    }

    std::printf("guests: %d, %d a page; %d rounds of %d pages at each end\n", kGuests, kPage, kRounds, kSampled);
    std::printf("start, pages 1-%d:   wall %.3f ms, UI thread %.3f ms a page (medians)\n", kSampled,
                median(startWall) / 1e6, median(startBusy) / 1e6);
    std::printf("end, pages %d-%d:   wall %.3f ms, UI thread %.3f ms a page (medians)\n", kGuests / kPage - kSampled,
                kGuests / kPage - 1, median(endWall) / 1e6, median(endBusy) / 1e6);
    std::printf("end / start, wall (median of rounds): %.2f\n", median(wallRatios));
    std::printf("end / start, UI thread (median of rounds): %.2f\n", median(busyRatios));
    return 0;
}
