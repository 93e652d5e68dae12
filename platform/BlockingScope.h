#pragma once

namespace platform {

class WorkerPool;

// Wrap any wait of a pool task in a BlockingScope: while it lives, the worker
// pool does not count the task as running and lets another thread work. Every
// wait of this layer (Semaphore, TaskGroup, SerialQueue::sync, MainQueue::sync)
// uses one already. Outside a pool task, and inside another scope, it does
// nothing. Lives on the stack of the waiting thread.
class BlockingScope {
public:
    BlockingScope();
    ~BlockingScope();
    BlockingScope(const BlockingScope &) = delete;
    BlockingScope &operator=(const BlockingScope &) = delete;

private:
    WorkerPool *_pool; // null when this scope told the pool nothing
};

} // namespace platform
