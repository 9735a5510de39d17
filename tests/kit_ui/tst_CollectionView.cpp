/*
 * Runs a collection view over an in-memory list and checks cell reuse, selection, scrolling, the
 * frames the layouts compute and how often they compute them. Rows plays both data source and
 * delegate: the view asks it for counts, sizes and cells, and it logs what was displayed and
 * selected. List ties it to a 390 x 600 view with a flow layout. A test changes the rows first and
 * then tells the view, since the view reads them back during that call or later. Expected frames
 * are in content coordinates and match cell geometry only while the view is not scrolled.
 */
#include "kit/ui/AlignedFlowLayout.h"
#include "kit/ui/Animations.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/FlowLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QScroller>
#include <QtTest>

using namespace Qt::StringLiterals;
using kit::CollectionView;
using kit::CollectionViewCell;
using kit::IndexPath;

namespace {

// A row with a label and a button; counts how often it is reused.
class RowCell : public CollectionViewCell {
public:
    // The button covers x 200 to 280 and y 5 to 35, which leaves the rest of the row free for taps
    // that select it.
    RowCell() : label(new QLabel(this)), button(new kit::Button(u"Открыть"_s, this))
    {
        ++made;
        button->setGeometry(200, 5, 80, 30);
    }
    ~RowCell() override { --alive; }
    // Clearing the label means a reused cell shows no text unless cellForItemAt sets it again, so
    // a row left unconfigured fails the text comparisons.
    void prepareForReuse() override
    {
        ++reused;
        label->clear();
    }

    QLabel* label;
    kit::Button* button;
    // Stays -1 until the data source first configures the cell.
    int item = -1;
    int reused = 0;
    // Static, so it keeps growing from test to test. Compare it with a value taken earlier in the
    // same test, not with a fixed number.
    static inline int made = 0;
    static inline int alive = 0;
};

// Adds nothing; being a type of its own, it lets a dynamic_cast tell which identifier a cell was
// made for.
class LoadingCell : public CollectionViewCell {};

// A chip: its size hint follows its text.
class Chip : public CollectionViewCell {
public:
    // The layout turns the label's size hint plus margins, 16 across and 8 down, into the cell's
    // size hint, which the aligned layout measures.
    Chip() : label(new QLabel(this))
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->addWidget(label);
    }
    QLabel* label;
};

// Data source and delegate over a list of texts.
class Rows : public kit::CollectionViewDataSource, public kit::CollectionViewDelegate {
public:
    // Changing this does not notify the view; a test has to follow up with reloadData, deleteItems
    // or appendItems.
    QStringList items;
    int sections = 1;
    QString loadingIdentifierFor; // the last row uses another identifier when set
    QList<IndexPath> displayed;
    QList<IndexPath> selected;
    // Left empty, it makes sizeForItemAt return nullopt, and the layout's own item size applies.
    std::function<std::optional<QSizeF>(const IndexPath&)> size;

    int numberOfSections(CollectionView*) override { return sections; }
    // The section is ignored, so with two sections each one shows the same items.
    int numberOfItemsInSection(CollectionView*, int) override { return static_cast<int>(items.size()); }
    CollectionViewCell* cellForItemAt(CollectionView* view, const IndexPath& ip) override
    {
        // The loading cell is returned as it is, with no text and no item number. Code that casts
        // visible cells to RowCell has to leave it out.
        if (!loadingIdentifierFor.isEmpty() && ip.item == items.size() - 1)
            return view->dequeueReusableCell(loadingIdentifierFor, ip);
        auto* cell = view->dequeueReusableCell<RowCell>(u"Row"_s, ip);
        cell->item = ip.item;
        cell->label->setText(items.at(ip.item));
        return cell;
    }
    std::optional<QSizeF> sizeForItemAt(CollectionView*, kit::CollectionViewLayout*, const IndexPath& ip) override
    {
        return size ? size(ip) : std::nullopt;
    }
    void willDisplayCell(CollectionView*, CollectionViewCell*, const IndexPath& ip) override { displayed.append(ip); }
    void didSelectItemAt(CollectionView*, const IndexPath& ip) override { selected.append(ip); }
};

// Gives "Строка 0" up to "Строка n-1". The text carries the index, so a cell showing the wrong
// item is caught by its label.
QStringList numbered(int n)
{
    QStringList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append(u"Строка %1"_s.arg(i));
    return list;
}

