// The guest list (GuestsViewController, as the app shows it) scrolled to the end of 2,000 guests
// served by a local HTTPS server, page by page (twenty a page): the time of a page near the start
// against the time of a page near the end, measured side by side in the same rounds.
//
// The app is launched as main() does it (signed in, the barrier screen), then each round pushes a
// fresh guest list, waits for its first page and scrolls to the last row again and again: the
// spinner row asks for the next page, which arrives, is appended and shown. A page's time runs from
// the scroll to the repainted list holding the page's guests. Two figures per page:
//   wall:      the whole wait, including the exchange (the server answers on a thread of its own);
//   UI thread: the time the main thread was busy meanwhile (between the event loop waking and
//              going to sleep again): answer handling, the list's reload and layout, painting.
// Per round the median of the first ten scrolled pages (1-10) and of the last ten pages with guests
// are taken; the medians over the rounds and the median of the per-round ratios last/first are
// printed. Goal: both ratios at most 1.3 (nothing grows with the pages already loaded).
#include "ScreenHarness.h"

#include "barriers/MainViewController.h"
#include "exchange/Configuration.h"
#include "exchange/Constants.h"
#include "guests/GuestViewCell.h"
#include "guests/GuestsViewController.h"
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

double median(const std::vector<double>& v, size_t from, size_t to)
{
    return median(std::vector<double>(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to)));
}

struct PageTimes {
    std::vector<double> wall; // nanoseconds, page 1 first
    std::vector<double> busy;
};

// One round: a fresh list, its first page, then every further page by scrolling to the end.
bool scrollRound(ScreenHarness& app, BusyClock& clock, PageTimes& times)
{
    kit::NavigationController* nav = app.navigation();
    auto* list = qobject_cast<GuestsViewController*>(
        kit::Storyboard::main().instantiateViewController(u"GuestsViewController"_s));
    if (!list)
        return false;
    nav->pushViewController(list, false);
    if (!waitUntil(
            [&] { return app.top() == list && !list->findChild<kit::LoadingOverlay*>() && !list->guests().isEmpty(); }))
        return false;
    QElapsedTimer wall;
    while (lastRowIsLoading(list) || list->guests().size() < kGuests) {
        const qsizetype had = list->guests().size();
        const qint64 asked = list->page();
        clock.restart();
        wall.start();
        list->collectionView()->scrollToItem(kit::IndexPath::forItem(int(had) - 1),
                                             kit::CollectionView::ScrollPosition::bottom);
        if (!waitUntil(
                [&] { return list->guests().size() > had || (list->page() > asked && !lastRowIsLoading(list)); }))
            return false;
        list->collectionView()->repaint();
        const double w = double(wall.nsecsElapsed());
        const double b = double(clock.busy());
        if (list->guests().size() == had)
            break; // the empty page after the last one
        times.wall.push_back(w);
        times.busy.push_back(b);
    }
    nav->popViewController(false);
    waitUntil([&] { return app.top() != list; });
    return list->guests().size() == kGuests;
}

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
    std::vector<double> firstWall, lastWall, firstBusy, lastBusy, wallRatios, busyRatios;
    size_t pages = 0;
    for (int round = 0; round < 1 + kRounds; ++round) {
        PageTimes times;
        if (!scrollRound(app, clock, times)) {
            std::fprintf(stderr, "guest_list: round %d did not reach the end of the list\n", round);
            return 1;
        }
        const size_t n = times.wall.size();
        if (n < 2 * kSampled) {
            std::fprintf(stderr, "guest_list: only %zu pages\n", n);
            return 1;
        }
        if (round == 0)
            continue; // warm-up
        pages = n;
        const double fw = median(times.wall, 0, kSampled), lw = median(times.wall, n - kSampled, n);
        const double fb = median(times.busy, 0, kSampled), lb = median(times.busy, n - kSampled, n);
        firstWall.push_back(fw);
        lastWall.push_back(lw);
        firstBusy.push_back(fb);
        lastBusy.push_back(lb);
        wallRatios.push_back(lw / fw);
        busyRatios.push_back(lb / fb);
    }

    std::printf("guests: %d, %d a page, %zu pages scrolled in each of %d rounds\n", kGuests, kPage, pages, kRounds);
    std::printf("first pages (1-%d):     wall %.3f ms, UI thread %.3f ms a page (medians)\n", kSampled,
                median(firstWall) / 1e6, median(firstBusy) / 1e6);
    std::printf("last pages (%zu-%zu): wall %.3f ms, UI thread %.3f ms a page (medians)\n", pages - kSampled + 1, pages,
                median(lastWall) / 1e6, median(lastBusy) / 1e6);
    std::printf("last / first, UI thread (median of rounds): %.2f\n", median(busyRatios));
    std::printf("last / first, wall (median of rounds): %.2f\n", median(wallRatios));
    return 0;
}
