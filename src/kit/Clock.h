#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <functional>

namespace kit {

// The one source of "now" and of the device's time zone; tests can pin both.
//
// The system's zone is held, not asked on every call: at most once a second (on the monotonic
// clock) a call looks whether the zone may have changed (the TZ variable, /etc/localtime and what
// it points to) and only then asks Qt for the zone again.
class Clock {
public:
    static QDateTime now();      // in the device's time zone
    static QTimeZone timeZone(); // the device's time zone
    static QDate today();

    static void setFixedNow(const QDateTime& moment); // invalid moment: real time again
    static void setTimeZone(const QTimeZone& zone);   // invalid zone: the system's again

    // The monotonic milliseconds the once-a-second look goes by, for tests; empty: the steady clock.
    static void setMonotonicMsecs(std::function<qint64()> msecs);
    // Where the system's zone is looked for, for tests: a file standing for /etc/localtime.
    static void setLocaltimePath(const QString& path);
    // How many times the system's zone has been asked of Qt so far.
    static int systemZoneReads();
};

} // namespace kit
