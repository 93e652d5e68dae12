// The kernel choice takes the fastest way the processor runs, and a test may
// choose another only where the processor runs it.

#include "src/kernels.h"

#include <gtest/gtest.h>

namespace {

int bitCount() { return 2; }
int plain() { return 3; }

// Three ways of which this "processor" lacks the fastest's instructions.
struct Ways {
    enum class Kernel { Lanes, BitCount, Plain };
    using Function = int (*)();
    static constexpr Kernel kFastestFirst[] = {Kernel::Lanes, Kernel::BitCount, Kernel::Plain};
    static Function function(Kernel kernel)
    {
        switch (kernel) {
        case Kernel::Lanes:
            return nullptr;
        case Kernel::BitCount:
            return bitCount;
        case Kernel::Plain:
            return plain;
        }
        return nullptr;
    }
};

using Choice = SigKernelChoice<Ways>;
using Kernel = Ways::Kernel;

TEST(KernelChoice, StartsWithTheFastestTheProcessorRuns)
{
    EXPECT_EQ(Choice::fastest(), &bitCount);
    EXPECT_EQ(Choice().chosen(), &bitCount);
}

TEST(KernelChoice, ChoosesAnotherOnlyWhereTheProcessorRunsIt)
{
    Choice choice;
    EXPECT_TRUE(choice.choose(Kernel::Plain));
    EXPECT_EQ(choice.chosen(), &plain);
    EXPECT_FALSE(choice.choose(Kernel::Lanes));
    EXPECT_EQ(choice.chosen(), &plain); // kept
    EXPECT_EQ(Choice::fastest(), &bitCount); // one object's choice changes no other's
}

} // namespace
