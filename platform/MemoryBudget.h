#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

// An amount of memory that tasks working at the same time share: each takes
// its cost before it starts and gives it back when done, so that more workers
// never multiply the peak without limit. A cost above the whole budget takes
// the whole budget, so such work still runs, alone. Those asking are served in
// the order they asked, so a large cost is never passed over for ever by
// small ones. Thread-safe.
class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t bytes) : _total(bytes) {}
    MemoryBudget(const MemoryBudget &) = delete;
    MemoryBudget &operator=(const MemoryBudget &) = delete;

    // The machine's physical memory in bytes.
    static std::uint64_t physicalMemory();

    // Shares asked for and not yet given (for diagnostics and tests).
    int waitingCount();

    // Holds its part of the budget while it lives. The wait for it holds the
    // waiting worker too: work that has no memory to run must not make the
    // pool start more work.
    class Share {
    public:
        Share(MemoryBudget &budget, std::uint64_t bytes);
        ~Share();
        Share(const Share &) = delete;
        Share &operator=(const Share &) = delete;

    private:
        MemoryBudget &_budget;
        std::uint64_t _taken;
    };

private:
    std::uint64_t take(std::uint64_t bytes);
    void giveBack(std::uint64_t bytes);

    const std::uint64_t _total;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::uint64_t _used = 0;
    std::uint64_t _nextTicket = 0;
    std::uint64_t _serving = 0; // the ticket whose turn it is
};

} // namespace platform
