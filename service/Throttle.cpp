#include "Throttle.h"

#include "Timings.h"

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

bool Throttle::acquire(const QString& key)
{
    const std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    const auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        if (it->events > 0 && now - it->last >= m_policy.forgetAfter)
            it->events = 0;
        if (now < it->last + delayAfter(it->events))
            return false;
        ++it->events;
        it->last = now;
        return true;
    }
    if (m_entries.size() >= maxKeys)
        prune(now);
    m_entries.insert(key, Entry{1, now});
    return true;
}

void Throttle::release(const QString& key)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it != m_entries.end() && --it->events <= 0)
        m_entries.erase(it);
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

Throttle::Policy Throttles::policy(int freeEvents)
{
    const Timings& t = Timings::current();
    using namespace std::chrono;
    return {freeEvents, t.backOff(seconds(2)), t.backOff(minutes(15)), t.backOff(hours(1))};
}

bool RateLimit::take(const QString& key)
{
    const std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    const auto refill = Timings::current().backOff(m_refill);
    if (m_buckets.size() >= maxKeys) {
        // Full buckets are the same as none.
        m_buckets.removeIf([&](const QHash<QString, Bucket>::iterator it) {
            return it->tokens + double((now - it->at) / refill) >= m_burst;
        });
        if (m_buckets.size() >= maxKeys)
            m_buckets.clear();
    }
    auto it = m_buckets.find(key);
    if (it == m_buckets.end())
        it = m_buckets.insert(key, Bucket{double(m_burst), now});
    const double gained = std::chrono::duration<double>(now - it->at) / std::chrono::duration<double>(refill);
    it->tokens = std::min(double(m_burst), it->tokens + gained);
    it->at = now;
    if (it->tokens < 1)
        return false;
    it->tokens -= 1;
    return true;
}

void KnownAddresses::remember(const QString& login, const QString& address)
{
    const std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    if (m_seen.size() >= maxLogins && !m_seen.contains(login)) {
        m_seen.removeIf(
            [&](const QHash<QString, QList<Seen>>::iterator it) { return now - it->constLast().at >= keptFor; });
        if (m_seen.size() >= maxLogins)
            m_seen.erase(m_seen.begin());
    }
    QList<Seen>& list = m_seen[login];
    list.removeIf([&](const Seen& s) { return s.address == address; });
    list.append({address, now}); // newest last
    if (list.size() > perLogin)
        list.removeFirst();
}

bool KnownAddresses::known(const QString& login, const QString& address) const
{
    const std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    for (const Seen& s : m_seen.value(login))
        if (s.address == address && now - s.at < keptFor)
            return true;
    return false;
}
