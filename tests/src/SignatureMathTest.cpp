// Quantisation, central value, signature distance and histogram test, on
// records built by hand.

#include "src/signature.h"
#include "src/distance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace {

// Builds signatures and difference vectors by hand, so the arithmetic can be checked without any
// picture. Signatures made by signature() belong to the fixture and stay valid until TearDown;
// quantised() releases its own.
class SignatureMath : public ::testing::Test {
protected:
    SigContext_ context{};
    // Tests hold pointers to several elements at once. A deque keeps them valid when more are
    // appended, where a vector could move its elements.
    std::deque<SigSignature_> owned; // stable addresses

    void SetUp() override
    {
        sig_context_init(&context);
        // With the cutoff at 0 just a difference of exactly 0 becomes 0; tests about the cutoff
        // set their own.
        sig_set_noise_cutoff(&context, 0.0);
    }
    void TearDown() override
    {
        for (SigSignature_ &signature : owned)
            sig_signature_release(&context, &signature);
    }

    // Returns a pointer into owned, which the caller must not release.
    const SigSignature_ *signature(const std::vector<int> &entries)
    {
        SigSignature_ s;
        sig_signature_init(&context, &s);
        s.sizeof_vec = entries.size();
        // A separate heap buffer, because TearDown passes it to sig_signature_release.
        s.vec = static_cast<std::int8_t *>(std::malloc(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i)
            s.vec[i] = static_cast<std::int8_t>(entries[i]);
        // Copies the record but not its buffer, so the stored copy is the one that gets released
        // and the local s must not be.
        owned.push_back(s);
        return &owned.back();
    }

    // Runs one quantisation and returns the entries as ints, which GoogleTest prints as numbers.
    // The differences are taken by value because the record needs a pointer it may write through.
    std::vector<int> quantised(std::vector<double> differences)
    {
        // Borrows the vector's memory, so this record is never released.
        SigDiffVec_ diffvec{differences.size(), differences.size(), differences.data()};
        SigSignature_ s;
        sig_signature_init(&context, &s);
        EXPECT_EQ(sig_fill_signature_from_diffvec(&context, &s, &diffvec), 0);
        std::vector<int> entries(s.vec, s.vec + s.sizeof_vec);
        sig_signature_release(&context, &s);
        return entries;
    }
};

TEST_F(SignatureMath, QuantisationSplitsEachSignAtItsCentralValue)
{
    // Highs (3, 5, 7) split at 6; lows (-1, -4) split at their mean -2.5.
    EXPECT_EQ(quantised({3.0, -1.0, 0.0, 5.0, 7.0, -4.0}), (std::vector<int>{1, -1, 0, 1, 2, -2}));
    // A single value is its own central value, and a value that equals the split counts as weak:
    // 1, not 2.
    EXPECT_EQ(quantised({4.5}), std::vector<int>{1});
    EXPECT_EQ(quantised({0.0, 0.0}), (std::vector<int>{0, 0}));
}

TEST_F(SignatureMath, NoiseCutoffMakesSmallDifferencesZero)
{
    sig_set_noise_cutoff(&context, 2.0);
    // The cutoff itself counts as noise, so 2.0 and -2.0 become 0. They also leave the split: -3
    // is then the only low and gets -1, whereas with -2 included the lows would split at -2.5 and
    // it would be -2.
    EXPECT_EQ(quantised({2.0, -2.0, 2.5, -3.0, 9.0}), (std::vector<int>{0, 0, 1, -1, 2}));
}

struct CentralCase {
    const char *name;
    std::vector<double> values;
    double expected;
};

class CentralValue : public ::testing::TestWithParam<CentralCase> {};

TEST_P(CentralValue, OfUnsortedValues)
{
    std::vector<double> values = GetParam().values;
    EXPECT_EQ(sig_central_value(values.data(), values.size()), GetParam().expected);
    // The function may reorder the array it is given but must not change, lose or repeat a value.
    EXPECT_TRUE(std::is_permutation(values.begin(), values.end(), GetParam().values.begin()));
}

// From three values up, the result is the mean of the sorted entries n / 2 and n / 2 + 1, counted
// from 0, so it leans above the usual median. Sorted, 1, 2, 4, 8 gives (4 + 8) / 2 = 6, and 3, 5,
// 7 gives (5 + 7) / 2 = 6. Two values give their mean, one gives itself, none gives 0.
INSTANTIATE_TEST_SUITE_P(Counts, CentralValue,
                         ::testing::Values(CentralCase{"None", {}, 0.0}, CentralCase{"One", {4.0}, 4.0},
                                           CentralCase{"Two", {-1.0, -4.0}, -2.5},
                                           CentralCase{"Three", {7.0, 3.0, 5.0}, 6.0},
                                           CentralCase{"Four", {1.0, 8.0, 2.0, 4.0}, 6.0},
                                           CentralCase{"FiveWithTies", {2.0, 2.0, 9.0, 2.0, 2.0}, 2.0},
                                           CentralCase{"TenShuffled", {9, 1, 8, 2, 7, 3, 6, 10, 4, 5}, 6.5}),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct DifferenceCase {
    const char *name;
    int x, y;
    bool fix;
    int expected;
};

class EntryDifference : public SignatureMath, public ::testing::WithParamInterface<DifferenceCase> {};

// With the fix, a 2 or -2 against a 0 counts as 3 instead of 2.
TEST_P(EntryDifference, MatchesTheTextFixRule)
{
    const DifferenceCase &c = GetParam();
    SigSignature_ result;
    sig_signature_init(&context, &result);
    ASSERT_EQ(sig_signature_difference(&context, &result, signature({c.x}), signature({c.y}), c.fix), 0);
    EXPECT_EQ(result.vec[0], c.expected);
    sig_signature_release(&context, &result);
}

// In the fixed pairs with a zero, the sign follows the nonzero entry and not x - y: 0 against 2
// gives 3, and 0 against -2 gives -3. The other pairs give plain x - y, as in 1 - (-2) = 3.
INSTANTIATE_TEST_SUITE_P(Pairs, EntryDifference,
                         ::testing::Values(DifferenceCase{"TwoZeroFixed", 2, 0, true, 3},
                                           DifferenceCase{"ZeroTwoFixed", 0, 2, true, 3},
                                           DifferenceCase{"MinusTwoZeroFixed", -2, 0, true, -3},
                                           DifferenceCase{"ZeroMinusTwoFixed", 0, -2, true, -3},
                                           DifferenceCase{"TwoZeroPlain", 2, 0, false, 2},
                                           DifferenceCase{"OneMinusTwoFixed", 1, -2, true, 3},
                                           DifferenceCase{"MinusTwoTwo", -2, 2, true, -4}),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(SignatureMath, DistanceBounds)
{
    const auto *zero = signature({0, 0, 0, 0});
    const auto *weak = signature({1, -1, 1, 0});
    const auto *strong = signature({2, -1, 0, 0});
    EXPECT_EQ(sig_signature_distance(&context, weak, weak, true), 0.0);
    // Flat pictures have no structure to share.
    EXPECT_EQ(sig_signature_distance(&context, zero, zero, true), 1.0);
    // Both norms are 0 here, so the quotient would be 0 / 0; the distance is defined as 1 instead.
    EXPECT_EQ(sig_signature_distance(&context, zero, zero, false), 1.0);
    // Against an all-zero signature the difference has the norm of the other one, so the quotient
    // is exactly 1.
    EXPECT_EQ(sig_signature_distance(&context, zero, weak, false), 1.0);
    EXPECT_EQ(sig_signature_distance(&context, zero, weak, true), 1.0);
    EXPECT_EQ(sig_signature_distance(&context, zero, strong, false), 1.0);
    // The fix turns the entry 2 into 3, so the distance is sqrt(9 + 1) / sqrt(4 + 1) = sqrt(2).
    // With the fix on, 1 is therefore not an upper limit.
    EXPECT_GT(sig_signature_distance(&context, zero, strong, true), 1.0);
    // |(1,-1,1,0) - (2,-1,0,0)| = sqrt(2); norms sqrt(3) + sqrt(5).
    EXPECT_DOUBLE_EQ(sig_signature_distance(&context, weak, strong, true), std::sqrt(2.0) / (std::sqrt(3.0) + std::sqrt(5.0)));
}

TEST_F(SignatureMath, NormReadsEntriesAsSigned)
{
    // sqrt(4 + 4 + 1 + 0) = 3. Read as an unsigned byte, -2 would be 254 and swamp the sum.
    EXPECT_EQ(sig_signature_norm(&context, signature({-2, 2, -1, 0})), 3.0);
}

TEST(SignatureMathDeathTest, SignaturesOfDifferentLengthsAreABug)
{
    SigContext_ context{};
    sig_context_init(&context);
    std::int8_t one[1] = {1}, two[2] = {1, 1};
    SigSignature_ a{1, one}, b{2, two};
    // The statement runs in a child process, which must die with *BUG* in its error output; the
    // backslashes make the asterisks literal in the pattern.
    EXPECT_DEATH(sig_signature_distance(&context, &a, &b, true), "\\*BUG\\*");
}

struct BoundCase {
    const char *name;
    double level;
    double expected;
};

class HistogramBound : public ::testing::TestWithParam<BoundCase> {};

// The bound falls in a straight line from 0.015 at level 0 to 0.005 at level 1, so a higher level
// is stricter. The default level is 0.7 held as a float: 0.005 + 0.3 * 0.01 is about 0.008. The
// comparison is exact, so reordering the arithmetic can fail it.
TEST_P(HistogramBound, ExactValues)
{
    EXPECT_EQ(sig_histogram_bound(GetParam().level), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, HistogramBound,
                         ::testing::Values(BoundCase{"LevelZero", 0.0, 0.015},
                                           BoundCase{"LevelOne", 1.0, 0.005},
                                           BoundCase{"DefaultLevel", 0.699999988079071, 0.008000000119209288}),
                         [](const auto &instance) { return std::string(instance.param.name); });

// Puts all the pixels into one value per panel, so each panel holds a single proportion of 1. The
// colour arguments are indexes and must lie in 0 to 255.
SigHistogram_ histogramOf(std::uint64_t pixels, int red, int green, int blue)
{
    SigHistogram_ h;
    sig_histogram_clear(nullptr, &h);
    h.sizeof_pixels = pixels;
    h.sizeof_panels = 3;
    h.valueCount[0][red] = h.valueCount[1][green] = h.valueCount[2][blue] = static_cast<std::int32_t>(pixels);
    return h;
}

TEST(Histogram, DistancesCompareProportionsNotCounts)
{
    const SigHistogram_ small = histogramOf(100, 10, 20, 30);
    const SigHistogram_ large = histogramOf(400, 10, 20, 30);
    double distances[4];
    sig_histogram_distances(&small, &large, distances);
    // The array starts uninitialised, so this also checks that the fourth slot is written, and as
    // 0, for records with three panels.
    EXPECT_EQ(distances[0] + distances[1] + distances[2] + distances[3], 0.0);
    EXPECT_TRUE(sig_histograms_equal(nullptr, &small, &large, 1.0));
}

TEST(Histogram, EqualityAtTheBoundAndClampedLevel)
{
    // Red differs completely: panel 0 distance 2 (1 + 1), mean 2/3.
    const SigHistogram_ a = histogramOf(10, 1, 5, 5);
    const SigHistogram_ b = histogramOf(10, 2, 5, 5);
    double distances[4];
    sig_histogram_distances(&a, &b, distances);
    // Each value adds (p - q)^2 / (p + q), with p and q as shares of the pixels. Red 1 is 1
    // against 0 and red 2 is 0 against 1, so each adds 1.
    EXPECT_EQ(distances[0], 2.0);
    EXPECT_EQ(distances[1], 0.0);
    EXPECT_FALSE(sig_histograms_equal(nullptr, &a, &b, 0.0));

    // One red pixel of 400 moves from 9 to 10.
    SigHistogram_ c = histogramOf(400, 9, 9, 9);
    SigHistogram_ d = c;
    d.valueCount[0][9] -= 1;
    d.valueCount[0][10] += 1;
    sig_histogram_distances(&c, &d, distances);
    // Value 9 has shares 400/400 and 399/400, which gives the first term; value 10 has 0 and
    // 1/400, which gives 1/400. The total is about 0.0025 and its mean over three panels about
    // 0.0008, well under the strictest bound of 0.005.
    EXPECT_DOUBLE_EQ(distances[0], (1 / 400.0) * (1 / 400.0) / (799 / 400.0) + 1 / 400.0);
    EXPECT_TRUE(sig_histograms_equal(nullptr, &c, &d, 1.0));
    // Unclamped, level 7 would put the bound at about -0.055, and no pair could be equal.
    EXPECT_TRUE(sig_histograms_equal(nullptr, &c, &d, 7.0)); // clamped to 1
}

TEST(Histogram, UnfilledHistogramEqualsNothing)
{
    SigHistogram_ empty;
    sig_histogram_clear(nullptr, &empty);
    // The same record on both sides at the most lenient level: without pixels there are no
    // proportions to compare, so the answer is still no.
    EXPECT_FALSE(sig_histograms_equal(nullptr, &empty, &empty, 0.0));
}

} // namespace

namespace {

// The equality test stops summing once the answer is known; it must answer
// exactly as the full sums do, also for pairs right at the bound.
TEST(Histogram, EarlyAnswerAgreesWithTheFullSums)
{
    // The fixed seed makes a failing trial repeatable.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> count(0, 400);
    int equal = 0, unequal = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        SigHistogram_ a, b;
        sig_histogram_clear(nullptr, &a);
        sig_histogram_clear(nullptr, &b);
        a.sizeof_panels = b.sizeof_panels = 3;
        const int spread = 1 + trial % 40; // from near copies to unrelated pictures
        for (int panel = 0; panel < 3; ++panel) {
            for (int value = 0; value < 256; ++value) {
                const int base = count(random);
                a.valueCount[panel][value] = base;
                // Shifts the count by -spread to +spread and stops at 0, since a count can't be
                // negative. With spread 1 the shift is -1, 0 or 1.
                b.valueCount[panel][value] = std::max(0, base + (count(random) % (2 * spread + 1)) - spread);
            }
        }
        // The pixel total comes from panel 0 alone. The other panels have totals of their own, so
        // their shares needn't add up to 1; both sides of the comparison use the same records.
        for (int value = 0; value < 256; ++value) {
            a.sizeof_pixels += static_cast<std::uint64_t>(a.valueCount[0][value]);
            b.sizeof_pixels += static_cast<std::uint64_t>(b.valueCount[0][value]);
        }
        double distances[4];
        sig_histogram_distances(&a, &b, distances);
        const double mean = (distances[0] + distances[1] + distances[2]) / 3;
        // The level whose bound is this very mean, so some pairs sit on it.
        const double level = std::clamp(1 - (mean - 0.005) / 0.009999999999999998, 0.0, 1.0);
        // The nearest doubles on either side of the level catch an early answer that rounds
        // differently from the full sum; 0 and 1 add the two extreme bounds.
        for (double probe : {level, std::nextafter(level, 0.0), std::nextafter(level, 1.0), 0.0, 1.0}) {
            // A mean that lies exactly on the bound counts as equal.
            const bool expected = sig_histogram_bound(std::clamp(probe, 0.0, 1.0)) >= mean;
            ASSERT_EQ(sig_histograms_equal(nullptr, &a, &b, probe), expected) << "trial " << trial;
            (expected ? equal : unequal)++;
        }
    }
    // Guards the test itself: if nearly all the probes gave one answer, agreement would prove
    // little.
    EXPECT_GT(equal, 100);
    EXPECT_GT(unequal, 100);
}

} // namespace

namespace {

// The distance sums its squares on vector lanes; it must equal the norm of
// the difference record, entry rule by entry rule.
TEST(SignatureDistance, EqualsTheNormOfTheDifferenceRecord)
{
    SigContext_ context;
    sig_context_init(&context);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> entry(-2, 2);
    for (int trial = 0; trial < 200; ++trial) {
        // Even trials use one fixed length; odd ones vary it, from 38 in trial 1 to 7364 in trial
        // 199, so the end of the vector falls at different places in the lanes.
        const std::size_t length = trial % 2 == 0 ? 840 : 1 + static_cast<std::size_t>(trial) * 37;
        std::vector<std::int8_t> x(length), y(length);
        for (std::size_t i = 0; i < length; ++i) {
            x[i] = static_cast<std::int8_t>(entry(random));
            // In every third trial y repeats x, which covers a difference of nothing but zeros.
            y[i] = static_cast<std::int8_t>(trial % 3 == 0 ? x[i] : entry(random));
        }
        SigSignature_ a{length, x.data()}, b{length, y.data()};
        for (bool fix : {false, true}) {
            SigSignature_ difference;
            sig_signature_init(&context, &difference);
            ASSERT_EQ(sig_signature_difference(&context, &difference, &a, &b, fix), 0);
            const double norms = sig_signature_norm(&context, &a) + sig_signature_norm(&context, &b);
            // Repeats the rule for two flat signatures, where the quotient has no value.
            const double expected = norms == 0 ? 1 : sig_signature_norm(&context, &difference) / norms;
            // Exact equality can be asked for because the squares are small integers: their sums
            // carry no rounding, whatever order the lanes add them in.
            EXPECT_EQ(sig_signature_distance(&context, &a, &b, fix), expected) << "trial " << trial;
            sig_signature_release(&context, &difference);
        }
    }
}

} // namespace
