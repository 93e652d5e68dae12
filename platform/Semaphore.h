#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

// A counting semaphore whose wait lets the worker pool run other work meanwhile.
// Thread-safe. signal() may be the last use of the semaphore by the signalling
// thread: the waiter may destroy it as soon as wait() returns.
class Semaphore {
public:
    explicit Semaphore(int initialCount = 0) : _count(initialCount) {}
    Semaphore(const Semaphore &) = delete;
    Semaphore &operator=(const Semaphore &) = delete;

    void signal();
    void wait();

private:
    bool tryTake();

    std::mutex _mutex;
    std::condition_variable _available;
    int _count;
};

} // namespace platform
