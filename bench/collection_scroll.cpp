// Scrolling a long list of visit rows against building one screenful of it from scratch.
//
// The list is a kit::CollectionView with a flow layout of journal rows (a picture and five
// labels, 390 x 118) in a 390 x 760 viewport, the list's share of a 390 x 844 window under
// the navigation and chip bars. Measured side by side, in alternating rounds, both sides holding
// the same items:
//   scroll: an already shown list moves down by one viewport height and repaints;
//   fresh:  a new viewport of the same list is filled from scratch: a new list, given its data
//           while it is zero pixels high, gets its height, makes and configures its cells and
//           paints. The layout's per-item pass (the frames of every item) runs before the clock
//           starts, so the fresh side times what a viewport costs, not what the item count costs;
//           the program checks that no such pass ran while timed.
// Prints both medians, the per-item pass kept off the clock, the live cells (in view plus waiting
// for reuse) for 100 and for 10,000 items, and as its last line the median of the paired
// scroll/fresh ratios for 10,000 items.
// For reference it also times the same viewport height scrolled in 10 frames, each repainted,
// as a kinetic scroll does. `--snapshot FILE.png` saves the window after the last scroll.
#include "kit/ui/Animations.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/ImageView.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 390;
constexpr int kRowHeight = 118;
constexpr int kViewportHeight = 760;
constexpr int kRounds = 201;
constexpr int kWarmUp = 15;
constexpr int kFrames = 10;

int g_paints = 0; // paint events of row cells, to check that every timed step repainted

// A visit row as the journal shows it: the photograph or the logo on the left, then the date,
// the barrier's name, the direction, the car number and the source, a hairline at the bottom.
class JournalRowCell : public kit::CollectionViewCell {
public:
    JournalRowCell()
        : icon(new kit::ImageView(this)),
          txtDate(new QLabel(this)),
          txtDeviceName(new QLabel(this)),
          txtDirection(new QLabel(this)),
          txtCarNumber(new QLabel(this)),
          txtSource(new QLabel(this)),
          line(new QWidget(this))
    {
        setBackgroundColor(kit::Colors::white());
        icon->setFixedSize(90, 90);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(14);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        for (QLabel* label : {txtDate, txtDeviceName, txtDirection, txtCarNumber, txtSource})
            texts->addWidget(label);
        QFont bold = txtDeviceName->font();
        bold.setBold(true);
        txtDeviceName->setFont(bold);
        row->addLayout(texts, 1);
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, kit::Colors::lightGray());
        line->setPalette(pal);
    }

    kit::ImageView* icon;
    QLabel* txtDate;
    QLabel* txtDeviceName;
    QLabel* txtDirection;
    QLabel* txtCarNumber;
    QLabel* txtSource;
    QWidget* line;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        kit::CollectionViewCell::resizeEvent(event);
        line->setGeometry(0, height() - 1, width(), 1);
    }
    void paintEvent(QPaintEvent* event) override
    {
        ++g_paints;
        kit::CollectionViewCell::paintEvent(event);
    }
};

struct VisitRow {
    qint64 date;
    QString deviceName;
    QString carNumber;
    bool directionOut;
    bool fromApp;
};

// The journal's data source: configures a dequeued row cell the way the visits screen does.
class Journal : public kit::CollectionViewDataSource {
public:
    explicit Journal(int count)
    {
        const QString devices[] = {u"Шлагбаум въезд Северный"_s, u"Ворота паркинга"_s, u"Шлагбаум выезд"_s, u"КПП-2"_s};
        rows.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            rows.push_back(VisitRow{1766224800 - qint64(i) * 1337, devices[i % 4],
                                    i % 7 ? u"А%1ВС77"_s.arg(100 + i % 900) : QString(), i % 2 == 0, i % 3 != 0});
    }

