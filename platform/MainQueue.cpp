#include "MainQueue.h"

#include "platform/Semaphore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <deque>
#include <mutex>

namespace platform {

namespace {

// The tasks travel in this queue, and only a bare event crosses through Qt to
// wake the GUI thread, so that the hand-over of each task between threads is
// visible to thread checkers (Qt's own locks are not). Each event runs the
// oldest task, so Qt's other events still get their turn within a burst.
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

// Receives the wake-up events on the GUI thread. Nothing else sends it events
// of the application's own types, so it need not look inside them.
class TaskRunner : public QObject {
protected:
    void customEvent(QEvent *) override { runOldestTask(); }
};

QObject *taskRunner(QCoreApplication *application)
{
    // Never destroyed, like the queue it serves.
    static QObject *const runner = [application] {
        auto *made = new TaskRunner;
        made->moveToThread(application->thread());
        return made;
    }();
    return runner;
}

} // namespace

void MainQueue::async(std::function<void()> task)
{
    QCoreApplication *const application = QCoreApplication::instance();
    if (!application)
        qFatal("MainQueue used without an application object");
    QEvent *wakeUp = nullptr;
    {
        std::lock_guard lock(pendingTasks().mutex);
        pendingTasks().tasks.push_back(std::move(task));
        // Made under the lock too, so that its later deletion on the GUI thread
        // (after the task was taken under the same lock) is seen as ordered.
        wakeUp = new QEvent(QEvent::User);
    }
    QCoreApplication::postEvent(taskRunner(application), wakeUp);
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
