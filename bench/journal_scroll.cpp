// The journal's rows scrolling through 2,000 visits, each with a photograph served by a local HTTPS
// server, against laying out one fresh screenful of the same rows whose photographs are cached.
//
// The rows are the journal's own cells (VisitViewCell) in a kit::CollectionView with the journal's
// flow layout, 390 x 760. Side by side, in alternating rounds:
//   scroll: the shown list moves down by one viewport height and repaints (rows whose photographs
//           are not cached yet show the logo and ask for them in the background);
//   fresh:  a new list is made, shown at the top (photographs cached), given its data and painted.
// Before the rounds the whole list is scrolled through once with the photographs let in, so the
// cache is filled and trimmed to its bound. Prints both medians, the peak decoded-image bytes of
// the cache against its bound, the decodes counted on the UI thread (the goal is none), and as
// its last line the median of the paired scroll/fresh ratios (goal: at most 1.5).
#include "TestCrypto.h"
#include "TestHttpsServer.h"
#include "exchange/Configuration.h"
#include "journal/Visit.h"
#include "journal/ui/PhotoLoader.h"
#include "journal/ui/VisitViewCell.h"
#include "kit/ui/Animations.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/FlowLayout.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 390;
constexpr int kViewportHeight = 760;
constexpr int kVisits = 2000;
constexpr int kRounds = 101;
constexpr int kWarmUp = 10;

QByteArray photograph(int i)
{
    QImage image(480, 270, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 120, 90));
    QPainter p(&image);
    p.fillRect(60, 150, 360, 70, Qt::white);
    p.setPen(Qt::black);
    QFont font = p.font();
    font.setPixelSize(48);
    p.setFont(font);
    p.drawText(QRect(60, 150, 360, 70), Qt::AlignCenter, u"А %1 ВС"_s.arg(100 + i % 900));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

class Rows : public kit::CollectionViewDataSource {
public:
    int numberOfItemsInSection(kit::CollectionView*, int) override { return int(visits.size()); }
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* view, const kit::IndexPath& indexPath) override
    {
        auto* cell = view->dequeueReusableCell<VisitViewCell>(VisitViewCell::reuseIdentifier, indexPath);
        cell->addLine(true, QColor(170, 170, 170), 0.5);
        cell->configure(visits.at(indexPath.item), nullptr);
        return cell;
    }
    QList<std::shared_ptr<Visit>> visits;
};

kit::CollectionView* makeList(QWidget* window, Rows* rows)
{
    auto* layout = new kit::FlowLayout;
    layout->setItemSize(QSizeF(kWidth, 118));
    layout->setSectionInset(QMarginsF());
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    auto* view = new kit::CollectionView(layout, window);
    view->registerCell<VisitViewCell>(VisitViewCell::reuseIdentifier);
    view->setGeometry(0, 844 - kViewportHeight, kWidth, kViewportHeight);
    view->show();
    view->setDataSource(rows);
    return view;
}

void settleAndRepaint(kit::CollectionView* view)
{
    QCoreApplication::sendPostedEvents();
    view->repaint();
}

// Waits until every photograph asked for has been handed out.
void settle(PhotoLoader& loader)
{
    if (!QTest::qWaitFor([&] { return loader.pending() == 0; }, 20000))
        std::fprintf(stderr, "journal_scroll: %d photographs still on their way\n", loader.pending());
    QCoreApplication::processEvents();
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kit::Animations::setEnabled(false);

    const TestTls tls = TestTls::make();
    TestHttpsServer server(tls);
    if (!server.listen()) {
        std::fprintf(stderr, "journal_scroll: the local server cannot listen\n");
        return 1;
    }
    // A few hundred different pictures, each served under every visit's own path.
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 200; ++i)
        pictures.push_back(photograph(i));
    server.setHandler([&pictures](const TestHttpsServer::Request& r) {
        const int i = QString::fromUtf8(r.path.mid(8)).section(u'.', 0, 0).toInt();
        return TestHttpsServer::Response{200, pictures[size_t(i) % pictures.size()], {}, 0, false};
    });
    Configuration::current().setApiHost(server.hostAndPort());
    Configuration::current().setCaCertificatesPem(tls.ca.toPem());

    Rows rows;
    for (int i = 0; i < kVisits; ++i)
        rows.visits.append(std::make_shared<Visit>(QJsonObject{{u"device_id"_s, 1 + i % 4},
                                                               {u"date"_s, 1766224800 - qint64(i) * 600},
                                                               {u"device_name"_s, u"Паркинг, уровень −1"_s},
                                                               {u"car_number"_s, u"А%1ВС77"_s.arg(100 + i % 900)},
                                                               {u"direction_out"_s, i % 2 == 0},
                                                               {u"source"_s, i % 3 ? u"barrier"_s : u"app"_s},
                                                               {u"photo"_s, u"/photos/%1.jpg"_s.arg(i)},
                                                               {u"photoExist"_s, true}}));

    QWidget window;
    window.resize(kWidth, 844);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    PhotoLoader& loader = PhotoLoader::shared();
    loader.clear();

    kit::CollectionView* list = makeList(&window, &rows);
    settleAndRepaint(list);
    const int page = list->viewport()->height();
    const int maxOffset = list->verticalScrollBar()->maximum();

    // Once through the whole list, letting each screenful's photographs arrive.
    for (int offset = 0; offset <= maxOffset; offset += page) {
        list->setContentOffset(QPointF(0, offset));
        settleAndRepaint(list);
        settle(loader);
    }
    // The first screenful cached again for the fresh side.
    list->setContentOffset(QPointF(0, 0));
    settleAndRepaint(list);
    settle(loader);

    std::vector<double> scrolls, freshes, ratios;
    QElapsedTimer timer;
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
        int offset = qRound(list->contentOffset().y());
        if (offset + page > maxOffset) {
            list->setContentOffset(QPointF(0, 0));
            settleAndRepaint(list);
            offset = 0;
        }
        timer.start();
        list->setContentOffset(QPointF(0, offset + page));
        settleAndRepaint(list);
        const double scroll = double(timer.nsecsElapsed());
        // What arrived meanwhile is applied outside the timed parts.
        QCoreApplication::processEvents();

        timer.start();
        kit::CollectionView* fresh = makeList(&window, &rows);
        settleAndRepaint(fresh);
        const double made = double(timer.nsecsElapsed());
        delete fresh;
        QCoreApplication::processEvents();
        if (round >= kWarmUp) {
            scrolls.push_back(scroll);
            freshes.push_back(made);
            ratios.push_back(scroll / made);
        }
    }
    // Let the last fetches end before the counters are read.
    settle(loader);

    std::printf("visits: %d, photographs fetched: %d, decoded: %d\n", kVisits, loader.fetches(), loader.decodes());
    std::printf("scroll one viewport: median %.3f ms\n", median(scrolls) / 1e6);
    std::printf("fresh viewport, photographs cached: median %.3f ms\n", median(freshes) / 1e6);
    std::printf("peak decoded-image bytes %lld of the bound %lld (%.2f)\n", qlonglong(loader.peakCacheBytes()),
                qlonglong(loader.cacheLimit()), double(loader.peakCacheBytes()) / double(loader.cacheLimit()));
    std::printf("decodes on the UI thread: %d\n", loader.decodesOnMainThread());
    std::printf("scroll / fresh (median of paired rounds): %.2f\n", median(ratios));
    return 0;
}
