/*
 * Shares out a fixed number of bytes in ticket order. Constructing a Share blocks in take until
 * its turn has come and its cost fits; destroying it returns that cost and wakes the waiters to
 * check again.
 */
#include "MemoryBudget.h"

#include <algorithm>
#include <unistd.h>

namespace platform {

std::uint64_t MemoryBudget::physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

std::uint64_t MemoryBudget::take(std::uint64_t bytes)
{
    // With a total of 100, a request for 250 costs 100, so it waits until nothing is in use.
    const std::uint64_t cost = std::min(bytes, _total);
    std::unique_lock lock(_mutex);
    const std::uint64_t ticket = _nextTicket++;
    _changed.wait(lock, [&] { return _serving == ticket && _used + cost <= _total; });
    ++_serving;
    _used += cost;
    // The next in line may fit beside this one.
    _changed.notify_all();
    // The capped cost goes back to the Share, since returning the full request would wrap _used
    // below zero.
    return cost;
}

int MemoryBudget::waitingCount()
{
    std::lock_guard lock(_mutex);
    return static_cast<int>(_nextTicket - _serving);
}

void MemoryBudget::giveBack(std::uint64_t bytes)
{
    std::lock_guard lock(_mutex);
    _used -= bytes;
    _changed.notify_all();
}

MemoryBudget::Share::Share(MemoryBudget &budget, std::uint64_t bytes) : _budget(budget), _taken(budget.take(bytes)) {}

MemoryBudget::Share::~Share()
{
    _budget.giveBack(_taken);
}

} // namespace platform
