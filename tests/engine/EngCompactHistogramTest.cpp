// A record's compact colour counts must come back exactly: the histogram test
// compares them to the last pixel.

#include "engine/EngCompactHistogram.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool sameHistograms(const SigHistogram_ &a, const SigHistogram_ &b)
{
    return a.sizeof_pixels == b.sizeof_pixels && a.sizeof_panels == b.sizeof_panels
        && std::memcmp(a.valueCount, b.valueCount, sizeof(a.valueCount)) == 0;
}

TEST(CompactHistogram, GivesBackEveryCountExactly)
{
    // Counts at every length of the encoding, up to a 10000 x 10000 picture of one colour.
    const std::int32_t counts[] = {0, 1, 127, 128, 16383, 16384, 2097151, 2097152, 100000000};
    SigHistogram_ histogram{};
    histogram.sizeof_pixels = 100000000;
    histogram.sizeof_panels = 3;
    for (int panel = 0; panel < 3; ++panel)
        for (int value = 0; value < 256; ++value)
            histogram.valueCount[panel][value] = counts[(value * 7 + panel) % std::size(counts)];
    EXPECT_TRUE(sameHistograms(EngCompactHistogram(histogram).expanded(), histogram));
}

TEST(CompactHistogram, AClearedHistogramStaysCleared)
{
    const SigHistogram_ cleared{};
    EXPECT_TRUE(sameHistograms(EngCompactHistogram(cleared).expanded(), cleared));
    EXPECT_TRUE(sameHistograms(EngCompactHistogram().expanded(), cleared));
}

} // namespace
