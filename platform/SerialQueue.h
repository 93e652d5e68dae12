#pragma once

#include <functional>
#include <memory>

namespace platform {

// A FIFO queue that runs one task at a time. It owns no thread: while it has
// work it borrows a worker from the pool, and idle it costs a 16-byte handle
// and a 48-byte heap block (dispatchbench measures it), so a program can keep
// one per group of pictures. Thread-safe.
//
// Destroying the queue does not wait: tasks already queued still run, in order.
// A task must not call sync() on the queue that runs it (that would wait for
// itself); tasks must not throw.
class SerialQueue {
public:
    SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    // Queues `task` behind every earlier task and returns at once.
    void async(std::function<void()> task);

    // Runs `task` on the calling thread once every earlier task has finished; no
    // later task starts before it ends. On an idle queue it runs at once.
    void sync(const std::function<void()> &task);

    // On an idle queue, runs `task` at once on the calling thread; otherwise
    // queues it like async(). For a short task that must keep its place in
    // the queue but need not wait its turn: where the queue is mostly idle,
    // it then costs no hand-off to a worker.
    void runOrQueue(std::function<void()> task);

private:
    struct State;
    std::shared_ptr<State> _state;
};

} // namespace platform
