/*
 * Sends each line to syslog and then to an optional sink kept behind a mutex.
 */
#include "kit/Log.h"

#include <QMutex>
#include <syslog.h>

namespace kit {

namespace {
QMutex& sinkMutex()
{
    static QMutex m;
    return m;
}
std::function<void(const QString&)>& sinkSlot()
{
    static std::function<void(const QString&)> s;
    return s;
}
} // namespace

void Log::write(const QString& line)
{
    static const bool opened = [] {
        openlog("kestrova-admin-panel", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    const QByteArray utf8 = line.toUtf8();
    // The fixed format keeps percent signs in the line from being read as directives.
    syslog(LOG_NOTICE, "%s", utf8.constData());
    std::function<void(const QString&)> sink;
    {
        QMutexLocker lock(&sinkMutex());
        // The sink is copied and called after unlocking, so it may itself call write or setSink.
        sink = sinkSlot();
    }
    if (sink)
        sink(line);
}

void Log::setSink(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&sinkMutex());
    sinkSlot() = std::move(sink);
}

} // namespace kit
