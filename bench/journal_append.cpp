// A next page of twenty visits appended to the journal's list when it holds 20 rows and when it
// holds 10,000, side by side in alternating rounds; also what a whole reload of the 10,000-row list
// costs, which is how a page was shown before the list could append.
//
// The rows are the journal's own cells (VisitViewCell, without photographs) in a kit::CollectionView
// with the journal's flow layout, 390 x 760, scrolled to the end as when the loading row comes into
// view. Each round appends twenty visits to both lists (timed: appendItems and the repaint), then
// takes them away again (not timed). Prints the medians and, as its last line, the median of the
// paired ratios 10,000 / 20 (goal: about 1, the time independent of the rows already there).
#include "journal/Visit.h"
#include "journal/ui/VisitViewCell.h"
#include "kit/ui/Animations.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/FlowLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 390;
constexpr int kViewportHeight = 760;
constexpr int kPage = 20;
constexpr int kLong = 10000;
constexpr int kRounds = 101;
constexpr int kWarmUp = 10;

std::shared_ptr<Visit> visit(int i)
{
    return std::make_shared<Visit>(QJsonObject{{u"device_id"_s, 1 + i % 4},
                                               {u"date"_s, 1766224800 - qint64(i) * 600},
                                               {u"device_name"_s, u"Паркинг, уровень −1"_s},
                                               {u"car_number"_s, u"А%1ВС77"_s.arg(100 + i % 900)},
                                               {u"direction_out"_s, i % 2 == 0},
                                               {u"source"_s, i % 3 ? u"barrier"_s : u"app"_s},
                                               {u"photoExist"_s, false}});
}

class Rows : public kit::CollectionViewDataSource {
public:
    int numberOfItemsInSection(kit::CollectionView*, int) override { return int(shown); }
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* view, const kit::IndexPath& indexPath) override
    {
        auto* cell = view->dequeueReusableCell<VisitViewCell>(VisitViewCell::reuseIdentifier, indexPath);
        cell->addLine(true, QColor(170, 170, 170), 0.5);
        cell->configure(visits.at(indexPath.item), nullptr);
        return cell;
    }
    QList<std::shared_ptr<Visit>> visits;
    qsizetype shown = 0;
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

void toTheEnd(kit::CollectionView* view)
{
    view->scrollToItem(kit::IndexPath::forItem(view->numberOfItems(0) - 1),
                       kit::CollectionView::ScrollPosition::bottom);
    QCoreApplication::sendPostedEvents();
    view->repaint();
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Shows `rows.shown + kPage` rows, by appending or by a whole reload; the nanoseconds it took.
double grow(kit::CollectionView* view, Rows& rows, bool append)
{
    QElapsedTimer timer;
    timer.start();
    rows.shown += kPage;
    if (append)
        view->appendItems(0);
    else
        view->reloadData();
    view->repaint();
    const double ns = double(timer.nsecsElapsed());
    rows.shown -= kPage;
    view->reloadData();
    toTheEnd(view);
    return ns;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kit::Animations::setEnabled(false);

    Rows shortRows, longRows;
    for (int i = 0; i < kLong + kPage; ++i)
        longRows.visits.append(visit(i));
    shortRows.visits = longRows.visits.mid(0, 2 * kPage);
    shortRows.shown = kPage;
    longRows.shown = kLong;

    QWidget window;
    window.resize(2 * kWidth, 844);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    kit::CollectionView* shortList = makeList(&window, &shortRows);
    kit::CollectionView* longList = makeList(&window, &longRows);
    longList->move(kWidth, longList->y());
    toTheEnd(shortList);
    toTheEnd(longList);

    std::vector<double> shorts, longs, reloads, ratios;
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
        const double s = grow(shortList, shortRows, true);
        const double l = grow(longList, longRows, true);
        const double r = grow(longList, longRows, false);
        if (round >= kWarmUp) {
            shorts.push_back(s);
            longs.push_back(l);
            reloads.push_back(r);
            ratios.push_back(l / s);
        }
    }
    std::printf("a page appended to %d rows: median %.3f ms\n", kPage, median(shorts) / 1e6);
    std::printf("a page appended to %d rows: median %.3f ms\n", kLong, median(longs) / 1e6);
    std::printf("a whole reload of %d rows: median %.3f ms\n", kLong + kPage, median(reloads) / 1e6);
    std::printf("appended to %d / appended to %d (median of paired rounds): %.2f\n", kLong, kPage, median(ratios));
    return 0;
}
