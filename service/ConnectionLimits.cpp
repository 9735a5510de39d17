/*
 * Tracks open connections in one mutex-guarded list and decides whether a newcomer fits the caps.
 * admit adds an entry and may mark an idle one evicted, activity refreshes what that choice
 * depends on, and leave removes the entry. A Handle is a list iterator, so it stays valid while
 * other entries come and go, until its own leave.
 */
#include "ConnectionLimits.h"

#include <algorithm>

ConnectionLimits::ConnectionLimits(Caps caps) : m_caps(caps) {}

std::optional<ConnectionLimits::Handle> ConnectionLimits::admit(const QString& address, std::function<void()> evict)
{
    const std::lock_guard lock(m_mutex);
    m_entries.emplace_back();
    const Handle handle = std::prev(m_entries.end());
    handle->m_address = address;
    handle->m_active = Clock::now();
    handle->m_evict = std::move(evict);
    ++m_counted;

    auto makeRoom = [&](const QString& of) {
        const std::optional<Handle> victim = idlest(of, handle);
        if (!victim)
            return false;
        // An evicted connection leaves the count at once; its entry goes when it has ended on its thread.
        (*victim)->m_evicted = true;
        --m_counted;
        (*victim)->m_evict();
        return true;
    };
    bool admitted = true;
    // The new entry is already counted here: with a per-address cap of 64, the 65th connection
    // makes countOf return 65 and one must go.
    if (countOf(address) > m_caps.perAddress)
        admitted = makeRoom(address);
    if (admitted && m_counted > m_caps.total)
        admitted = makeRoom({});
    if (!admitted) {
        --m_counted;
        m_entries.erase(handle);
        return std::nullopt;
    }
    return handle;
}

void ConnectionLimits::activity(Handle handle, int owed)
{
    const std::lock_guard lock(m_mutex);
    handle->m_active = Clock::now();
    handle->m_owed = owed;
}

void ConnectionLimits::leave(Handle handle)
{
    const std::lock_guard lock(m_mutex);
    // An eviction already took this connection off the count, so subtracting again would let too
    // many in.
    if (!handle->m_evicted)
        --m_counted;
    m_entries.erase(handle);
}

int ConnectionLimits::open() const
{
    const std::lock_guard lock(m_mutex);
    return m_counted;
}

std::optional<ConnectionLimits::Handle> ConnectionLimits::idlest(const QString& address, Handle except)
{
    std::optional<Handle> best;
    for (Handle it = m_entries.begin(); it != m_entries.end(); ++it) {
        // The newcomer owes nothing yet, so without `except` it could be picked as its own victim.
        if (it == except || it->m_evicted || it->m_owed > 0 || (!address.isEmpty() && it->m_address != address))
            continue;
        if (!best || it->m_active < (*best)->m_active)
            best = it;
    }
    return best;
}

int ConnectionLimits::countOf(const QString& address) const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [&](const Entry& e) { return !e.m_evicted && e.m_address == address; }));
}
