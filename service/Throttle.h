#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>

// Exponential back-off per key (a login, a client address). After `freeEvents` events the key waits
// `firstDelay`, doubled with each further event, up to `maxDelay`; an attempt while it waits is held
// without counting. A key quiet for `forgetAfter` starts again from nothing. Thread-safe.
class Throttle {
public:
    using Clock = std::chrono::steady_clock;

    struct Policy {
        int freeEvents = 3;
        std::chrono::milliseconds firstDelay{2000};
        std::chrono::milliseconds maxDelay{15 * 60 * 1000};
        std::chrono::milliseconds forgetAfter{60 * 60 * 1000};
    };

    explicit Throttle(Policy policy) : m_policy(policy) {}

    // False while `key` waits out its back-off.
    bool allowed(const QString& key) const;
    // Counts one event (a failed sign-in, a reset) for `key`.
    void record(const QString& key);
    // The wait of `key` starts again now (its event's work is done).
    void restart(const QString& key);
    // Forgets `key` (a successful sign-in).
    void clear(const QString& key);

    // The wait after `events` events.
    std::chrono::milliseconds delayAfter(int events) const;

private:
    struct Entry {
        int events = 0;
        Clock::time_point last;
    };
    void prune(Clock::time_point now);

    static constexpr qsizetype maxKeys = 100000;

    Policy m_policy;
    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
};

// The service's throttles: sign-ins and password resets, each per login and per client address.
struct Throttles {
    Throttle signInByLogin{{3, std::chrono::seconds(2), std::chrono::minutes(15), std::chrono::hours(1)}};
    Throttle signInByAddress{{10, std::chrono::seconds(2), std::chrono::minutes(15), std::chrono::hours(1)}};
    Throttle resetByLogin{{3, std::chrono::seconds(2), std::chrono::minutes(15), std::chrono::hours(1)}};
    Throttle resetByAddress{{10, std::chrono::seconds(2), std::chrono::minutes(15), std::chrono::hours(1)}};
};
