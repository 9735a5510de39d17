#pragma once

#include <algorithm>
#include <chrono>

// The service's deadlines, idle times and back-offs. They are fixed for a run; `--time-scale` shortens all
// of them at start (tests that watch a deadline pass need not wait for the real one).
struct Timings {
    int handshakeDeadlineMs = 10 * 1000; // from accepting a connection to the end of its TLS handshake
    int headDeadlineMs = 10 * 1000;      // from a request's first byte to the end of its head
    int idleTimeoutMs = 120 * 1000;      // a connection that sends nothing
    int rejectedIdleMs = 5 * 1000;       // a connection after a refused request
    double backOffScale = 1.0;           // the throttles' delays and refills

    // The ones of this process (set once, before the first connection).
    static Timings& current();
    // Every figure multiplied by `factor` (0 < factor <= 1).
    static Timings scaled(double factor);

    std::chrono::milliseconds backOff(std::chrono::milliseconds real) const
    {
        return std::chrono::milliseconds(std::max<long long>(1, (long long)(double(real.count()) * backOffScale)));
    }
};

inline Timings& Timings::current()
{
    static Timings timings;
    return timings;
}

inline Timings Timings::scaled(double factor)
{
    Timings t;
    t.handshakeDeadlineMs = int(t.handshakeDeadlineMs * factor);
    t.headDeadlineMs = int(t.headDeadlineMs * factor);
    t.idleTimeoutMs = int(t.idleTimeoutMs * factor);
    t.rejectedIdleMs = int(t.rejectedIdleMs * factor);
    t.backOffScale = factor;
    return t;
}