// A 390 x 600 list of rows of the given height.
struct List {
    // Declared before the view, so it is destroyed after it: the view keeps using rows as data
    // source and delegate while it lives.
    Rows rows;
    CollectionView view;
    // The layout installed at the start. After a test has set another one, ask
    // view.collectionViewLayout() instead.
    kit::FlowLayout* layout = new kit::FlowLayout;

    explicit List(int count, qreal rowHeight = 118)
    {
        rows.items = numbered(count);
        layout->setItemSize(QSizeF(390, rowHeight));
        layout->setMinimumLineSpacing(0);
        layout->setMinimumInteritemSpacing(0);
        // The layout, the cell classes and the size come before the data source, so everything
        // needed to make cells is in place when there are items to show.
        view.setCollectionViewLayout(layout);
        view.registerCell<RowCell>(u"Row"_s);
        view.registerCell<LoadingCell>(u"loading_cell"_s);
        view.resize(390, 600);
        view.setDelegate(&rows);
        view.setDataSource(&rows);
        view.show();
    }
};

// A flow layout that counts its per-item passes.
class CountingFlowLayout : public kit::FlowLayout {
public:
    // The counter belongs to the test and is shared by the layouts it installs one after another,
    // so a pass run by the old layout counts as well as one by the new.
    CountingFlowLayout(int* passes, const QSizeF& itemSize) : m_passes(passes)
    {
        setItemSize(itemSize);
        setMinimumLineSpacing(0);
        setMinimumInteritemSpacing(0);
    }
    void prepare() override
    {
        // Counts each call of prepare(), whether or not the frames come out any different.
        ++*m_passes;
        kit::FlowLayout::prepare();
    }

private:
    int* m_passes;
};

// A change to a shown list of 200 rows, given the list and the pass counter its layouts share.
using ListChange = std::function<void(List&, int*)>;

} // namespace

// Lets a change be a data column, so each row can carry its own piece of code.
Q_DECLARE_METATYPE(ListChange)

