/*
 * Runs queued jobs on a fixed set of threads, all of them looping in run(). submit() and run()
 * share the two queues under m_mutex and meet at m_wake. stop() sets m_stopping, which ends each
 * loop after the job in hand, then joins the threads.
 */
#include "WorkerPool.h"

#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <exception>

WorkerPool::WorkerPool(int workers, std::function<std::unique_ptr<WorkerState>()> makeState)
    : m_makeState(std::move(makeState))
{
    workers = std::max(workers, 2);
    // Set before a thread starts, because run() reads it. With 4 workers at most 3 run slow jobs.
    m_slowLimit = workers - 1;
    for (int i = 0; i < workers; ++i) {
        QThread* thread = QThread::create([this] { run(); });
        thread->setObjectName(QStringLiteral("kestrova-worker-%1").arg(i));
        m_threads.push_back(thread);
        thread->start();
    }
}

WorkerPool::~WorkerPool()
{
    // Harmless after an earlier stop(): the queues are empty and wait() returns at once for a
    // finished thread.
    stop();
    for (QThread* thread : m_threads)
        delete thread;
}

void WorkerPool::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_quick.clear();
        m_slow.clear();
    }
    m_wake.notify_all();
    for (QThread* thread : m_threads)
        thread->wait();
}

void WorkerPool::submit(Lane lane, Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        (lane == Lane::Slow ? m_slow : m_quick).push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::run()
{
    std::unique_ptr<WorkerState> state;
    try {
        state = m_makeState();
    } catch (const std::exception& e) {
        // The worker goes on without state and hands its jobs a null pointer.
        qWarning("kestrova-service: a worker cannot start: %s", e.what());
    }
    for (;;) {
        Job job;
        bool slow = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] {
                return m_stopping || !m_quick.empty() || (!m_slow.empty() && m_slowRunning < m_slowLimit);
            });
            if (m_stopping)
                break;
            if (!m_quick.empty()) {
                job = std::move(m_quick.front());
                m_quick.pop_front();
            } else {
                // Reached only when the wait ended for a slow job with a slot free, so the queue
                // is not empty.
                job = std::move(m_slow.front());
                m_slow.pop_front();
                slow = true;
                ++m_slowRunning;
            }
        }
        try {
            job(state.get());
        } catch (const std::exception& e) {
            qWarning("kestrova-service: a job failed: %s", e.what());
        }
        if (slow) {
            {
                const std::lock_guard lock(m_mutex);
                --m_slowRunning;
            }
            // A worker may be asleep beside a waiting slow job because the limit was reached; the
            // freed slot lets it run.
            m_wake.notify_one();
        }
    }
    state.reset();
}
