#include "SerialQueue.h"

#include "platform/Semaphore.h"
#include "platform/WorkerPool.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// One mutex per queue would triple an idle queue's size; queues share a fixed
// set of mutexes instead, picked by address. They are held only to link and
// unlink a task, so sharing costs next to nothing.
constexpr std::size_t kLockStripes = 64;

std::mutex &stripeLockFor(const void *queue)
{
    // Never destroyed: workers may still drain queues while the process exits.
    static auto *const stripes = new std::array<std::mutex, kLockStripes>;
    return (*stripes)[(reinterpret_cast<std::uintptr_t>(queue) / alignof(std::max_align_t)) % kLockStripes];
}

// The queues whose tasks the calling thread is running, innermost first, to
// catch a task that waits for its own queue.
struct RunningQueue {
    const void *queue;
    const RunningQueue *outer;
};
thread_local const RunningQueue *t_innermostRunning = nullptr;

class RunningMark {
public:
    explicit RunningMark(const void *queue) : _frame{queue, t_innermostRunning} { t_innermostRunning = &_frame; }
    ~RunningMark() { t_innermostRunning = _frame.outer; }
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;

private:
    RunningQueue _frame;
};

[[maybe_unused]] bool isRunningOnThisThread(const void *queue)
{
    for (const RunningQueue *frame = t_innermostRunning; frame; frame = frame->outer) {
        if (frame->queue == queue)
            return true;
    }
    return false;
}

} // namespace

// The queue's tasks as a singly linked list. `busy` is true while a worker drains
// the queue or a sync() caller holds it; an idle queue is always empty.
struct SerialQueue::State {
    struct Node {
        Node *next = nullptr;
        std::function<void()> task;
        Semaphore *syncTurn = nullptr; // set on the node that stands for a waiting sync()
    };

    Node *head = nullptr;
    Node *tail = nullptr;
    bool busy = false;

    std::mutex &lock() const { return stripeLockFor(this); }
    void link(Node *node);
    bool push(Node *node);
    bool claimOrEnqueue(Node *node);
    Node *takeNext();
    bool release();
    void drain();
    static void scheduleDrain(const std::shared_ptr<State> &state);
    static void runHeld(const std::shared_ptr<State> &state, const std::function<void()> &task);
};

// Called with lock() held.
void SerialQueue::State::link(Node *node)
{
    (tail ? tail->next : head) = node;
    tail = node;
}

// Appends a task; true when the queue was idle and needs a worker to drain it.
bool SerialQueue::State::push(Node *node)
{
    std::lock_guard guard(lock());
    link(node);
    const bool wasIdle = !busy;
    busy = true;
    return wasIdle;
}

// Takes an idle queue for the caller (true), or appends the caller's node
// behind the earlier work (false).
bool SerialQueue::State::claimOrEnqueue(Node *node)
{
    std::lock_guard guard(lock());
    if (!busy) {
        busy = true;
        return true;
    }
    link(node);
    return false;
}

// The next node, or null after marking the queue idle.
SerialQueue::State::Node *SerialQueue::State::takeNext()
{
    std::lock_guard guard(lock());
    Node *node = head;
    if (!node) {
        busy = false;
        return nullptr;
    }
    head = node->next;
    if (!head)
        tail = nullptr;
    return node;
}

// Gives the queue up after a sync(); true when work arrived meanwhile and needs
// a worker.
bool SerialQueue::State::release()
{
    std::lock_guard guard(lock());
    busy = head != nullptr;
    return busy;
}

// Runs tasks until the queue is empty or a sync() caller's turn comes; that
// caller then holds the queue and starts the next drain itself.
void SerialQueue::State::drain()
{
    while (Node *node = takeNext()) {
        if (node->syncTurn) {
            node->syncTurn->signal();
            return;
        }
        {
            RunningMark mark(this);
            node->task();
        }
        delete node;
    }
}

void SerialQueue::State::scheduleDrain(const std::shared_ptr<State> &state)
{
    globalAsync(QueuePriority::Default, [state] { state->drain(); });
}

SerialQueue::SerialQueue() : _state(std::make_shared<State>()) {}

void SerialQueue::async(std::function<void()> task)
{
    if (_state->push(new State::Node{nullptr, std::move(task), nullptr}))
        State::scheduleDrain(_state);
}

// Runs a task on the calling thread, which holds the queue, then gives the
// queue up; work that arrived meanwhile goes to a worker.
void SerialQueue::State::runHeld(const std::shared_ptr<State> &state, const std::function<void()> &task)
{
    {
        RunningMark mark(state.get());
        task();
    }
    if (state->release())
        scheduleDrain(state);
}

void SerialQueue::runOrQueue(std::function<void()> task)
{
    // Held for the whole call: the task may release the last owner of the queue.
    const std::shared_ptr<State> state = _state;
    auto node = std::make_unique<State::Node>(State::Node{nullptr, std::move(task), nullptr});
    if (!state->claimOrEnqueue(node.get())) {
        // Whoever holds the queue (a drain, or a sync() caller) runs it in turn.
        node.release();
        return;
    }
    State::runHeld(state, node->task);
}

void SerialQueue::sync(const std::function<void()> &task)
{
    Q_ASSERT_X(!isRunningOnThisThread(_state.get()), "SerialQueue::sync", "a task waits for its own queue");
    // Held for the whole call: the task may release the last owner of the queue.
    const std::shared_ptr<State> state = _state;
    Semaphore turn;
    State::Node syncNode{nullptr, {}, &turn};
    if (!state->claimOrEnqueue(&syncNode))
        turn.wait();
    State::runHeld(state, task);
}

} // namespace platform
