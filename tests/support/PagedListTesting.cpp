/*
 * Pages a list to its end by scrolling to its last row and waiting, while the callbacks tell how
 * many items and requests there are.
 */
#include "PagedListTesting.h"

#include "kit/ui/CollectionView.h"

#include <QTest>

bool PagedListWalk::lastRowIsLoading() const
{
    const kit::CollectionViewCell* cell = list->cellForItem(kit::IndexPath::forItem(int(items()) - 1));
    return cell && cell->reuseIdentifier() == loadingIdentifier;
}

QList<int> PagedListWalk::scrollToTheEnd() const
{
    QList<int> loadingRows;
    // Ten rounds at most, so a spinner that never goes away cannot keep the walk running.
    for (int round = 0; round < 10; ++round) {
        const int last = int(items()) - 1;
        if (last < 0)
            break;
        list->scrollToItem(kit::IndexPath::forItem(last), kit::CollectionView::ScrollPosition::bottom);
        if (!lastRowIsLoading())
            break;
        loadingRows.append(last);
        const qsizetype requests = asked();
        const qsizetype had = items();
        if (!QTest::qWaitFor([&] { return asked() > requests; }))
            break;
        // A page ends the wait by adding items or by taking the spinner away.
        if (!QTest::qWaitFor([&] { return items() > had || !lastRowIsLoading(); }))
            break;
    }
    return loadingRows;
}
