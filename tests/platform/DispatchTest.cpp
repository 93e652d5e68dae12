#include "platform/Dispatch.h"
#include "tests/support/TestApplication.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// More tasks than any test machine has cores, so that a pool that lets
// waiting tasks occupy its threads runs out of them.
constexpr int kManyTasks = 64;

// Runs the GUI thread's event loop until every task of the group has finished.
void waitServingMainQueue(TaskGroup &group)
{
    testsupport::testApplication<QCoreApplication>();
    QEventLoop loop;
    globalAsync(QueuePriority::Default, [&] {
        group.wait();
        MainQueue::async([&] { loop.quit(); });
    });
    loop.exec();
}

// Waits without a pool-aware wait, as a busy task does.
void spinUntil(const std::atomic<bool> &flag)
{
    while (!flag.load())
        std::this_thread::yield();
}

} // namespace

TEST(SerialQueue, KeepsEachProducersOrderAndRunsOneTaskAtATime)
{
    constexpr int kProducers = 4;
    constexpr int kTasksEach = 300;
    SerialQueue queue;
    std::vector<std::vector<int>> seen(kProducers); // written only by queue tasks
    int total = 0;
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    const auto record = [&](int producer, int step) {
        overlapped = overlapped || inside.fetch_add(1) != 0;
        seen[producer].push_back(step);
        ++total;
        inside.fetch_sub(1);
    };

    TaskGroup producers;
    for (int producer = 0; producer < kProducers; ++producer) {
        producers.async(QueuePriority::Default, [&, producer] {
            for (int step = 0; step < kTasksEach; ++step) {
                if (step % 3 == 0)
                    queue.sync([&] { record(producer, step); });
                else
                    queue.async([&, producer, step] { record(producer, step); });
            }
        });
    }
    producers.wait();
    queue.sync([&] { EXPECT_EQ(total, kProducers * kTasksEach); });

    EXPECT_FALSE(overlapped);
    std::vector<int> expected(kTasksEach);
    for (int step = 0; step < kTasksEach; ++step)
        expected[step] = step;
    for (const auto &steps : seen)
        EXPECT_EQ(steps, expected);
}

