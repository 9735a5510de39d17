#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace kit {
class CollectionView;
}

// The paging of a list that loads a page at a time as it is scrolled (the journal, the guest list).
// The screen holds the items and asks the service; this holds the cursor and decides when to ask:
//   - a load from the first page starts a new generation; answers of an earlier one are dropped;
//   - the last item is shown as the loading row while pages remain (the page is below the count
//     divided by the page size), and asks the next page when it comes into view, once: not again
//     while that page is on its way, and never after a page came back empty;
//   - a page that failed is asked again once its loading row has left the view and come back;
//   - a next page is appended to the view without placing the earlier items again.
class PagedList : public QObject {
    Q_OBJECT
public:
    // One asked page: what the exchange carries to its answer.
    struct Ticket {
        quint64 generation = 0;
        qint64 page = 0;
        qint64 offset = 0;
    };

    // `loadNext` asks the next page (the screen's load without the overlay).
    PagedList(kit::CollectionView* view, qint64 pageSize, std::function<void()> loadNext, QObject* parent = nullptr);

    qint64 pageSize() const { return m_pageSize; }
    qint64 page() const { return m_page; }
    qint64 count() const { return m_count; }

    // A load from the first page: a new generation; the screen empties its items.
    void restart();
    // The page to ask now.
    Ticket ask() const;
    bool isCurrent(const Ticket& ticket) const { return ticket.generation == m_generation; }
    // The page's answer was accepted: the service's count and how many items the page brought.
    void accepted(const Ticket& ticket, qint64 count, qint64 received);
    // Every outcome of a current page, after accepted(): steps back after a failure and shows the
    // items (appended, or reloaded for a first page).
    void finished(const Ticket& ticket);

    // Whether the row (of the `items` the screen holds) is the loading row: the last one, while
    // pages remain.
    bool isLoadingRow(int row, qint64 items) const;
    // The list's willDisplayCell: the loading row coming into view asks the next page.
    void willDisplay(int row, qint64 items);

private:
    void scrolled();

    QPointer<kit::CollectionView> m_view;
    qint64 m_pageSize;
    std::function<void()> m_loadNext;
    quint64 m_generation = 0;
    qint64 m_page = 0;
    qint64 m_count = 0;
    // The page of the last accepted answer of this generation (-1: none yet).
    qint64 m_acceptedPage = -1;
    // A page came back with nothing in it: the service has no more, whatever its count says.
    bool m_exhausted = false;
    // After a page failed: its loading row asks again only once it has left the view and come back.
    bool m_held = false;
    // A next page has been asked and has not been answered.
    bool m_asking = false;
};
