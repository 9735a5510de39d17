/*
 * Answers time queries from an optional pinned moment and zone, held in one mutex-guarded state,
 * and falls back to the system's values when either is invalid.
 */
#include "kit/Clock.h"

#include <QMutex>

namespace kit {

namespace {
struct ClockState {
    QMutex mutex;
    QDateTime fixed;
    QTimeZone zone;
};
ClockState& state()
{
    static ClockState s;
    return s;
}
} // namespace

QTimeZone Clock::timeZone()
{
    QMutexLocker lock(&state().mutex);
    return state().zone.isValid() ? state().zone : QTimeZone::systemTimeZone();
}

QDateTime Clock::now()
{
    QDateTime moment;
    {
        // The lock ends with this block because timeZone() takes the same non-recursive mutex;
        // holding it until then would deadlock.
        QMutexLocker lock(&state().mutex);
        moment = state().fixed;
    }
    if (!moment.isValid())
        moment = QDateTime::currentDateTimeUtc();
    return moment.toTimeZone(timeZone());
}

QDate Clock::today()
{
    return now().date();
}

void Clock::setFixedNow(const QDateTime& moment)
{
    QMutexLocker lock(&state().mutex);
    state().fixed = moment;
}

void Clock::setTimeZone(const QTimeZone& zone)
{
    QMutexLocker lock(&state().mutex);
    state().zone = zone;
}

} // namespace kit
