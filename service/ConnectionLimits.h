#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <optional>

// The caps on open connections (after their TLS handshake), per client address and in total, shared by
// every connection thread. When a new connection would pass a cap, the connection that has been idle
// longest (no answer owed, nothing received for the longest time) of that address, or of any address
// for the total cap, is closed to make room; when every one owes an answer, the new one is refused.
class ConnectionLimits {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int defaultTotal = 1024;
    static constexpr int defaultPerAddress = 64;

    struct Caps {
        int total;
        int perAddress;
    };

    // One open connection. `evict` is called with the lock held, from any thread; it must only post the
    // closing to the connection's own thread.
    class Entry {
    public:
        const QString& address() const { return m_address; }

    private:
        friend class ConnectionLimits;
        QString m_address;
        Clock::time_point m_active;
        int m_owed = 0;
        bool m_evicted = false;
        std::function<void()> m_evict;
    };
    using Handle = std::list<Entry>::iterator;

    explicit ConnectionLimits(Caps caps);

    // Counts a new connection of `address`, closing idle ones to keep within the caps. Empty when it
    // must be refused.
    std::optional<Handle> admit(const QString& address, std::function<void()> evict);
    // The connection received something or its count of owed answers changed.
    void activity(Handle handle, int owed);
    void leave(Handle handle);

    Caps caps() const { return m_caps; }
    int open() const;

private:
    // The longest idle connection that owes nothing, of `address` or of any when it is empty.
    std::optional<Handle> idlest(const QString& address, Handle except);
    int countOf(const QString& address) const; // not evicted

    Caps m_caps;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries; // open, including evicted ones still closing
    int m_counted = 0;          // of them not evicted
};