class TestCollectionView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit::Animations::setEnabled(false); }

    void liveCellsFollowTheViewportNotTheItemCount()
    {
        List list(10000);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        // 600 / 118 gives 5 whole rows, and 2 more can show in part at the edges, which makes 7.
        // The limit below is twice that, 14 cells, against 10000 items.
        const int perViewport = 600 / 118 + 2;
        QCOMPARE(list.view.contentSize(), QSizeF(390, 10000 * 118.0));
        int most = list.view.liveCellCount();
        // Scroll the whole list a viewport at a time, then jump back and forth.
        QScrollBar* bar = list.view.verticalScrollBar();
        for (int y = 0; y <= bar->maximum(); y += 600) {
            bar->setValue(y);
            most = qMax(most, list.view.liveCellCount());
        }
        bar->setValue(bar->maximum());
        // Long jumps leave no row in common between one position and the next, so the whole
        // viewport is filled anew each time.
        bar->setValue(0);
        bar->setValue(bar->maximum() / 2);
        most = qMax(most, list.view.liveCellCount());
        QVERIFY2(most <= 2 * perViewport, qPrintable(u"%1 live cells"_s.arg(most)));
        // The cells on screen show the items under the viewport.
        const int first = bar->value() / 118;
        const auto visible = list.view.indexPathsForVisibleItems();
        // The bar ends at 1179400 / 2 = 589700, and 589700 / 118 gives 4997 as the first item, cut
        // off at the top by 54 pixels.
        QCOMPARE(visible.first().item, first);
        for (const IndexPath& ip : visible) {
            auto* cell = static_cast<RowCell*>(list.view.cellForItem(ip));
            QCOMPARE(cell->label->text(), list.rows.items.at(ip.item));
            // Cells are placed in the viewport, so the scroll offset is taken off the content
            // position: item 4997 sits at 589646 - 589700 = -54.
            QCOMPARE(cell->geometry().top(), ip.item * 118 - bar->value());
        }
    }

    void cellsAreReusedPerIdentifier()
    {
        List list(50);
        list.rows.loadingIdentifierFor = u"loading_cell"_s;
        // The list was loaded with plain rows in its constructor; the other identifier shows only
        // after the view asks for its cells again.
        list.view.reloadData();
        QScrollBar* bar = list.view.verticalScrollBar();
        bar->setValue(bar->maximum());
        // IndexPath takes the item first, then the section.
        CollectionViewCell* last = list.view.cellForItem(IndexPath(49, 0));
        QVERIFY(dynamic_cast<LoadingCell*>(last));
        QCOMPARE(last->reuseIdentifier(), u"loading_cell"_s);
        for (CollectionViewCell* cell : list.view.visibleCells()) {
            if (cell == last)
                continue;
            QVERIFY(dynamic_cast<RowCell*>(cell));
            QCOMPARE(cell->reuseIdentifier(), u"Row"_s);
        }
        // Going back reuses row cells that scrolled out, after prepareForReuse.
        const int made = RowCell::made;
        bar->setValue(0);
        QCOMPARE(RowCell::made, made);
        int reusedCells = 0;
        // The cast holds because the loading cell is item 49, far below the viewport once the list
        // is back at the top.
        for (CollectionViewCell* cell : list.view.visibleCells())
            reusedCells += static_cast<RowCell*>(cell)->reused > 0 ? 1 : 0;
        QVERIFY(reusedCells > 0);
    }

    void willDisplayCellComesForEveryItemThatScrollsIn()
    {
        List list(30);
        // Each cell shown by the first load was announced once, so the log and the visible cells
        // are equally long.
        QCOMPARE(list.rows.displayed.size(), list.view.visibleCells().size());
        list.rows.displayed.clear();
        list.view.verticalScrollBar()->setValue(118 * 10);
        // Items 10 up to the bottom of the viewport came into view; nothing that stayed.
        QList<IndexPath> expected;
        // The view spans 1180 to 1780. Item 15 starts at 1770 and is still in, item 16 at 1888 is
        // not, so items 10 to 15 are expected.
        for (int i = 10; i * 118 < 118 * 10 + 600; ++i)
            expected.append(IndexPath(i, 0));
        // Sorted because the order in which cells are announced is not part of this check.
        std::sort(list.rows.displayed.begin(), list.rows.displayed.end());
        QCOMPARE(list.rows.displayed, expected);
        // After a reload every cell in view is shown again.
        list.rows.displayed.clear();
        list.view.reloadData();
        QCOMPARE(list.rows.displayed.size(), expected.size());
    }

    void reloadAndRemovalKeepTheViewConsistent()
    {
        List list(3);
        QCOMPARE(list.view.visibleCells().size(), 3);
        // The list has to be shortened before deleteItems, because the view takes the new count
        // from the data source.
        list.rows.items.removeAt(1);
        list.view.deleteItems({IndexPath(1, 0)});
        QCOMPARE(list.view.numberOfItems(0), 2);
        QCOMPARE(list.view.visibleCells().size(), 2);
        // With "Строка 1" removed, the third text moves up to item 1, and the cell there has to
        // show it.
        QCOMPARE(static_cast<RowCell*>(list.view.cellForItem(IndexPath(1, 0)))->label->text(), u"Строка 2"_s);
        list.rows.items.clear();
        list.view.reloadData();
        QCOMPARE(list.view.visibleCells().size(), 0);
        QCOMPARE(list.view.contentSize().height(), 0.0);
    }

    void tapSelectsTheItemAndButtonsInCellsStillWork()
    {
        List list(10);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        auto* cell = static_cast<RowCell*>(list.view.cellForItem(IndexPath(2, 0)));
        // x 50 is left of the button, so the click belongs to the row.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(list.rows.selected, QList<IndexPath>{IndexPath(2, 0)});
        int presses = 0;
        QObject::connect(cell->button, &QAbstractButton::clicked, [&presses] { ++presses; });
        QTest::mouseClick(cell->button, Qt::LeftButton);
        QCOMPARE(presses, 1);
        // Still only the earlier selection: a press on the button must not select the row as well.
        QCOMPARE(list.rows.selected.size(), 1);
        // 118 * 3 + 5 = 359 lies five pixels into item 3, as the list has not been scrolled.
        QCOMPARE(list.view.indexPathForItemAt(QPoint(10, 118 * 3 + 5)), std::optional<IndexPath>(IndexPath(3, 0)));
    }

    void dragWithTheMouseScrolls()
    {
        List list(100);
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        QWidget* viewport = list.view.viewport();
        QScroller* scroller = QScroller::scroller(viewport);
        // A finger moving up 300 pixels at a steady pace: the content follows it.
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 500));
        // Fifteen moves of 20 pixels, 16 ms apart. The pauses matter: QScroller works out the
        // speed from the time between moves, and that speed drives the glide after the release.
        for (int y = 480; y >= 200; y -= 20) {
            QTest::qWait(16);
            QTest::mouseMove(viewport, QPoint(100, y));
        }
        QCOMPARE(scroller->state(), QScroller::Dragging);
        // Asks for 250 of the 300 pixels, so the content may lag the finger a little.
        QTRY_VERIFY(list.view.contentOffset().y() >= 250);
        // Taken before the release, so whatever is scrolled beyond it comes from the glide.
        const qreal dragged = list.view.contentOffset().y();
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 200));
        // Let go while moving: it glides on, then stops.
        QTRY_COMPARE(scroller->state(), QScroller::Inactive);
        QVERIFY(list.view.contentOffset().y() > dragged);
        // A drag begins with a press on a row just as a tap does, but must not select it.
        QVERIFY(list.rows.selected.isEmpty());
        QCOMPARE(list.view.indexPathsForVisibleItems().first().item, int(list.view.contentOffset().y()) / 118);
    }

    void flowLayoutGeometry_data()
    {
        QTest::addColumn<QSizeF>("itemSize");
        // QMarginsF takes left, top, right, bottom, in that order.
        QTest::addColumn<QMarginsF>("insets");
        QTest::addColumn<qreal>("lineSpacing");
        // A minimum only: a full line spreads its spare room. In the wrap row below, two items of
        // 120 in 360 leave 120 between them, so the second starts at 15 + 120 + 120 = 255, and the
        // lone third is centred at 15 + 240 / 2 = 135.
        QTest::addColumn<qreal>("interitemSpacing");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QRectF>>("frames");
        QTest::addColumn<qreal>("contentHeight");

        // The barrier grid on a 390 wide screen: two cards a line, the spare 10 between them.
        QTest::newRow("grid of two") << QSizeF(180, 300) << QMarginsF(10, 10, 10, 0) << 0.0 << 0.0 << 4
                                     << QList<QRectF>{{10, 10, 180, 300},
                                                      {200, 10, 180, 300},
                                                      {10, 310, 180, 300},
                                                      {200, 310, 180, 300}}
                                     << 610.0;
        // A lone card on the last line sits in the middle, as the platform puts it.
        QTest::newRow("odd card centred")
            << QSizeF(180, 300) << QMarginsF(10, 10, 10, 0) << 0.0 << 0.0 << 3
            << QList<QRectF>{{10, 10, 180, 300}, {200, 10, 180, 300}, {105, 310, 180, 300}} << 610.0;
        // Insets leave 390 - 20 = 370, room for exactly one item. The second starts at 10 + 280 +
        // 5 = 295 and ends at 575; line spacing is not added after the last line.
        QTest::newRow("single column with spacings") << QSizeF(370, 280) << QMarginsF(10, 10, 10, 0) << 5.0 << 0.0 << 2
                                                     << QList<QRectF>{{10, 10, 370, 280}, {10, 295, 370, 280}} << 575.0;
        QTest::newRow("full-width rows, no insets")
            << QSizeF(390, 118) << QMarginsF() << 0.0 << 0.0 << 3
            << QList<QRectF>{{0, 0, 390, 118}, {0, 118, 390, 118}, {0, 236, 390, 118}} << 354.0;
        // Three of 120 do not fit with a spacing of 20 in 390 - 30: two a line.
        QTest::newRow("inter-item spacing decides the wrap")
            << QSizeF(120, 50) << QMarginsF(15, 0, 15, 0) << 8.0 << 20.0 << 3
            << QList<QRectF>{{15, 0, 120, 50}, {255, 0, 120, 50}, {135, 58, 120, 50}} << 108.0;
        // One row of 47 plus the inset of 12 gives 59.
        QTest::newRow("bottom inset adds to the content")
            << QSizeF(390, 47) << QMarginsF(0, 0, 0, 12) << 0.0 << 0.0 << 1 << QList<QRectF>{{0, 0, 390, 47}} << 59.0;
    }

    void flowLayoutGeometry()
    {
        QFETCH(QSizeF, itemSize);
        QFETCH(QMarginsF, insets);
        QFETCH(qreal, lineSpacing);
        QFETCH(qreal, interitemSpacing);
        QFETCH(int, count);
        QFETCH(QList<QRectF>, frames);
        QFETCH(qreal, contentHeight);

        Rows rows;
        rows.items = numbered(count);
        CollectionView view;
        view.registerCell<RowCell>(u"Row"_s);
        auto* layout = new kit::FlowLayout;
        layout->setItemSize(itemSize);
        layout->setSectionInset(insets);
        layout->setMinimumLineSpacing(lineSpacing);
        layout->setMinimumInteritemSpacing(interitemSpacing);
        view.setCollectionViewLayout(layout);
        // Tall enough to hold the largest case, 610 high, so every item has a live cell whose
        // geometry can be compared.
        view.resize(390, 2000);
        view.setDataSource(&rows);
        view.show();
        QCOMPARE(view.contentSize(), QSizeF(390, contentHeight));
        for (int i = 0; i < count; ++i) {
            QCOMPARE(layout->frameForItem(IndexPath(i, 0)), std::optional<QRectF>(frames.at(i)));
            QCOMPARE(view.cellForItem(IndexPath(i, 0))->geometry(), frames.at(i).toRect());
        }
        // One past the last item has no frame, rather than an empty one.
        QCOMPARE(layout->frameForItem(IndexPath(count, 0)), std::nullopt);
    }

    void sectionsStackWithTheirInsets()
    {
        Rows rows;
        rows.items = numbered(2);
        rows.sections = 2;
        CollectionView view;
        view.registerCell<RowCell>(u"Row"_s);
        auto* layout = new kit::FlowLayout;
        layout->setItemSize(QSizeF(390, 40));
        layout->setSectionInset(QMarginsF(0, 5, 0, 5));
        layout->setMinimumLineSpacing(0);
        view.setCollectionViewLayout(layout);
        view.resize(390, 400);
        view.setDataSource(&rows);
        // A section takes 5 + 2 * 40 + 5 = 90, so the second begins at 90 and its first item at
        // 95; two sections make 180. The view is never shown here: frames are available without
        // it.
        QCOMPARE(layout->frameForItem(IndexPath(0, 1)), std::optional<QRectF>(QRectF(0, 95, 390, 40)));
        QCOMPARE(view.contentSize().height(), 180.0);
    }

    void delegateSizesWin()
    {
        List list(3, 50);
        // Item 1 is given 90 instead of the layout's 50, which puts item 2 at 50 + 90 = 140. The
        // function is set after the first load, so a reload is needed to apply it.
        list.rows.size = [](const IndexPath& ip) { return std::optional<QSizeF>(QSizeF(390, ip.item == 1 ? 90 : 50)); };
        list.view.reloadData();
        QCOMPARE(list.layout->frameForItem(IndexPath(2, 0)), std::optional<QRectF>(QRectF(0, 140, 390, 50)));
    }

    void alignedLayoutWrapsChipsLeftAndTop_data()
    {
        QTest::addColumn<QList<qreal>>("widths");
        QTest::addColumn<QList<qreal>>("heights");
        QTest::addColumn<QList<QPointF>>("origins");
        QTest::addColumn<qreal>("contentHeight");
        // Width 300, insets 10, spacing 5 between chips and between rows.
        QTest::newRow("one row") << QList<qreal>{80, 60} << QList<qreal>{30, 30} << QList<QPointF>{{10, 10}, {95, 10}}
                                 << 50.0;
        // The second chip starts at 10 + 150 + 5 = 165 and ends at 285. A third of 100 would pass
        // the right limit of 290, so it goes to 10 + 30 + 5 = 45, and the content ends at 45 + 30
        // + 10 = 85.
        QTest::newRow("wraps when the next does not fit") << QList<qreal>{150, 120, 100} << QList<qreal>{30, 30, 30}
                                                          << QList<QPointF>{{10, 10}, {165, 10}, {10, 45}} << 85.0;
        // The taller chip sets the row height, 10 + 40 + 10 = 60, and the shorter one keeps the
        // same top instead of being centred.
        QTest::newRow("top aligned in a row of mixed heights")
            << QList<qreal>{100, 100} << QList<qreal>{40, 20} << QList<QPointF>{{10, 10}, {115, 10}} << 60.0;
        QTest::newRow("a chip wider than the row is cut to the row")
            << QList<qreal>{500, 50} << QList<qreal>{30, 30} << QList<QPointF>{{10, 10}, {10, 45}} << 85.0;
    }

    void alignedLayoutWrapsChipsLeftAndTop()
    {
        QFETCH(QList<qreal>, widths);
        QFETCH(QList<qreal>, heights);
        QFETCH(QList<QPointF>, origins);
        QFETCH(qreal, contentHeight);

        Rows rows;
        rows.items = numbered(static_cast<int>(widths.size()));
        rows.size = [&](const IndexPath& ip) {
            // The cut to the row is made here: 300 less two insets of 10 is 280. The layout is
            // thus given a chip that exactly fills a row, and the next one has to wrap.
            return std::optional<QSizeF>(QSizeF(qMin<qreal>(widths.at(ip.item), 280), heights.at(ip.item)));
        };
        CollectionView view;
        view.registerCell<RowCell>(u"Row"_s);
        auto* layout = new kit::AlignedFlowLayout;
        layout->setSectionInset(QMarginsF(10, 10, 10, 10));
        layout->setMinimumInteritemSpacing(5);
        layout->setMinimumLineSpacing(5);
        view.setCollectionViewLayout(layout);
        view.resize(300, 400);
        view.setDelegate(&rows);
        view.setDataSource(&rows);
        for (int i = 0; i < widths.size(); ++i)
            QCOMPARE(layout->frameForItem(IndexPath(i, 0))->topLeft(), origins.at(i));
        QCOMPARE(view.contentSize().height(), contentHeight);
    }

    void alignedLayoutMeasuresChipsByTheirText()
    {
        // No delegate size: the chip cell's own size hint decides its width.
        struct Chips : kit::CollectionViewDataSource {
            // A middling, a long and a one-letter text, so the widths can be ranked without
            // relying on the metrics of a font.
            QStringList texts{u"Шлагбаум 1"_s, u"Очень длинное название шлагбаума"_s, u"В"_s};
            int numberOfItemsInSection(CollectionView*, int) override { return static_cast<int>(texts.size()); }
            CollectionViewCell* cellForItemAt(CollectionView* view, const IndexPath& ip) override
            {
                auto* chip = view->dequeueReusableCell<Chip>(u"FilterToolBarViewCell"_s, ip);
                chip->label->setText(texts.at(ip.item));
                return chip;
            }
        } chips;
        CollectionView view;
        view.registerCell<Chip>(u"FilterToolBarViewCell"_s);
        auto* layout = new kit::AlignedFlowLayout;
        layout->setMinimumInteritemSpacing(4);
        view.setCollectionViewLayout(layout);
        view.resize(390, 200);
        view.setDataSource(&chips);
        const QRectF a = *layout->frameForItem(IndexPath(0, 0));
        const QRectF b = *layout->frameForItem(IndexPath(1, 0));
        const QRectF c = *layout->frameForItem(IndexPath(2, 0));
        QVERIFY(b.width() > a.width());
        QVERIFY(c.width() < a.width());
        QCOMPARE(a.left(), 0.0);
        // Holds only while the first two chips share a row, which needs them to fit in 390
        // together.
        QCOMPARE(b.left(), a.right() + 4);
        // Three items, three cells: measuring must not leave extra live cells behind.
        QCOMPARE(view.liveCellCount(), 3);
    }

    // A reload, a new layout or both together lay the items out once, and the result is complete:
    // the new size, and every cell in view configured and shown again.
    void oneLayoutPassPerChange_data()
    {
        QTest::addColumn<ListChange>("change");
        // Calls of prepare() summed over the old and the new layout.
        QTest::addColumn<int>("passes");
        QTest::addColumn<qreal>("contentHeight");
        const QSizeF grid(195, 100); // two per line
        // The word in the texts changes along with the count, so a cell that was kept but not
        // configured again fails the label check.
        QTest::newRow("reload") << ListChange([](List& list, int*) {
            list.rows.items = numbered(300).replaceInStrings(u"Строка"_s, u"Ряд"_s);
            list.view.reloadData();
        }) << 1 << 300 * 118.0;
        // 200 items, two per line, make 100 lines of 100.
        QTest::newRow("new layout") << ListChange([grid](List& list, int* passes) {
            list.view.setCollectionViewLayout(new CountingFlowLayout(passes, grid));
        }) << 1 << 100 * 100.0;
        // The setter alone has to bring about the pass; the test asks for no reload.
        QTest::newRow("item size") << ListChange([](List& list, int*) {
            static_cast<kit::FlowLayout*>(list.view.collectionViewLayout())->setItemSize(QSizeF(390, 50));
        }) << 1 << 200 * 50.0;
        // Only the view gets narrower. The items stay 390 wide and one per line, so the height
        // remains 200 * 118.
        QTest::newRow("narrower") << ListChange([](List& list, int*) { list.view.resize(300, 600); }) << 1
                                  << 200 * 118.0;
        // Frames do not depend on the height: a keyboard that shortens the list costs no pass.
        QTest::newRow("shorter") << ListChange([](List& list, int*) { list.view.resize(390, 300); }) << 0
                                 << 200 * 118.0;
        // Done one after the other, these could cost a pass in the old layout and another in the
        // new, and the shared counter would show 2. The result is 300 / 2 = 150 lines of 100.
        QTest::newRow("reload and new layout in one batch") << ListChange([grid](List& list, int* passes) {
            list.rows.items = numbered(300).replaceInStrings(u"Строка"_s, u"Ряд"_s);
            list.view.performBatchUpdates([&] {
                list.view.reloadData();
                list.view.setCollectionViewLayout(new CountingFlowLayout(passes, grid), true);
            });
        }) << 1 << 150 * 100.0;
        // The end of the inner batch must not lay anything out; the work waits for the outermost
        // one, or the reload would be counted separately.
        QTest::newRow("nested batches") << ListChange([grid](List& list, int* passes) {
            list.rows.items = numbered(300).replaceInStrings(u"Строка"_s, u"Ряд"_s);
            list.view.performBatchUpdates([&] {
                list.view.performBatchUpdates([&] { list.view.reloadData(); });
                list.view.setCollectionViewLayout(new CountingFlowLayout(passes, grid), true);
            });
        }) << 1 << 150 * 100.0;
    }
    void oneLayoutPassPerChange()
    {
        QFETCH(ListChange, change);
        QFETCH(int, passes);
        QFETCH(qreal, contentHeight);
        // Declared before the list, so it outlives the layouts that hold a pointer to it.
        int counted = 0;
        List list(200);
        list.view.setCollectionViewLayout(new CountingFlowLayout(&counted, QSizeF(390, 118)));
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        // Carries out layout work still queued from the setup, so that it is not counted against
        // the change; only then is the counter cleared.
        QCoreApplication::sendPostedEvents();
        counted = 0;

        change(list, &counted);
        // A change may put its layout pass off to the event loop, so the queue is emptied before
        // counting.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(counted, passes);
        QCOMPARE(list.view.contentSize().height(), contentHeight);
        // The bar covers what does not fit: for the shortened list, 23600 - 300 = 23300.
        QCOMPARE(list.view.verticalScrollBar()->maximum(), qCeil(contentHeight) - list.view.height());
        // Counted a second time because reading the content size or the scroll range must not
        // cause another pass.
        QCOMPARE(counted, passes);
        const auto visible = list.view.indexPathsForVisibleItems();
        QVERIFY(!visible.isEmpty());
        for (const IndexPath& ip : visible) {
            auto* cell = static_cast<RowCell*>(list.view.cellForItem(ip));
            QCOMPARE(cell->label->text(), list.rows.items.at(ip.item));
            // Cell and frame can be compared directly because the list has stayed at offset 0.
            QCOMPARE(QRectF(cell->geometry()), *list.view.collectionViewLayout()->frameForItem(ip));
        }
    }

    // A next page appended to a list places only the new items and the last line before them, and
    // the frames are those a whole layout pass would give; fewer items take the whole pass.
    void appendedItemsArePlacedAsAWholePassWould_data()
    {
        QTest::addColumn<QSizeF>("itemSize");
        QTest::addColumn<qreal>("lineSpacing");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("measured"); // items sized again; -1: every item (a whole pass)

        // Twenty new rows plus the one row of the last line before them: 21.
        QTest::newRow("a page of rows") << QSizeF(390, 118) << 0.0 << 20 << 40 << 21;
        QTest::newRow("rows after many") << QSizeF(390, 118) << 0.0 << 1000 << 1020 << 21;
        // Two cards fit in 390 - 20 = 370, so the third is alone on its line. It is sized again
        // with the 3 new ones, 4 in all, because it moves from the centre to the left.
        QTest::newRow("an odd card joins the last line") << QSizeF(180, 300) << 10.0 << 3 << 6 << 4;
        // The last line holds two cards; both are sized again even though it is full, which with 3
        // new ones gives 5.
        QTest::newRow("grid, full last line") << QSizeF(180, 300) << 10.0 << 4 << 7 << 5;
        QTest::newRow("into an empty list") << QSizeF(390, 118) << 0.0 << 0 << 20 << 20;
        // Even with nothing added, the last line of one row is sized again.
        QTest::newRow("nothing new") << QSizeF(390, 118) << 0.0 << 20 << 20 << 1;
        QTest::newRow("fewer items: a whole pass") << QSizeF(390, 118) << 0.0 << 40 << 20 << -1;
    }
    void appendedItemsArePlacedAsAWholePassWould()
    {
        QFETCH(QSizeF, itemSize);
        QFETCH(qreal, lineSpacing);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, measured);

        // Both lists are set up through this one function, so any difference between them comes
        // from appending as against laying out whole.
        const auto make = [&](List& list, int* sized) {
            list.layout->setItemSize(itemSize);
            list.layout->setMinimumLineSpacing(lineSpacing);
            list.layout->setSectionInset(QMarginsF(10, 10, 10, 10));
            list.rows.size = [itemSize, sized](const IndexPath&) {
                // Each size request counts, so the total tells how many items were measured.
                ++*sized;
                return std::optional<QSizeF>(itemSize);
            };
        };
        int sized = 0;
        List list(before);
        make(list, &sized);
        list.rows.loadingIdentifierFor = u"loading_cell"_s;
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        // Finishes the layout that the new settings call for, so the count below covers the append
        // alone.
        list.view.layoutIfNeeded();
        sized = 0;
        list.rows.items = numbered(after);
        // The old last row turns from a loading cell into a normal one. It is not a new item, yet
        // the view has to fetch its cell again.
        list.rows.loadingIdentifierFor.clear();
        list.view.appendItems(0);
        // -1 stands for a whole pass, in which each of the items now in the list is sized once.
        QCOMPARE(sized, measured < 0 ? after : measured);

        int wholeSized = 0;
        // The yardstick: a list that had all its items from the start.
        List whole(after);
        make(whole, &wholeSized);
        QVERIFY(QTest::qWaitForWindowExposed(&whole.view));
        whole.view.layoutIfNeeded();
        QCOMPARE(list.view.contentSize(), whole.view.contentSize());
        QCOMPARE(list.view.verticalScrollBar()->maximum(), whole.view.verticalScrollBar()->maximum());
        // Runs one past the end on purpose, so that both layouts must also agree that no frame
        // exists there.
        for (int i = 0; i <= after; ++i)
            QCOMPARE(list.layout->frameForItem(IndexPath(i, 0)), whole.layout->frameForItem(IndexPath(i, 0)));
        // The row that was the loading row is a row again, shown where its frame is.
        if (before > 0 && before <= after) {
            // May be null, since an item outside the viewport need not have a cell. In the grid
            // rows the item is at y 320 and gets checked; row 19 of the plain list is far below
            // 600 and is not.
            auto* cell = dynamic_cast<RowCell*>(list.view.cellForItem(IndexPath(before - 1, 0)));
            if (list.layout->frameForItem(IndexPath(before - 1, 0))->intersects(QRectF(0, 0, 390, 600))) {
                QVERIFY(cell);
                QCOMPARE(cell->label->text(), list.rows.items.at(before - 1));
            }
        }
    }

    void scrollToItemAndContentOffset()
    {
        List list(100);
        list.view.scrollToItem(IndexPath(50, 0), CollectionView::ScrollPosition::top);
        QCOMPARE(list.view.contentOffset().y(), 50 * 118.0);
        // Item 99 starts at 11682, but the content ends at 11800, so the offset stops at 11800 -
        // 600 = 11200 with the item still in view.
        list.view.scrollToItem(IndexPath(99, 0), CollectionView::ScrollPosition::top);
        QCOMPARE(list.view.contentOffset().y(), 100 * 118.0 - 600);
        QVERIFY(list.view.cellForItem(IndexPath(99, 0)));
        // A negative offset is held at 0.
        list.view.setContentOffset(QPointF(0, -40));
        QCOMPARE(list.view.contentOffset().y(), 0.0);
    }
};

QTEST_MAIN(TestCollectionView)
#include "tst_CollectionView.moc"
