// The signature bound sums the squared entry differences exactly from the
// packed planes, so it rules out a member exactly when its distance is not
// below the threshold: a looser sum would still decide the same groups (the
// index tests cannot see it), but would let far more members through.

#include "engine/EngIndexBounds.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <utility>

namespace {

using Packed = EngPackedPicture;
constexpr std::size_t kEntries = Packed::kHeadWords * Packed::kBitsPerWord; // a signature that fits the head

using Entries = std::array<int, kEntries>;

// Planes and norm of entries of -2 to 2, one bit per entry, as the index packs them.
Packed::Head headOf(const Entries &entries)
{
    Packed::Head head{};
    double squares = 0;
    for (std::size_t j = 0; j < kEntries; ++j) {
        const std::uint64_t bit = std::uint64_t{1} << (j % Packed::kBitsPerWord);
        const std::size_t word = j / Packed::kBitsPerWord;
        head.planes[0][word] |= entries[j] > 0 ? bit : 0;
        head.planes[1][word] |= entries[j] < 0 ? bit : 0;
        head.planes[2][word] |= std::abs(entries[j]) == 2 ? bit : 0;
        squares += entries[j] * entries[j];
    }
    head.norm = std::sqrt(squares);
    return head;
}

// The squared distance entry by entry; with the fix for texts a jump
// between 0 and +-2 counts 3.
std::uint64_t squaredDifference(const Entries &a, const Entries &b, bool fixForTexts)
{
    std::uint64_t sum = 0;
    for (std::size_t j = 0; j < kEntries; ++j) {
        const bool textJump = a[j] * b[j] == 0 && std::abs(a[j] - b[j]) == 2;
        const int difference = fixForTexts && textJump ? 3 : a[j] - b[j];
        sum += static_cast<std::uint64_t>(difference * difference);
    }
    return sum;
}

Entries randomEntries(std::mt19937 &random)
{
    std::uniform_int_distribution<int> entry(-2, 2);
    Entries entries;
    for (int &each : entries)
        each = entry(random);
    return entries;
}

EngIndexQuery queryOf(const Packed::Head &head, double threshold, bool fixForTexts)
{
    EngIndexQuery query;
    query.picture.head = head;
    query.threshold = threshold;
    query.strongAgainstZero = fixForTexts ? 3 * 3 - 1 : 2 * 2 - 1;
    return query;
}

class IndexBounds : public ::testing::TestWithParam<bool> {};

TEST_P(IndexBounds, HeadSquaresAreTheExactSquaredDistance)
{
    const bool fixForTexts = GetParam();
    const std::uint64_t strongAgainstZero = queryOf({}, 0, fixForTexts).strongAgainstZero;
    std::mt19937 random(7);
    for (int pair = 0; pair < 200; ++pair) {
        const Entries a = randomEntries(random), b = randomEntries(random);
        EXPECT_EQ(EngIndexBounds::headSquaresWordByWord(headOf(a), headOf(b), strongAgainstZero),
                  squaredDifference(a, b, fixForTexts));
    }
}

TEST_P(IndexBounds, DistanceBoundRulesOutExactlyAtTheThreshold)
{
    const bool fixForTexts = GetParam();
    std::mt19937 random(11);
    for (int pair = 0; pair < 50; ++pair) {
        const Entries a = randomEntries(random), b = randomEntries(random);
        const Packed::Head mine = headOf(a), theirs = headOf(b);
        const double distance = std::sqrt(static_cast<double>(squaredDifference(a, b, fixForTexts))) / (mine.norm + theirs.norm);
        const std::pair<double, bool> cases[] = {{distance * (1 + 1e-12), true}, {distance * (1 - 1e-6), false}};
        for (const auto &[threshold, mayBeBelow] : cases) {
            const EngIndexQuery query = queryOf(mine, threshold, fixForTexts);
            EXPECT_EQ(EngIndexBounds::distanceMayBeBelow(query, theirs, nullptr, EngIndexBounds::headSquaresWordByWord),
                      mayBeBelow)
                << "distance " << distance << ", threshold " << threshold;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FixForTexts, IndexBounds, ::testing::Bool(),
                         [](const auto &instance) { return instance.param ? "WithTextFix" : "WithoutTextFix"; });

} // namespace
