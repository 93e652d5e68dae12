#include "WorkerPool.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// Long enough that the bursts of one scan reuse the same threads, short enough
// that an idle program gives them back.
constexpr auto kIdleThreadLifetime = std::chrono::seconds(30);

thread_local WorkerPool *t_currentPool = nullptr;

int queueIndex(QueuePriority priority)
{
    return priority == QueuePriority::Default ? 0 : 1;
}

} // namespace

// A thread waiting for work; submit() hands it a task directly, so a wake-up is
// never lost to another idle thread or to a spurious wake.
struct WorkerPool::IdleThread {
    std::condition_variable wake;
    Task task;
};

void globalAsync(QueuePriority priority, std::function<void()> task)
{
    WorkerPool::shared().submit(priority, std::move(task));
}

WorkerPool &WorkerPool::shared()
{
    // Never destroyed: idle threads may still wait on it while the process exits.
    static WorkerPool *const pool = new WorkerPool(QThread::idealThreadCount());
    return *pool;
}

WorkerPool::WorkerPool(int width, ThreadStarter startThread)
    : _width(std::max(1, width)), _startThread(std::move(startThread))
{
}

bool WorkerPool::startDetachedThread(const std::function<void()> &body)
{
    try {
        std::thread(body).detach();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

void WorkerPool::submit(QueuePriority priority, Task task)
{
    Q_ASSERT(task);
    std::lock_guard lock(_mutex);
    _queued[queueIndex(priority)].push_back(std::move(task));
    startQueuedTasks();
}

int WorkerPool::threadCount() const
{
    std::lock_guard lock(_mutex);
    return _threads;
}

WorkerPool *WorkerPool::current()
{
    return t_currentPool;
}

void WorkerPool::taskBlocks()
{
    std::lock_guard lock(_mutex);
    --_running;
    startQueuedTasks();
}

// The resumed task runs at once, even when that briefly puts the pool above its
// width; the excess drains as tasks finish and their threads take no new work.
void WorkerPool::taskResumes()
{
    std::lock_guard lock(_mutex);
    ++_running;
}

// Called with _mutex held. A task no thread could be started for goes back to
// the front of its queue, for the next thread that finishes a task.
void WorkerPool::startQueuedTasks()
{
    Task task;
    int queue = 0;
    while (_running < _width && takeQueuedTask(&task, &queue)) {
        ++_running;
        if (_idle.empty()) {
            ++_threads;
            // The thread keeps its body until it ends: the body hands its
            // copy of the task over, so what the task captured is released
            // when the task is done, not when the idle thread ends.
            if (_startThread([this, task]() mutable { work(std::move(task)); }))
                continue;
            --_threads;
            --_running;
            _queued[queue].push_front(std::move(task));
            return;
        }
        IdleThread *idle = _idle.back();
        _idle.pop_back();
        idle->task = std::move(task);
        idle->wake.notify_one();
    }
}

// Called with _mutex held.
bool WorkerPool::takeQueuedTask(Task *task, int *queue)
{
    for (*queue = 0; *queue < static_cast<int>(std::size(_queued)); ++*queue) {
        if (!_queued[*queue].empty()) {
            *task = std::move(_queued[*queue].front());
            _queued[*queue].pop_front();
            return true;
        }
    }
    return false;
}

// Called with _mutex held; false when no task came within the idle lifetime.
bool WorkerPool::waitForTask(std::unique_lock<std::mutex> &lock, Task *task)
{
    IdleThread self;
    _idle.push_back(&self);
    if (!self.wake.wait_for(lock, kIdleThreadLifetime, [&] { return bool(self.task); })) {
        std::erase(_idle, &self);
        return false;
    }
    *task = std::move(self.task);
    return true;
}

void WorkerPool::work(Task task)
{
    pthread_setname_np(pthread_self(), "dup-worker");
    t_currentPool = this;
    std::unique_lock lock(_mutex, std::defer_lock);
    for (;;) {
        task();
        task = nullptr; // release what the task captured outside the lock
        lock.lock();
        --_running;
        int queue = 0;
        const bool mayRunMore = _running < _width && takeQueuedTask(&task, &queue);
        if (mayRunMore)
            ++_running;
        else if (!waitForTask(lock, &task))
            break;
        lock.unlock();
    }
    --_threads;
}

} // namespace platform
