#pragma once

#include <QHash>
#include <QList>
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
    // When `key` is allowed, counts the attempt at once (before its work, so attempts running side by
    // side are each counted) and returns true; false while it waits, counting nothing.
    bool acquire(const QString& key);
    // Takes back the count of an attempt of `acquire` that turned out not to be a failure.
    void release(const QString& key);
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

// A bucket of `burst` requests per key, refilled by one each `refill`: the rate of one client address's
// sign-ins, whether they succeed or not. Thread-safe.
class RateLimit {
public:
    using Clock = std::chrono::steady_clock;

    RateLimit(int burst, std::chrono::milliseconds refill) : m_burst(burst), m_refill(refill) {}

    // Takes one request of `key`; false when its bucket is empty.
    bool take(const QString& key);

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point at;
    };
    static constexpr qsizetype maxKeys = 100000;

    int m_burst;
    std::chrono::milliseconds m_refill;
    std::mutex m_mutex;
    QHash<QString, Bucket> m_buckets;
};

// The addresses each login was last signed in from with its right password, a few per login.
class KnownAddresses {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int perLogin = 8;

    void remember(const QString& login, const QString& address);
    bool known(const QString& login, const QString& address) const;

private:
    static constexpr qsizetype maxLogins = 100000;
    static constexpr std::chrono::hours keptFor{30 * 24};

    struct Seen {
        QString address;
        Clock::time_point at;
    };
    mutable std::mutex m_mutex;
    QHash<QString, QList<Seen>> m_seen;
};

// The service's throttles. A password check (a sign-in, the current password of a profile save) is
// counted per client address, per login and address, and per login; wrong guesses from strangers hold
// the login back, yet an address the login was signed in from before is not held by them. Resets per
// login and per address. Delays follow Timings::current().
struct Throttles {
    static Throttle::Policy policy(int freeEvents);

    Throttle signInByLogin{policy(3)};
    Throttle signInByAddress{policy(10)};
    Throttle signInByLoginAndAddress{policy(3)};
    KnownAddresses signedInFrom;
    Throttle resetByLogin{policy(3)};
    Throttle resetByAddress{policy(10)};
    // Requests that hash a password, per address, right or wrong: 60 at once, then one a second.
    RateLimit hashingByAddress{60, std::chrono::milliseconds(1000)};
};
