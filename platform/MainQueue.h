#pragma once

#include <functional>

namespace platform {

// The GUI thread's queue. Needs the QCoreApplication (or a subclass) to exist.
// Thread-safe; tasks run in the order they were queued, from the application's
// event loop.
class MainQueue {
public:
    // Queues `task` and returns at once.
    static void async(std::function<void()> task);

    // Runs `task` on the GUI thread and returns when it is done: inline when
    // called there, otherwise queued behind earlier tasks while the caller waits
    // (so the GUI thread must not be waiting for the caller).
    static void sync(const std::function<void()> &task);

    static bool isCurrentThread();
};

} // namespace platform
