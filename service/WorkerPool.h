#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// What one worker thread keeps for its jobs (its database connection, its copy of the key).
class WorkerState {
public:
    virtual ~WorkerState() = default;
};

// A fixed set of threads running jobs from two queues. Slow jobs (password hashing) may occupy all but
// one worker, so quick jobs always find a thread. Each worker makes its state in its own thread when it
// starts and drops it there when the pool stops; jobs still queued then are dropped.
class WorkerPool {
public:
    enum class Lane { Quick, Slow };
    using Job = std::function<void(WorkerState*)>; // the state is null when the worker failed to make it

    WorkerPool(int workers, std::function<std::unique_ptr<WorkerState>()> makeState);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Jobs submitted after stop() are dropped.
    void submit(Lane lane, Job job);
    // Ends the workers (jobs still queued are dropped) and waits for them.
    void stop();
    int workers() const { return int(m_threads.size()); }

private:
    void run();

    std::function<std::unique_ptr<WorkerState>()> m_makeState;
    std::vector<QThread*> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_quick;
    std::deque<Job> m_slow;
    int m_slowRunning = 0;
    int m_slowLimit = 1;
    bool m_stopping = false;
};
