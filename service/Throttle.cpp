/*
 * Keeps one count and one last-event time per key, and derives the wait from the count whenever it
 * is asked. allowed() only reads them, so a caller must call record() for an event to count. The
 * public methods that touch the table lock m_mutex for their whole body, while prune() runs under
 * the lock record() already holds and must not take it again.
 */
#include "Throttle.h"

#include <algorithm>
#include <vector>

std::chrono::milliseconds Throttle::delayAfter(int events) const
{
    if (events < m_policy.freeEvents)
        return std::chrono::milliseconds(0);
    // With the default policy 3 events wait 2 s, 5 wait 8 s, and 12 or more stay at 15 min. The
    // cap of 30 keeps the shift within 64 bits.
    const int doublings = std::min(events - m_policy.freeEvents, 30);
    const auto delay = m_policy.firstDelay * (qint64(1) << doublings);
    return std::min<std::chrono::milliseconds>(delay, m_policy.maxDelay);
}

bool Throttle::allowed(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return true;
    return Clock::now() >= it->last + delayAfter(it->events);
}

void Throttle::record(const QString& key)
{
    const std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    if (m_entries.size() >= maxKeys)
        prune(now);
    Entry& e = m_entries[key];
    if (e.events > 0 && now - e.last >= m_policy.forgetAfter)
        e.events = 0;
    ++e.events;
    e.last = now;
}

void Throttle::restart(const QString& key)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it != m_entries.end())
        it->last = Clock::now();
}

void Throttle::clear(const QString& key)
{
    const std::lock_guard lock(m_mutex);
    m_entries.remove(key);
}

void Throttle::prune(Clock::time_point now)
{
    m_entries.removeIf([&](const QHash<QString, Entry>::iterator it) {
        // An entry outlives forgetAfter while its own wait is longer.
        return now - it->last >= std::max<std::chrono::milliseconds>(m_policy.forgetAfter, delayAfter(it->events));
    });
    // Still full: the tenth quiet longest goes.
    if (m_entries.size() >= maxKeys) {
        std::vector<Clock::time_point> times;
        times.reserve(size_t(m_entries.size()));
        for (const Entry& e : std::as_const(m_entries))
            times.push_back(e.last);
        const auto cut = times.begin() + qsizetype(times.size() / 10);
        std::nth_element(times.begin(), cut, times.end());
        const Clock::time_point limit = *cut;
        m_entries.removeIf([&](const QHash<QString, Entry>::iterator it) { return it->last <= limit; });
    }
}
