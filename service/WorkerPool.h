#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

// What one worker thread keeps for its jobs (its database connection, its copy of the key).
class WorkerState {
public:
    virtual ~WorkerState() = default;
};

// The queue of slow jobs (password hashing), shared fairly: client addresses take turns, and within an
// address its accounts take turns. An address holds at most `perAddress` jobs (queued and running) and
// runs at most `runningPerAddress` at once, one at a time for each account (the checks of one login from
// one address follow each other, so none of them is held back by another still running); the queue holds
// at most `total`. Not thread-safe by itself.
template <class Job> class FairQueue {
public:
    struct Limits {
        int perAddress = 16;
        int runningPerAddress = 1;
        int total = 1024;
    };
    struct Taken {
        Job job;
        QString address;
        QString account;
    };

    explicit FairQueue(Limits limits) : m_limits(limits) {}

    // False when the address already holds its share, or the queue is full.
    bool push(const QString& address, const QString& account, quint64 owner, Job job)
    {
        Address& a = m_addresses[address];
        if (a.queued + a.running >= m_limits.perAddress || m_queued >= m_limits.total) {
            if (a.queued + a.running == 0)
                m_addresses.remove(address);
            return false;
        }
        auto account_ =
            std::find_if(a.accounts.begin(), a.accounts.end(), [&](const Account& c) { return c.name == account; });
        if (account_ == a.accounts.end())
            account_ = a.accounts.insert(a.accounts.end(), Account{account, {}});
        account_->jobs.push_back(Item{std::move(job), owner});
        if (a.queued++ == 0)
            m_turns.push_back(address);
        ++m_queued;
        return true;
    }

    // Whether pop() would give a job.
    bool ready() const
    {
        return std::any_of(m_turns.begin(), m_turns.end(), [this](const QString& address) {
            const auto a = m_addresses.constFind(address);
            return a->running < m_limits.runningPerAddress && nextAccount(*a) != a->accounts.end();
        });
    }

    // The next job: of the first address in turn that may run one more, of its first account in turn
    // that runs none. It counts as running until done() is called with its address and account.
    std::optional<Taken> pop()
    {
        for (auto turn = m_turns.begin(); turn != m_turns.end(); ++turn) {
            Address& a = m_addresses[*turn];
            const auto account = nextAccount(a);
            if (a.running >= m_limits.runningPerAddress || account == a.accounts.end())
                continue;
            Taken taken{std::move(account->jobs.front().job), *turn, account->name};
            account->jobs.pop_front();
            ++a.runningAccounts[account->name];
            if (account->jobs.empty())
                a.accounts.erase(account);
            else
                a.accounts.splice(a.accounts.end(), a.accounts, account);
            --a.queued;
            --m_queued;
            ++a.running;
            if (a.queued > 0)
                m_turns.splice(m_turns.end(), m_turns, turn);
            else
                m_turns.erase(turn);
            return taken;
        }
        return std::nullopt;
    }

    void done(const QString& address, const QString& account)
    {
        const auto it = m_addresses.find(address);
        if (it == m_addresses.end())
            return;
        if (--it->runningAccounts[account] <= 0)
            it->runningAccounts.remove(account);
        if (--it->running <= 0 && it->queued == 0)
            m_addresses.erase(it);
    }

    // Drops the queued jobs of `owner` (a connection that has gone); how many.
    int dropOwner(quint64 owner)
    {
        int dropped = 0;
        for (auto turn = m_turns.begin(); turn != m_turns.end();) {
            Address& a = m_addresses[*turn];
            for (auto c = a.accounts.begin(); c != a.accounts.end();) {
                const auto before = c->jobs.size();
                std::erase_if(c->jobs, [owner](const Item& i) { return i.owner == owner; });
                const int n = int(before - c->jobs.size());
                dropped += n;
                a.queued -= n;
                m_queued -= n;
                c = c->jobs.empty() ? a.accounts.erase(c) : std::next(c);
            }
            if (a.queued == 0) {
                if (a.running == 0)
                    m_addresses.remove(*turn);
                turn = m_turns.erase(turn);
            } else {
                ++turn;
            }
        }
        return dropped;
    }

    void clear()
    {
        m_turns.clear();
        m_addresses.clear();
        m_queued = 0;
    }
    int queued() const { return m_queued; }

private:
    struct Item {
        Job job;
        quint64 owner;
    };
    struct Account {
        QString name;
        std::deque<Item> jobs;
    };
    struct Address {
        std::list<Account> accounts; // those with queued jobs, the one in turn first
        QHash<QString, int> runningAccounts;
        int queued = 0;
        int running = 0;
    };

    static typename std::list<Account>::const_iterator nextAccount(const Address& a)
    {
        return std::find_if(a.accounts.cbegin(), a.accounts.cend(),
                            [&](const Account& c) { return !a.runningAccounts.contains(c.name); });
    }
    static typename std::list<Account>::iterator nextAccount(Address& a)
    {
        return std::find_if(a.accounts.begin(), a.accounts.end(),
                            [&](const Account& c) { return !a.runningAccounts.contains(c.name); });
    }

    Limits m_limits;
    QHash<QString, Address> m_addresses;
    std::list<QString> m_turns; // addresses with queued jobs, the one in turn first
    int m_queued = 0;
};

// A fixed set of threads running quick jobs in order and slow jobs (password hashing) from a FairQueue.
// Slow jobs may occupy all but one worker, so quick jobs always find a thread. Each worker makes its state
// in its own thread when it starts and drops it there when the pool stops; jobs still queued then are
// dropped.
class WorkerPool {
public:
    using Job = std::function<void(WorkerState*)>; // the state is null when the worker failed to make it

    // Who a slow job is for: the client address and account it is shared by, and the connection that
    // waits for it (0 for none).
    struct SlowKey {
        QString address;
        QString account;
        quint64 owner = 0;
    };

    WorkerPool(int workers, std::function<std::unique_ptr<WorkerState>()> makeState);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Jobs submitted after stop() are dropped.
    void submit(Job job);
    // False (and the job dropped) when the address already holds its share of the slow lane.
    bool submitSlow(const SlowKey& key, Job job);
    // The connection `owner` has gone: its slow jobs not yet started are dropped.
    void dropOwner(quint64 owner);
    // Ends the workers (jobs still queued are dropped) and waits for them.
    void stop();
    int workers() const { return int(m_threads.size()); }
    int slowWorkers() const { return m_slowLimit; }

private:
    void run();

    std::function<std::unique_ptr<WorkerState>()> m_makeState;
    std::vector<QThread*> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_quick;
    std::unique_ptr<FairQueue<Job>> m_slow;
    int m_slowRunning = 0;
    int m_slowLimit = 1;
    bool m_stopping = false;
};
