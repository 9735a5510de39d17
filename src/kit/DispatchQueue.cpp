/*
 * Hands work either to the application's event loop or to Qt's global thread pool, depending on
 * the queue's flag.
 */
#include "kit/DispatchQueue.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

namespace kit {

DispatchQueue& DispatchQueue::main()
{
    static DispatchQueue queue(true);
    return queue;
}

DispatchQueue& DispatchQueue::global()
{
    static DispatchQueue queue(false);
    return queue;
}

void DispatchQueue::async(Work fn)
{
    if (m_main) {
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application object the work is dropped.
        if (!app)
            return;
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    } else {
        QThreadPool::globalInstance()->start(std::move(fn));
    }
}

void DispatchQueue::asyncAfter(double seconds, Work fn)
{
    // Rounds to the nearest millisecond: 0.0006 s becomes 1, 0.0004 s becomes 0.
    const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5);
    if (m_main) {
        // The timer must live on the main thread, whatever thread asks.
        async([ms, fn = std::move(fn)]() mutable {
            QTimer::singleShot(ms, QCoreApplication::instance(), std::move(fn));
        });
    } else {
        // The delay itself runs on the main thread's timer, so it needs that event loop running.
        main().asyncAfter(seconds, [fn = std::move(fn)]() mutable { global().async(std::move(fn)); });
    }
}

} // namespace kit
