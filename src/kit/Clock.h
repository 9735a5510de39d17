#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace kit {

// The one source of "now" and of the device's time zone; tests can pin both.
class Clock {
public:
    static QDateTime now();      // in the device's time zone
    static QTimeZone timeZone(); // the device's time zone
    static QDate today();

    static void setFixedNow(const QDateTime& moment); // invalid moment: real time again
    static void setTimeZone(const QTimeZone& zone);   // invalid zone: the system's again
};

} // namespace kit
