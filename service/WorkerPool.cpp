/*
 * Runs jobs on a fixed set of threads that share two lanes under one mutex: a plain queue for
 * quick jobs and a FairQueue for slow ones. submit() and submitSlow() put a job in and wake a
 * thread; run() takes quick jobs first, and slow ones only while fewer than the slow limit are
 * running. After a slow job run() reports it done, which frees the turn of its address and
 * account. stop() drops what is queued and joins the threads, and the destructor goes through it.
 */
#include "WorkerPool.h"

#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <exception>

WorkerPool::WorkerPool(int workers, std::function<std::unique_ptr<WorkerState>()> makeState)
    : m_makeState(std::move(makeState))
{
    // With 8 workers, 7 may run slow jobs, at most (7 + 1) / 2 = 4 of them for one address; the
    // floor of 2 workers gives 1 and 1.
    workers = std::max(workers, 2);
    m_slowLimit = workers - 1;
    // One address hashes on at most half of the slow workers, and holds at most a connection's pipeline.
    m_slow = std::make_unique<FairQueue<Job>>(FairQueue<Job>::Limits{16, std::max(1, (m_slowLimit + 1) / 2), 1024});
    for (int i = 0; i < workers; ++i) {
        QThread* thread = QThread::create([this] { run(); });
        thread->setObjectName(QStringLiteral("kestrova-worker-%1").arg(i));
        m_threads.push_back(thread);
        thread->start();
    }
}

WorkerPool::~WorkerPool()
{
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
        m_slow->clear();
    }
    m_wake.notify_all();
    for (QThread* thread : m_threads)
        thread->wait();
}

void WorkerPool::submit(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_quick.push_back(std::move(job));
    }
    m_wake.notify_one();
}

bool WorkerPool::submitSlow(const SlowKey& key, Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return true;
        if (!m_slow->push(key.address, key.account, key.owner, std::move(job)))
            return false;
    }
    m_wake.notify_one();
    return true;
}

void WorkerPool::dropOwner(quint64 owner)
{
    // Jobs that no connection waits for share owner 0, so dropping it would discard all of them.
    if (owner == 0)
        return;
    const std::lock_guard lock(m_mutex);
    m_slow->dropOwner(owner);
}

void WorkerPool::run()
{
    std::unique_ptr<WorkerState> state;
    try {
        // If this throws, the state stays null and the thread still serves jobs, handing them the
        // null.
        state = m_makeState();
    } catch (const std::exception& e) {
        qWarning("kestrova-service: a worker cannot start: %s", e.what());
    }
    for (;;) {
        Job job;
        std::optional<std::pair<QString, QString>> slow; // its address and account
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] {
                return m_stopping || !m_quick.empty() || (m_slowRunning < m_slowLimit && m_slow->ready());
            });
            if (m_stopping)
                break;
            if (!m_quick.empty()) {
                job = std::move(m_quick.front());
                m_quick.pop_front();
            } else {
                // There is no quick job and no stop, so the wait ended on ready(); the lock has
                // been held since, so pop() has a job to give.
                auto taken = m_slow->pop();
                job = std::move(taken->job);
                slow.emplace(std::move(taken->address), std::move(taken->account));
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
                m_slow->done(slow->first, slow->second);
            }
            // Another address's job may wait for this one's turn.
            m_wake.notify_all();
        }
    }
    state.reset();
}
