#include "platform/MemoryBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using platform::MemoryBudget;

namespace {

constexpr std::uint64_t kBudget = 100;

void waitUntilWaiting(MemoryBudget &budget, int count)
{
    while (budget.waitingCount() < count)
        std::this_thread::yield();
}

TEST(MemoryBudget, SharesThatFitRunTogether)
{
    MemoryBudget budget(kBudget);
    MemoryBudget::Share first(budget, 60);
    MemoryBudget::Share second(budget, 40);
    EXPECT_EQ(budget.waitingCount(), 0);
}

// A share above the whole budget waits until it has the budget alone, and
// then runs; a share asked for after it waits behind it even where it would
// fit, so small shares never keep a large one waiting for ever.
TEST(MemoryBudget, ShareAboveTheBudgetRunsAloneAndInTurn)
{
    MemoryBudget budget(kBudget);
    std::optional<MemoryBudget::Share> held(std::in_place, budget, 60);
    std::atomic<bool> largeRan = false;
    std::atomic<bool> smallRan = false;
    std::thread large([&] {
        MemoryBudget::Share share(budget, 10 * kBudget);
        largeRan = true;
        EXPECT_FALSE(smallRan);
    });
    waitUntilWaiting(budget, 1);
    std::thread small([&] {
        MemoryBudget::Share share(budget, 10);
        smallRan = true;
    });
    waitUntilWaiting(budget, 2);
    EXPECT_FALSE(largeRan);
    EXPECT_FALSE(smallRan);
    held.reset();
    large.join();
    small.join();
    EXPECT_TRUE(largeRan);
    EXPECT_TRUE(smallRan);
}

TEST(MemoryBudget, KnowsThePhysicalMemory)
{
    EXPECT_GT(MemoryBudget::physicalMemory(), 0u);
}

} // namespace
