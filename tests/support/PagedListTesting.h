#pragma once

// The journal and the guest list as a user pages through them: scrolled to their last row again and
// again until no page is due.

#include <QList>
#include <QString>

#include <functional>

namespace kit {
class CollectionView;
}

struct PagedListWalk {
    kit::CollectionView* list;
    // How many items the screen holds, and how many page requests the test server has seen.
    std::function<qsizetype()> items;
    std::function<qsizetype()> asked;
    QString loadingIdentifier; // the reuse identifier of the spinner row

    // Whether the last row held is the spinner row (when it is in view).
    bool lastRowIsLoading() const;
    // Scrolls to the last row until it is no spinner row; the rows that showed the spinner, in turn.
    QList<int> scrollToTheEnd() const;
};
