/*
 * Checks the text made from a byte count on both sides of each change of unit. The table feeds one
 * test that compares the whole text, so the unit, the rounding and the two decimals are all fixed
 * by it.
 */
#include "platform/ByteSizeText.h"

#include <gtest/gtest.h>

struct ByteSizeCase {
    const char *name;
    std::uint64_t bytes;
    const char *text;
};

class ByteSizeText : public ::testing::TestWithParam<ByteSizeCase> {};

TEST_P(ByteSizeText, UsesTheLargestUnitBelowTheCount)
{
    EXPECT_EQ(platform::byteSizeText(GetParam().bytes).toStdString(), GetParam().text);
}

// The unit is chosen before rounding: 1048575 / 1024 is 1023.999, which prints as 1024.00KiB, not
// 1.00MiB. GiB is the last unit, so 5 << 40 bytes give 5120.00GiB.
INSTANTIATE_TEST_SUITE_P(Boundaries, ByteSizeText,
                         ::testing::Values(ByteSizeCase{"Zero", 0, "0B"}, ByteSizeCase{"LastBytes", 1023, "1023B"},
                                           ByteSizeCase{"FirstKiB", 1024, "1.00KiB"},
                                           ByteSizeCase{"HalfKiB", 1536, "1.50KiB"},
                                           ByteSizeCase{"LastKiB", 1048575, "1024.00KiB"},
                                           ByteSizeCase{"FirstMiB", 1048576, "1.00MiB"},
                                           ByteSizeCase{"LastMiB", 1073741823, "1024.00MiB"},
                                           ByteSizeCase{"FirstGiB", 1073741824, "1.00GiB"},
                                           ByteSizeCase{"Huge", 5ull << 40, "5120.00GiB"}),
                         [](const auto &instance) { return std::string(instance.param.name); });
