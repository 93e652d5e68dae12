#include "Semaphore.h"

#include "platform/BlockingScope.h"

namespace platform {

void Semaphore::signal()
{
    // Notified under the lock, so a waiter cannot return and destroy the
    // semaphore before the notification is done.
    std::lock_guard lock(_mutex);
    ++_count;
    _available.notify_one();
}

void Semaphore::wait()
{
    if (tryTake())
        return;
    BlockingScope blocking;
    std::unique_lock lock(_mutex);
    _available.wait(lock, [this] { return _count > 0; });
    --_count;
}

bool Semaphore::tryTake()
{
    std::lock_guard lock(_mutex);
    if (_count == 0)
        return false;
    --_count;
    return true;
}

} // namespace platform
