#pragma once

#include <functional>

namespace kit {

// Work queues: the main (GUI) thread and the default-priority global pool.
class DispatchQueue {
public:
    using Work = std::function<void()>;

    static DispatchQueue& main();
    static DispatchQueue& global();

    // Runs fn later on this queue; returns at once.
    void async(Work fn);
    // Runs fn on this queue after the given number of seconds.
    void asyncAfter(double seconds, Work fn);

    bool isMain() const { return m_main; }

private:
    explicit DispatchQueue(bool isMain) : m_main(isMain) {}
    bool m_main;
};

} // namespace kit
