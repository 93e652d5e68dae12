#include "MainQueue.h"

#include "platform/Semaphore.h"

#include <QCoreApplication>
#include <QThread>

#include <deque>
#include <mutex>

namespace platform {

namespace {

// The tasks travel through this queue rather than inside Qt's events, so that
// their hand-over between threads is visible to thread checkers; each posted
// event runs the oldest task, so Qt's own events still get their turn between
// a burst of tasks.
struct PendingTasks {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
};

PendingTasks &pendingTasks()
{
    // Never destroyed: workers may still queue while the process exits.
    static PendingTasks *const pending = new PendingTasks;
    return *pending;
}

void runOldestTask()
{
    std::function<void()> task;
    {
        std::lock_guard lock(pendingTasks().mutex);
        task = std::move(pendingTasks().tasks.front());
        pendingTasks().tasks.pop_front();
    }
    task();
}

} // namespace

void MainQueue::async(std::function<void()> task)
{
    QCoreApplication *const application = QCoreApplication::instance();
    if (!application)
        qFatal("MainQueue used without an application object");
    {
        std::lock_guard lock(pendingTasks().mutex);
        pendingTasks().tasks.push_back(std::move(task));
    }
    QMetaObject::invokeMethod(application, &runOldestTask, Qt::QueuedConnection);
}

void MainQueue::sync(const std::function<void()> &task)
{
    if (isCurrentThread()) {
        task();
        return;
    }
    Semaphore done;
    async([&] {
        task();
        done.signal();
    });
    done.wait();
}

bool MainQueue::isCurrentThread()
{
    const QCoreApplication *const application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace platform
