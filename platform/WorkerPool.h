#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

enum class QueuePriority { Default, Background };

// Runs `task` on the shared worker pool: the global concurrent queues. Background
// work starts only while no Default work is waiting. Thread-safe.
void globalAsync(QueuePriority priority, std::function<void()> task);

// The one pool of worker threads behind the global queues, the serial queues and
// the task groups. It keeps about width() tasks running at once. A task that
// waits inside a BlockingScope (every wait of this layer does) does not count as
// running while it waits, so another thread takes its place: tasks may wait on
// one another without starving the pool. Threads are made when needed, reused,
// and end after a while without work; there are at most width() plus as many
// as there are tasks waiting at the same time. When the system refuses a new
// thread (a process limit), the task waits in the queue for a thread already
// there, and the next occasion tries again. Thread-safe.
class WorkerPool {
public:
    using Task = std::function<void()>;
    // Starts a detached thread that runs `body`; false when the system refuses.
    using ThreadStarter = std::function<bool(const std::function<void()> &body)>;

    static WorkerPool &shared();

    // A pool lives as long as the program: its idle threads refer to it.
    explicit WorkerPool(int width, ThreadStarter startThread = startDetachedThread);
    static bool startDetachedThread(const std::function<void()> &body);
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void submit(QueuePriority priority, Task task);

    // How many tasks may run at once, not counting those that wait.
    int width() const { return _width; }
    // Threads alive now, running or idle (for diagnostics).
    int threadCount() const;

private:
    friend class BlockingScope;
    struct IdleThread;

    // The pool whose task the calling thread is running, or null.
    static WorkerPool *current();
    void taskBlocks();
    void taskResumes();

    void startQueuedTasks();
    bool takeQueuedTask(Task *task, int *queue);
    bool waitForTask(std::unique_lock<std::mutex> &lock, Task *task);
    void work(Task task);

    const int _width;
    const ThreadStarter _startThread;
    mutable std::mutex _mutex;
    std::deque<Task> _queued[2]; // by priority, Default first
    std::vector<IdleThread *> _idle;
    int _running = 0; // tasks handed out and not waiting
    int _threads = 0;
};

} // namespace platform
