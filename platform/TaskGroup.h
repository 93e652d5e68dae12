#pragma once

#include "platform/WorkerPool.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// Tasks on the global queues that can be waited for together. Thread-safe. The
// group may be destroyed with tasks still running; they finish regardless.
class TaskGroup {
public:
    TaskGroup();
    TaskGroup(const TaskGroup &) = delete;
    TaskGroup &operator=(const TaskGroup &) = delete;

    void async(QueuePriority priority, std::function<void()> task);

    // Returns once every task added before has finished; no time limit. Tasks
    // may be added again afterwards.
    void wait();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        int pending = 0;
        void leave();
        bool idle();
    };
    std::shared_ptr<State> _state;
};

} // namespace platform
