// What the work queues cost: the size of an idle serial queue, the price of a
// task on each kind of queue, and how the pool copes with many waiting tasks.
//
//   dispatchbench      prints the figures

#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace platform;

namespace {

constexpr int kQueues = 100'000;
constexpr int kTasks = 100'000;
constexpr int kWaitingTasks = 1'000;
constexpr int kRoundTrips = 10'000;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Spreads the total over the items: 0.05 s for 100,000 tasks prints as 500 ns each.
void printPerItem(const char *what, double seconds, int items)
{
    std::printf("%-44s %10.0f ns each  (%d in %.3f s)\n", what, seconds * 1e9 / items, items, seconds);
}

void idleSerialQueues()
{
    std::printf("sizeof(SerialQueue) %zu bytes, sizeof(LazySerialQueue) %zu bytes\n", sizeof(SerialQueue),
                sizeof(LazySerialQueue));
    const std::size_t heapBefore = mallinfo2().uordblks;
    const auto start = Clock::now();
    std::vector<std::unique_ptr<SerialQueue>> queues(kQueues);
    for (auto &queue : queues)
        queue = std::make_unique<SerialQueue>();
    const double seconds = secondsSince(start);
    // Read while the vector still holds the queues; once they are destroyed, the difference would
    // no longer show what they occupy.
    const std::size_t heapAfter = mallinfo2().uordblks;
    printPerItem("make an idle serial queue", seconds, kQueues);
    std::printf("heap per idle serial queue (held by unique_ptr) %.1f bytes\n",
                double(heapAfter - heapBefore) / kQueues);
}

// Compares waiting for each task with queueing them all and waiting once. The counter needs no
// lock, because a serial queue runs one task at a time.
void serialQueueTasks()
{
    SerialQueue queue;
    auto start = Clock::now();
    int counter = 0;
    for (int i = 0; i < kTasks; ++i)
        queue.sync([&] { ++counter; });
    printPerItem("sync on an idle serial queue", secondsSince(start), kTasks);

    start = Clock::now();
    for (int i = 0; i < kTasks; ++i)
        queue.async([&] { ++counter; });
    // An empty task queued last returns only after those before it have run. It puts their
    // execution inside the measured time and ends their use of the local counter.
    queue.sync([] {});
    printPerItem("async on a serial queue, drained", secondsSince(start), kTasks);
}

void globalTasks()
{
    TaskGroup group;
    const auto start = Clock::now();
    for (int i = 0; i < kTasks; ++i)
        group.async(QueuePriority::Default, [] {});
    group.wait();
    printPerItem("task in a task group", secondsSince(start), kTasks);
}

// Blocks 999 tasks on a semaphore that only the 1000th releases. The run ends only if the pool
// still starts that last task while the others wait, so a pool that never grew past a smaller
// fixed width would hang here.
void waitingTasks()
{
    Semaphore released;
    TaskGroup group;
    const auto start = Clock::now();
    for (int i = 0; i < kWaitingTasks; ++i) {
        group.async(QueuePriority::Default, [&, last = i == kWaitingTasks - 1] {
            if (!last) {
                released.wait();
                return;
            }
            // One signal for each waiting task; with one fewer, a task would stay blocked and the
            // group's wait would never return.
            for (int k = 0; k < kWaitingTasks - 1; ++k)
                released.signal();
        });
    }
    group.wait();
    printPerItem("task waiting for the last one", secondsSince(start), kWaitingTasks);
    std::printf("pool width %d, threads alive afterwards %d\n", WorkerPool::shared().width(),
                WorkerPool::shared().threadCount());
}

// The calls come from a worker because the main thread has to be free to run them in its event
// loop.
void mainQueueRoundTrips()
{
    QEventLoop loop;
    Clock::time_point start;
    globalAsync(QueuePriority::Default, [&] {
        // Set on the worker, so the time it takes to get started there is not counted.
        start = Clock::now();
        for (int i = 0; i < kRoundTrips; ++i)
            MainQueue::sync([] {});
        // Queued behind the round trips, so quit() runs inside exec(), which then returns. The
        // locals captured by reference stay alive until that point.
        MainQueue::async([&] { loop.quit(); });
    });
    loop.exec();
    printPerItem("MainQueue::sync from a worker", secondsSince(start), kRoundTrips);
}

} // namespace

int main(int argc, char *argv[])
{
    // Created first because the event loop of the last benchmark needs an application object.
    QCoreApplication application(argc, argv);
    idleSerialQueues();
    serialQueueTasks();
    globalTasks();
    waitingTasks();
    mainQueueRoundTrips();
    return 0;
}
