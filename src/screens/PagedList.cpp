#include "screens/PagedList.h"

#include "kit/DispatchQueue.h"
#include "kit/ui/CollectionView.h"

#include <algorithm>

PagedList::PagedList(kit::CollectionView* view, qint64 pageSize, std::function<void()> loadNext, QObject* parent)
    : QObject(parent),
      m_view(view),
      m_pageSize(std::max<qint64>(1, pageSize)),
      m_loadNext(std::move(loadNext))
{
    connect(view, &kit::CollectionView::didScroll, this, &PagedList::scrolled);
}

void PagedList::restart()
{
    ++m_generation;
    m_page = 0;
    m_count = 0;
    m_acceptedPage = -1;
    m_exhausted = false;
    m_held = false;
    m_asking = false;
}

PagedList::Ticket PagedList::ask() const
{
    return Ticket{m_generation, m_page, m_page * m_pageSize};
}

void PagedList::accepted(const Ticket& ticket, qint64 count, qint64 received)
{
    if (!isCurrent(ticket))
        return;
    m_count = count;
    m_acceptedPage = ticket.page;
    if (received == 0)
        m_exhausted = true;
}

void PagedList::finished(const Ticket& ticket)
{
    if (!isCurrent(ticket))
        return;
    m_asking = false;
    const bool wasAccepted = m_acceptedPage == ticket.page;
    // A failed next page is asked again the next time its row comes into view.
    if (!wasAccepted && ticket.page > 0 && m_page == ticket.page) {
        m_page = ticket.page - 1;
        m_held = true;
    }
    if (!m_view)
        return;
    if (ticket.page > 0)
        m_view->appendItems(0);
    else
        m_view->reloadData();
}

bool PagedList::isLoadingRow(int row, qint64 items) const
{
    return !m_exhausted && items > 0 && row == items - 1 && m_page < m_count / m_pageSize;
}

void PagedList::willDisplay(int row, qint64 items)
{
    if (m_held || m_asking || !isLoadingRow(row, items))
        return;
    ++m_page;
    m_asking = true;
    // Not now: the list may be in the middle of placing its cells.
    QPointer<PagedList> self(this);
    const quint64 generation = m_generation;
    kit::DispatchQueue::main().async([self, generation] {
        if (self && self->m_generation == generation && self->m_loadNext)
            self->m_loadNext();
    });
}

void PagedList::scrolled()
{
    if (!m_held || !m_view)
        return;
    const int last = m_view->numberOfItems(0) - 1;
    for (const kit::IndexPath& ip : m_view->indexPathsForVisibleItems())
        if (ip.item == last)
            return;
    m_held = false;
}
