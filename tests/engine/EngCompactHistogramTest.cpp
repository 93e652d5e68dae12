// A record's compact colour counts must come back exactly: the histogram test
// compares them to the last pixel.

#include "engine/EngCompactHistogram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <utility>

namespace {

bool sameHistograms(const SigHistogram_ &a, const SigHistogram_ &b)
{
    return a.sizeof_pixels == b.sizeof_pixels && a.sizeof_panels == b.sizeof_panels
        && std::memcmp(a.valueCount, b.valueCount, sizeof(a.valueCount)) == 0;
}

// Counts at every length of the encoding, up to a 10000 x 10000 picture of one colour.
SigHistogram_ countsOfEveryLength()
{
    const std::int32_t counts[] = {0, 1, 127, 128, 16383, 16384, 2097151, 2097152, 100000000};
    SigHistogram_ histogram{};
    histogram.sizeof_pixels = 100000000;
    histogram.sizeof_panels = 3;
    for (int panel = 0; panel < 3; ++panel)
        for (int value = 0; value < 256; ++value)
            histogram.valueCount[panel][value] = counts[(value * 7 + panel) % std::size(counts)];
    return histogram;
}

// What a store reads back: the same bytes, made full again.
std::optional<SigHistogram_> throughBytes(const EngCompactHistogram &compact)
{
    const std::optional<EngCompactHistogram> read = EngCompactHistogram::fromBytes(compact.bytes());
    if (!read)
        return std::nullopt;
    return read->expanded();
}

TEST(CompactHistogram, GivesBackEveryCountExactly)
{
    const SigHistogram_ histogram = countsOfEveryLength();
    const EngCompactHistogram compact(histogram);
    EXPECT_TRUE(sameHistograms(compact.expanded(), histogram));
    const std::optional<SigHistogram_> read = throughBytes(compact);
    ASSERT_TRUE(read);
    EXPECT_TRUE(sameHistograms(*read, histogram));
}

TEST(CompactHistogram, AClearedHistogramStaysCleared)
{
    const SigHistogram_ cleared{};
    for (const EngCompactHistogram &compact : {EngCompactHistogram(cleared), EngCompactHistogram()}) {
        EXPECT_TRUE(sameHistograms(compact.expanded(), cleared));
        const std::optional<SigHistogram_> read = throughBytes(compact);
        ASSERT_TRUE(read);
        EXPECT_TRUE(sameHistograms(*read, cleared));
    }
}

// Bytes from a damaged or forged store never become counts.
TEST(CompactHistogram, BytesNoHistogramGivesAreRefused)
{
    const QByteArray sound = EngCompactHistogram(countsOfEveryLength()).bytes();
    QByteArray fourPanels;
    fourPanels.append(char(1)).append(char(kSigHistogramPanels + 1));
    // One panel whose first step goes below zero: -1 folds to 1.
    QByteArray belowZero;
    belowZero.append(char(1)).append(char(1)).append(char(1)).append(QByteArray(255, '\0'));
    // One panel whose counts climb past what a panel holds: 2^31 in steps of 2^24.
    QByteArray pastAPanel;
    pastAPanel.append(char(1)).append(char(1));
    for (int value = 0; value < 256; ++value)
        pastAPanel.append("\x80\x80\x80\x10", 4); // 2^25 folded, a step of 2^24
    const std::pair<const char *, QByteArray> refused[] = {
        {"cut short", sound.left(sound.size() - 1)},
        {"a byte too many", sound + '\0'},
        {"no more than a pixel count", QByteArray(1, '\1')},
        {"a number that never ends", QByteArray(12, '\x80')},
        {"more panels than there are", fourPanels},
        {"a count below zero", belowZero},
        {"a count past a panel", pastAPanel},
    };
    for (const auto &[name, bytes] : refused)
        EXPECT_FALSE(EngCompactHistogram::fromBytes(bytes)) << name;
}

} // namespace