TEST(SerialQueue, SyncRunsOnTheCallingThreadAfterEarlierWork)
{
    SerialQueue queue;
    std::vector<int> order;
    const auto testThread = std::this_thread::get_id();
    queue.sync([&] {
        EXPECT_EQ(std::this_thread::get_id(), testThread);
        order.push_back(0);
    });

    // Busy queue: the caller waits behind the running task, then runs its own.
    Semaphore started, gate, entering, done;
    queue.async([&] {
        started.signal();
        gate.wait();
        order.push_back(1);
    });
    started.wait();
    std::thread::id callerThread, ranOn;
    globalAsync(QueuePriority::Default, [&] {
        callerThread = std::this_thread::get_id();
        entering.signal();
        queue.sync([&] {
            ranOn = std::this_thread::get_id();
            order.push_back(2);
        });
        done.signal();
    });
    entering.wait();
    gate.signal();
    done.wait();

    EXPECT_EQ(ranOn, callerThread);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(SerialQueue, LaterTasksWaitForARunningSync)
{
    SerialQueue queue;
    std::vector<int> order;
    queue.sync([&] {
        queue.async([&] { order.push_back(2); });
        order.push_back(1);
    });
    queue.sync([&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SerialQueue, RunOrQueueRunsAtOnceOnAnIdleQueueAndKeepsItsPlaceOnABusyOne)
{
    SerialQueue queue;
    std::vector<int> order;
    const auto testThread = std::this_thread::get_id();
    queue.runOrQueue([&] {
        EXPECT_EQ(std::this_thread::get_id(), testThread);
        order.push_back(0);
    });
    EXPECT_EQ(order, (std::vector<int>{0})); // already ran

    Semaphore started, gate;
    queue.async([&] {
        started.signal();
        gate.wait();
        order.push_back(1);
    });
    started.wait();
    queue.runOrQueue([&] { order.push_back(2); });
    gate.signal();
    queue.sync([&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(SerialQueue, QueuedWorkOutlivesTheQueue)
{
    Semaphore gate, finished;
    std::vector<int> order;
    {
        SerialQueue queue;
        queue.async([&] { gate.wait(); });
        queue.async([&] { order.push_back(1); });
        queue.async([&] {
            order.push_back(2);
            finished.signal();
        });
    }
    gate.signal();
    finished.wait();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// An idle queue is a 16-byte handle and a 48-byte heap block; dispatchbench
// prints the measured figures.
TEST(SerialQueue, ManyIdleQueuesCostNoThreads)
{
    constexpr int kQueues = 100'000;
    constexpr int kUsedEvery = 10'000;
    std::vector<std::unique_ptr<SerialQueue>> queues(kQueues);
    for (auto &queue : queues)
        queue = std::make_unique<SerialQueue>();
    const int threadsBefore = WorkerPool::shared().threadCount();

    std::atomic<int> ran = 0;
    for (int i = 0; i < kQueues; i += kUsedEvery)
        queues[i]->async([&] { ++ran; });
    for (int i = 0; i < kQueues; i += kUsedEvery)
        queues[i]->sync([] {});

    EXPECT_EQ(ran, kQueues / kUsedEvery);
    EXPECT_LE(WorkerPool::shared().threadCount(), threadsBefore + WorkerPool::shared().width());
}

TEST(LazySerialQueue, ThreadsAskingFirstTogetherGetOneQueue)
{
    LazySerialQueue lazy;
    std::vector<SerialQueue *> got(kManyTasks);
    TaskGroup askers;
    for (int i = 0; i < kManyTasks; ++i)
        askers.async(QueuePriority::Default, [&, i] { got[i] = &lazy.get(); });
    askers.wait();
    for (SerialQueue *queue : got)
        EXPECT_EQ(queue, got.front());
}

TEST(MainQueue, SyncOnTheGuiThreadRunsInline)
{
    testsupport::testApplication<QCoreApplication>();
    bool ran = false;
    MainQueue::sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainQueue, TasksFromWorkersRunOnTheGuiThreadInOrder)
{
    const auto guiThread = std::this_thread::get_id();
    std::vector<int> order;
    bool allOnGuiThread = true;
    const auto step = [&](int n) {
        allOnGuiThread = allOnGuiThread && std::this_thread::get_id() == guiThread;
        order.push_back(n);
    };

    TaskGroup worker;
    worker.async(QueuePriority::Default, [&] {
        MainQueue::async([&] { step(1); });
        MainQueue::async([&] { step(2); });
        MainQueue::sync([&] { step(3); });
        order.push_back(4); // the GUI thread is waiting in its loop, not touching `order`
    });
    waitServingMainQueue(worker);

    EXPECT_TRUE(allOnGuiThread);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

// Every way a task can wait: kManyTasks - 1 tasks wait, and only the last task
// can let them go, so each must get a thread while the others wait.
struct Barrier {
    virtual ~Barrier() = default;
    virtual void wait() = 0;
    virtual void releaseAll(int waiters) = 0;
};

struct SemaphoreBarrier : Barrier {
    Semaphore semaphore;
    void wait() override { semaphore.wait(); }
    void releaseAll(int waiters) override
    {
        for (int i = 0; i < waiters; ++i)
            semaphore.signal();
    }
};

// The waiters queue behind a task that the last one lets finish.
struct SerialQueueBarrier : Barrier {
    SerialQueue queue;
    Semaphore gate;
    SerialQueueBarrier()
    {
        queue.async([this] { gate.wait(); });
    }
    void wait() override
    {
        queue.sync([] {});
    }
    void releaseAll(int) override { gate.signal(); }
};

// A wait the layer does not know, made pool-aware by a BlockingScope.
struct ConditionBarrier : Barrier {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    void wait() override
    {
        BlockingScope blocking;
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return open; });
    }
    void releaseAll(int) override
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }
};

// Each waiter waits for a task group of its own, whose task needs a thread too.
struct NestedGroupBarrier : Barrier {
    Semaphore lastStarted;
    void wait() override
    {
        TaskGroup inner;
        inner.async(QueuePriority::Default, [this] {
            lastStarted.wait();
            lastStarted.signal();
        });
        inner.wait();
    }
    void releaseAll(int) override { lastStarted.signal(); }
};

struct BarrierCase {
    const char *name;
    std::unique_ptr<Barrier> (*make)();
};

class PoolWithWaitingTasks : public ::testing::TestWithParam<BarrierCase> {};

TEST_P(PoolWithWaitingTasks, DoesNotStarve)
{
    const auto barrier = GetParam().make();
    std::atomic<int> finished = 0;
    TaskGroup tasks;
    for (int i = 0; i < kManyTasks; ++i) {
        tasks.async(QueuePriority::Default, [&, last = i == kManyTasks - 1] {
            if (last)
                barrier->releaseAll(kManyTasks - 1);
            else
                barrier->wait();
            ++finished;
        });
    }
    tasks.wait();
    EXPECT_EQ(finished, kManyTasks);
}

template<typename T>
std::unique_ptr<Barrier> make()
{
    return std::make_unique<T>();
}

INSTANTIATE_TEST_SUITE_P(Waits, PoolWithWaitingTasks,
                         ::testing::Values(BarrierCase{"Semaphore", make<SemaphoreBarrier>},
                                           BarrierCase{"SerialQueueSync", make<SerialQueueBarrier>},
                                           BarrierCase{"BlockingScope", make<ConditionBarrier>},
                                           BarrierCase{"NestedTaskGroup", make<NestedGroupBarrier>}),
                         [](const auto &instance) { return std::string(instance.param.name); });

// The shape of a scan: one task waits for folder tasks, which wait on a shared
// serial queue (and, inside it, on a per-item queue) and on the GUI thread.
TEST(WorkerPool, ScanShapedWorkCompletes)
{
    constexpr int kFolders = 8;
    constexpr int kPicturesEach = 25;
    SerialQueue grouping;
    std::vector<std::unique_ptr<LazySerialQueue>> groups(kFolders);
    for (auto &group : groups)
        group = std::make_unique<LazySerialQueue>();
    int grouped = 0;
    int progressCalls = 0;
    bool completed = false;

    TaskGroup scan;
    scan.async(QueuePriority::Default, [&] {
        TaskGroup folders;
        for (int folder = 0; folder < kFolders; ++folder) {
            folders.async(QueuePriority::Default, [&, folder] {
                for (int picture = 0; picture < kPicturesEach; ++picture) {
                    grouping.sync([&] {
                        SerialQueue &group = groups[(folder + picture) % kFolders]->get();
                        group.async([] {});
                        group.sync([&] { ++grouped; });
                    });
                    MainQueue::sync([&] { ++progressCalls; });
                }
            });
        }
        folders.wait();
        MainQueue::async([&] { completed = progressCalls == kFolders * kPicturesEach; });
    });
    waitServingMainQueue(scan);

    grouping.sync([&] { EXPECT_EQ(grouped, kFolders * kPicturesEach); });
    EXPECT_TRUE(completed);
}

// A process limit refuses new threads: the work waits for the threads there
// are, and the program goes on.
TEST(WorkerPool, PoolThatCannotStartMoreThreadsStillFinishes)
{
    constexpr int kWidth = 4;
    auto started = std::make_shared<std::atomic<int>>(0);
    // Never destroyed, as pools are not: its idle thread refers to it.
    auto *pool = new WorkerPool(kWidth, [started](const std::function<void()> &body) {
        return (*started)++ == 0 && WorkerPool::startDetachedThread(body);
    });
    // The first task holds its thread until every task is queued, so the pool
    // asks for more threads and is refused.
    std::promise<void> allQueued;
    const std::shared_future<void> queued = allQueued.get_future().share();
    Semaphore finished;
    std::atomic<int> ran = 0;
    for (int i = 0; i < kManyTasks; ++i) {
        pool->submit(QueuePriority::Default, [&] {
            queued.wait();
            if (++ran == kManyTasks)
                finished.signal();
        });
    }
    allQueued.set_value();
    finished.wait();
    EXPECT_EQ(ran, kManyTasks);
    EXPECT_EQ(pool->threadCount(), 1);
    EXPECT_GT(*started, 1);
}

// What a task captured goes when the task is done, also for the first task
// of a new thread, whose body lives as long as the thread: a scan's task holds
// the scan's context and store, which must close while the thread idles.
TEST(WorkerPool, ATaskThatStartedAThreadLetsGoOfWhatItCaptured)
{
    // Never destroyed, as pools are not: its idle thread refers to it.
    auto *pool = new WorkerPool(1);
    auto captured = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = captured;
    Semaphore ran;
    pool->submit(QueuePriority::Default, [captured = std::move(captured), &ran] { ran.signal(); });
    ran.wait();
    // The task signals before it ends; give it the moment to return (the
    // limit only guards against a hang).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!watch.expired() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(pool->threadCount(), 1);
}

TEST(WorkerPool, BackgroundWorkWaitsForQueuedDefaultWork)
{
    WorkerPool &pool = WorkerPool::shared();
    const int width = pool.width();
    // Busy tasks fill every running slot, so what is queued next waits its turn.
    std::vector<std::unique_ptr<std::atomic<bool>>> release;
    for (int i = 0; i < width; ++i)
        release.push_back(std::make_unique<std::atomic<bool>>(false));
    std::atomic<int> busy = 0;
    TaskGroup tasks;
    for (int i = 0; i < width; ++i) {
        tasks.async(QueuePriority::Default, [&, i] {
            ++busy;
            spinUntil(*release[i]);
        });
    }
    while (busy < width)
        std::this_thread::yield();

    std::mutex mutex;
    std::vector<QueuePriority> order;
    std::atomic<int> ran = 0;
    for (QueuePriority priority : {QueuePriority::Background, QueuePriority::Default}) {
        tasks.async(priority, [&, priority] {
            std::lock_guard lock(mutex);
            order.push_back(priority);
            ++ran;
        });
    }
    // One slot frees up: it takes the queued tasks one after the other.
    release[0]->store(true);
    while (ran < 2)
        std::this_thread::yield();
    for (auto &flag : release)
        flag->store(true);
    tasks.wait();

    EXPECT_EQ(order, (std::vector<QueuePriority>{QueuePriority::Default, QueuePriority::Background}));
}

TEST(TaskGroup, WaitReturnsWhenEveryTaskHasFinished)
{
    TaskGroup group;
    group.wait(); // an empty group is done at once

    std::atomic<int> ran = 0;
    for (int round = 1; round <= 2; ++round) {
        for (int i = 0; i < kManyTasks; ++i)
            group.async(i % 2 ? QueuePriority::Default : QueuePriority::Background, [&] { ++ran; });
        group.wait();
        EXPECT_EQ(ran, round * kManyTasks);
    }
}

TEST(Semaphore, StartsWithItsInitialCount)
{
    Semaphore semaphore(2);
    semaphore.wait();
    semaphore.wait();
    globalAsync(QueuePriority::Default, [&] { semaphore.signal(); });
    semaphore.wait();
}
