/*
 * Counts tasks in a state shared with each of them, so a task can still report its end after the
 * group is destroyed; wait() sleeps until the count is zero.
 */
#include "TaskGroup.h"

#include "platform/BlockingScope.h"

namespace platform {

TaskGroup::TaskGroup() : _state(std::make_shared<State>()) {}

void TaskGroup::async(QueuePriority priority, std::function<void()> task)
{
    {
        // Counted before the hand-over, or wait() could see zero while the task is still queued.
        std::lock_guard lock(_state->mutex);
        ++_state->pending;
    }
    globalAsync(priority, [state = _state, task = std::move(task)]() mutable {
        task();
        task = nullptr; // what the task captured is gone when wait() returns
        state->leave();
    });
}

void TaskGroup::wait()
{
    if (_state->idle())
        return;
    BlockingScope blocking;
    std::unique_lock lock(_state->mutex);
    _state->finished.wait(lock, [this] { return _state->pending == 0; });
}

void TaskGroup::State::leave()
{
    std::lock_guard lock(mutex);
    if (--pending == 0)
        finished.notify_all();
}

bool TaskGroup::State::idle()
{
    std::lock_guard lock(mutex);
    return pending == 0;
}

} // namespace platform
