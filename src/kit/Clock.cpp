/*
 * Keeps one mutex-guarded state with the pinned values, the held system zone and the signature it
 * was read under. now() takes the pinned moment or the current UTC time and converts it with
 * timeZone(), which returns a pinned zone at once and otherwise the held one, read again when the
 * signature differs. The setters change that same state, and the two that swap the monotonic clock
 * or the path also discard the held zone.
 */
#include "kit/Clock.h"

#include <QFile>
#include <QMutex>

#include <chrono>
#include <sys/stat.h>

namespace kit {

namespace {

constexpr qint64 kLookEveryMsecs = 1000;

// What tells that the system's zone may have changed, read without parsing any zone data.
struct ZoneSignature {
    QByteArray tz;
    bool hasTz = false;
    struct stat link {};
    struct stat target {};
    bool linkOk = false;
    bool targetOk = false;

    static bool same(const struct stat& a, const struct stat& b)
    {
        // Access time is left out, since merely reading the file may change it.
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
    }
    bool operator==(const ZoneSignature& o) const
    {
        // The result of a failed stat call is not compared, as its fields say nothing.
        return hasTz == o.hasTz && tz == o.tz && linkOk == o.linkOk && targetOk == o.targetOk &&
               (!linkOk || same(link, o.link)) && (!targetOk || same(target, o.target));
    }
};

struct ClockState {
    QMutex mutex;
    QDateTime fixed;
    QTimeZone zone; // set by a test
    std::function<qint64()> monotonic;
    QByteArray localtime = QByteArrayLiteral("/etc/localtime");
    // The system's zone as last read, and when it was last looked at.
    QTimeZone system;
    ZoneSignature signature;
    bool systemRead = false;
    qint64 lookedAt = 0;
    int reads = 0;
};

ClockState& state()
{
    static ClockState s;
    return s;
}

qint64 monotonicMsecs(const ClockState& s)
{
    // A function set by a test runs under the mutex, so calling Clock from inside it would
    // deadlock.
    if (s.monotonic)
        return s.monotonic();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ZoneSignature currentSignature(const ClockState& s)
{
    ZoneSignature sig;
    sig.hasTz = qEnvironmentVariableIsSet("TZ");
    if (sig.hasTz)
        sig.tz = qgetenv("TZ");
    sig.linkOk = ::lstat(s.localtime.constData(), &sig.link) == 0;
    sig.targetOk = ::stat(s.localtime.constData(), &sig.target) == 0;
    return sig;
}

} // namespace

QTimeZone Clock::timeZone()
{
    ClockState& s = state();
    QMutexLocker lock(&s.mutex);
    if (s.zone.isValid())
        return s.zone;
    const qint64 t = monotonicMsecs(s);
    // After a look at 5000, a call at 5999 returns the held zone and one at 6000 looks again. A
    // clock that went back to 200 gives -4800, which is below the limit too, hence the last
    // comparison.
    if (s.systemRead && t - s.lookedAt < kLookEveryMsecs && t >= s.lookedAt)
        return s.system;
    s.lookedAt = t;
    // Taken before Qt is asked: if the zone changes in between, the next look finds a different
    // signature and reads again.
    ZoneSignature sig = currentSignature(s);
    if (!s.systemRead || !(sig == s.signature)) {
        s.system = QTimeZone::systemTimeZone();
        s.signature = std::move(sig);
        s.systemRead = true;
        ++s.reads;
    }
    return s.system;
}

QDateTime Clock::now()
{
    QDateTime moment;
    {
        // Released before timeZone() is called, which locks the same non-recursive mutex.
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

void Clock::setMonotonicMsecs(std::function<qint64()> msecs)
{
    QMutexLocker lock(&state().mutex);
    state().monotonic = std::move(msecs);
    state().systemRead = false;
}

void Clock::setLocaltimePath(const QString& path)
{
    QMutexLocker lock(&state().mutex);
    state().localtime = QFile::encodeName(path);
    state().systemRead = false;
}

int Clock::systemZoneReads()
{
    QMutexLocker lock(&state().mutex);
    return state().reads;
}

} // namespace kit