    int numberOfItemsInSection(kit::CollectionView*, int) override { return static_cast<int>(rows.size()); }
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* view, const kit::IndexPath& indexPath) override
    {
        auto* cell = view->dequeueReusableCell<JournalRowCell>(u"VisitViewCell"_s, indexPath);
        const VisitRow& row = rows[static_cast<size_t>(indexPath.item)];
        cell->icon->setImageNamed(u"ic_logo"_s);
        cell->icon->setContentMode(kit::ImageView::ContentMode::center);
        cell->txtDate->setText(
            QDateTime::fromSecsSinceEpoch(row.date, QTimeZone::systemTimeZone()).toString(u"dd.MM.yyyy HH:mm:ss"_s));
        cell->txtDeviceName->setText(row.deviceName);
        cell->txtDirection->setText(row.directionOut ? u"Выезд"_s : u"Въезд"_s);
        cell->txtCarNumber->setText(row.carNumber.isEmpty() ? u"Номер не указан"_s : row.carNumber);
        cell->txtSource->setText(row.fromApp ? u"Приложение"_s : u"Шлагбаум"_s);
        return cell;
    }

    std::vector<VisitRow> rows;
};

int g_layoutPasses = 0; // per-item passes of every list's layout

class CountingFlowLayout : public kit::FlowLayout {
public:
    void prepare() override
    {
        ++g_layoutPasses;
        kit::FlowLayout::prepare();
    }
};

kit::CollectionView* makeList(QWidget* window, Journal* journal, int height = kViewportHeight)
{
    auto* layout = new CountingFlowLayout;
    layout->setItemSize(QSizeF(kWidth, kRowHeight));
    layout->setSectionInset(QMarginsF());
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    auto* view = new kit::CollectionView(layout, window);
    view->registerCell<JournalRowCell>(u"VisitViewCell"_s);
    view->setGeometry(0, 844 - kViewportHeight, kWidth, height);
    view->show();
    view->setDataSource(journal);
    return view;
}

// What the event loop does after a change: posted layout requests, then the repaint.
void settleAndRepaint(kit::CollectionView* view)
{
    QCoreApplication::sendPostedEvents();
    view->repaint();
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct Result {
    double frameMs = 0;
    double scrollMs = 0;
    double freshMs = 0;
    double passMs = 0; // the fresh list made and given its data (the per-item pass), off the clock
    int passesWhileTimed = 0;
    bool sameItems = true;
    double ratio = 0;
    int liveAfterFresh = 0;
    int liveMin = 1 << 30;
    int liveMax = 0;
    bool repainted = true;
};

Result measure(QWidget* window, int items, const QString& snapshot)
{
    Journal journal(items);
    kit::CollectionView* list = makeList(window, &journal);
    settleAndRepaint(list);
    const int page = list->viewport()->height();
    const int maxOffset = list->verticalScrollBar()->maximum();

    Result result;
    std::vector<double> scrolls, freshes, ratios, frames, passes;
    QElapsedTimer timer;
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
        // Scroll: one viewport height down from where the list is; back to the top (untimed)
        // when the next page would run past the end.
        int offset = qRound(list->contentOffset().y());
        if (offset + page > maxOffset) {
            list->setContentOffset(QPointF(0, 0));
            settleAndRepaint(list);
            offset = 0;
        }
        int paintsBefore = g_paints;
        timer.start();
        list->setContentOffset(QPointF(0, offset + page));
        settleAndRepaint(list);
        const double scroll = double(timer.nsecsElapsed());
        const int cellsInView = static_cast<int>(list->visibleCells().size());
        result.repainted = result.repainted && g_paints - paintsBefore >= cellsInView && cellsInView > 0;
        result.liveMin = std::min(result.liveMin, list->liveCellCount());
        result.liveMax = std::max(result.liveMax, list->liveCellCount());

        // Fresh: a new list of the same items; its per-item pass runs off the clock, while it has
        // no height, then the timed part fills and paints one viewport.
        timer.start();
        kit::CollectionView* fresh = makeList(window, &journal, 0);
        QCoreApplication::sendPostedEvents();
        const double pass = double(timer.nsecsElapsed());
        result.sameItems = result.sameItems && fresh->numberOfItems(0) == list->numberOfItems(0) &&
                           fresh->contentSize() == list->contentSize() && fresh->visibleCells().isEmpty();
        paintsBefore = g_paints;
        const int passesBefore = g_layoutPasses;
        timer.start();
        fresh->setGeometry(list->geometry());
        settleAndRepaint(fresh);
        const double made = double(timer.nsecsElapsed());
        result.passesWhileTimed += g_layoutPasses - passesBefore;
        const int freshInView = static_cast<int>(fresh->visibleCells().size());
        result.repainted = result.repainted && g_paints - paintsBefore >= freshInView && freshInView > 0;
        result.liveAfterFresh = fresh->liveCellCount();
        delete fresh;
        QCoreApplication::sendPostedEvents();

        // For reference: the next viewport height in frames, as a kinetic scroll moves.
        offset = qRound(list->contentOffset().y());
        if (offset + page > maxOffset) {
            list->setContentOffset(QPointF(0, 0));
            settleAndRepaint(list);
            offset = 0;
        }
        timer.start();
        for (int f = 1; f <= kFrames; ++f) {
            list->setContentOffset(QPointF(0, offset + page * f / kFrames));
            settleAndRepaint(list);
        }
        const double frame = double(timer.nsecsElapsed()) / kFrames;

        if (round >= kWarmUp) {
            frames.push_back(frame);
            scrolls.push_back(scroll);
            freshes.push_back(made);
            passes.push_back(pass);
            ratios.push_back(scroll / made);
        }
    }
    if (!snapshot.isEmpty())
        window->grab().save(snapshot);
    delete list;
    QCoreApplication::sendPostedEvents();
    result.frameMs = median(frames) / 1e6;
    result.scrollMs = median(scrolls) / 1e6;
    result.freshMs = median(freshes) / 1e6;
    result.passMs = median(passes) / 1e6;
    result.ratio = median(ratios);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kit::Animations::setEnabled(false);

    const QStringList args = QCoreApplication::arguments();
    const qsizetype snapshotAt = args.indexOf(u"--snapshot"_s);
    const QString snapshot = snapshotAt > 0 && snapshotAt + 1 < args.size() ? args.at(snapshotAt + 1) : QString();

    QWidget window;
    window.resize(kWidth, 844);
    window.show();
    QCoreApplication::processEvents();

    const double rowsPerViewport = double(kViewportHeight) / kRowHeight;
    const int liveLimit = int(2 * rowsPerViewport);
    std::printf("list %d x %d, rows %d x %d (%.2f rows per viewport), %d alternating rounds after %d warm-up rounds\n",
                kWidth, kViewportHeight, kWidth, kRowHeight, rowsPerViewport, kRounds, kWarmUp);

    Result last;
    bool ok = true;
    for (const int items : {100, 10000}) {
        const Result r = measure(&window, items, items == 10000 ? snapshot : QString());
        std::printf("items %5d: both sides hold %d items; the fresh list and its layout's per-item pass (%.3f ms, "
                    "median) are made before its clock starts (%d passes while timed)\n",
                    items, items, r.passMs, r.passesWhileTimed);
        std::printf(
            "items %5d: scroll one viewport + repaint %.3f ms, fresh viewport: cells made, configured, laid out "
            "and painted %.3f ms (medians)\n",
            items, r.scrollMs, r.freshMs);
        std::printf("items %5d: for reference, one viewport in %d repainted frames: %.3f ms per frame\n", items,
                    kFrames, r.frameMs);
        std::printf("items %5d: live cells while scrolling %d..%d, after a fresh layout %d\n", items, r.liveMin,
                    r.liveMax, r.liveAfterFresh);
        std::printf("items %5d: ratio scroll/fresh %.3f\n", items, r.ratio);
        if (!r.sameItems || r.passesWhileTimed != 0) {
            std::fprintf(stderr, "collection_scroll: the two sides did not hold the same items, or the fresh side's "
                                 "timed part ran the layout's per-item pass\n");
            ok = false;
        }
        if (!r.repainted) {
            std::fprintf(stderr, "collection_scroll: a timed step did not repaint the rows in view\n");
            ok = false;
        }
        last = r;
    }
    std::printf("live cells limit (2 viewports' worth): %d; goal ratio <= 1.5\n", liveLimit);
    std::printf("ratio scroll/fresh: %.3f\n", last.ratio);
    return ok ? 0 : 1;
}
