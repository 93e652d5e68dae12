#pragma once

#include "engine/EngIndexQuery.h"
#include "engine/EngPackedPicture.h"
#include "src/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#if SIG_VECTOR_KERNELS
#include <immintrin.h>
// The instructions of the bounds on 256-bit lanes.
#define DUP_BOUNDS_LANES __attribute__((target("avx512f,avx512vl,avx512dq,avx512vpopcntdq")))
#endif

// The exact lower bounds by which the grouping index passes over a member
// (see EngGroupIndex.h for why they hold), as functions of the query and the
// packed member alone. Inline, so that each search built for a set of
// processor instructions has them built for it too.
class EngIndexBounds {
public:
    using Packed = EngPackedPicture;

    // Squared entry differences over one word of 64 entries from each of two
    // sketches, given as their positive, negative and strong bits: same sign
    // differs by 1 where magnitudes differ; opposite signs by 2, 3 or 4; a zero
    // against a nonzero by 1 or 2. A strong entry against a zero weighs
    // 1 + strongAgainstZero: 4, or 9 for a text jump with the fix for texts.
    [[gnu::always_inline]] static inline std::uint64_t wordSquares(std::uint64_t ap, std::uint64_t an,
                                                                   std::uint64_t as, std::uint64_t bp,
                                                                   std::uint64_t bn, std::uint64_t bs,
                                                                   std::uint64_t strongAgainstZero)
    {
        const std::uint64_t sameSign = (ap & bp) | (an & bn);
        const std::uint64_t opposite = (ap & bn) | (an & bp);
        const std::uint64_t oneZero = (ap | an) ^ (bp | bn);
        return __builtin_popcountll(sameSign & (as ^ bs))                            // 1
            + 4 * __builtin_popcountll(opposite)                                        // 4
            + 5 * __builtin_popcountll(opposite & (as ^ bs))                            // 9
            + 12 * __builtin_popcountll(opposite & as & bs)                             // 16
            + __builtin_popcountll(oneZero)                                             // 1
            + strongAgainstZero * __builtin_popcountll(oneZero & (as | bs));            // 4 or 9
    }

    // The squared differences over the two heads, a word at a time.
    [[gnu::always_inline]] static inline std::uint64_t headSquaresWordByWord(const Packed::Head &a,
                                                                             const Packed::Head &b,
                                                                             std::uint64_t strongAgainstZero)
    {
        std::uint64_t sum = 0;
        for (std::size_t w = 0; w < Packed::kHeadWords; ++w)
            sum += wordSquares(a.planes[0][w], a.planes[1][w], a.planes[2][w], b.planes[0][w], b.planes[1][w],
                               b.planes[2][w], strongAgainstZero);
        return sum;
    }

#if SIG_VECTOR_KERNELS
    // The same, the head's four words of each plane at once, on 256-bit
    // lanes, for processors that count bits there.
    DUP_BOUNDS_LANES static inline std::uint64_t headSquaresOnLanes(const Packed::Head &a, const Packed::Head &b,
                                                                   std::uint64_t strongAgainstZero)
    {
        static_assert(Packed::kHeadWords == 4, "one 256-bit lane group per plane");
        const __m256i ap = load(a.planes[0]), an = load(a.planes[1]), as = load(a.planes[2]);
        const __m256i bp = load(b.planes[0]), bn = load(b.planes[1]), bs = load(b.planes[2]);
        const __m256i sameSign = _mm256_or_si256(_mm256_and_si256(ap, bp), _mm256_and_si256(an, bn));
        const __m256i opposite = _mm256_or_si256(_mm256_and_si256(ap, bn), _mm256_and_si256(an, bp));
        const __m256i oneZero = _mm256_xor_si256(_mm256_or_si256(ap, an), _mm256_or_si256(bp, bn));
        const __m256i magnitudesDiffer = _mm256_xor_si256(as, bs);
        __m256i sum = countTimes(_mm256_and_si256(sameSign, magnitudesDiffer), 1);
        sum = _mm256_add_epi64(sum, countTimes(opposite, 4));
        sum = _mm256_add_epi64(sum, countTimes(_mm256_and_si256(opposite, magnitudesDiffer), 5));
        sum = _mm256_add_epi64(sum, countTimes(_mm256_and_si256(opposite, _mm256_and_si256(as, bs)), 12));
        sum = _mm256_add_epi64(sum, countTimes(oneZero, 1));
        sum = _mm256_add_epi64(sum, countTimes(_mm256_and_si256(oneZero, _mm256_or_si256(as, bs)), strongAgainstZero));
        alignas(32) std::uint64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i *>(lanes), sum);
        return lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
#endif

    // Whether the histograms may be equal, by their means alone.
    [[gnu::always_inline]] static inline bool meansMayBeEqual(const EngIndexQuery &query, const Packed::Head &member)
    {
        double fromMeans = 0;
        for (int panel = 0; panel < Packed::kPanels; ++panel) {
            const double difference =
                atLeast(double(query.picture.head.means[panel]) - member.means[panel], 2 * kMeanRounding);
            fromMeans += difference * difference;
        }
        return 2 * fromMeans / (kValueRange * kValueRange) <= query.histogramLimit;
    }

    // Whether the histograms may be equal, by their coarse proportions.
    [[gnu::always_inline]] static inline bool coarseMayBeEqual(const EngIndexQuery &query, const Packed::Coarse &member)
    {
        const double limit = query.histogramLimit;
        // Without dividing first, in whole share units.
        const std::uint16_t *mine = query.picture.coarse.share;
        const std::uint16_t *theirs = member.share;
        double fromSpread = 0;
        for (int panel = 0; panel < Packed::kPanels; ++panel) {
            int spread = 0;
            for (int bin = panel * Packed::kCoarseBins; bin < (panel + 1) * Packed::kCoarseBins; ++bin)
                spread += std::max(0, std::abs(int(mine[bin]) - int(theirs[bin])) - 2 * kShareRoundingUnits);
            const double share = spread / Packed::kShareUnit;
            fromSpread += share * share / 2;
        }
        if (fromSpread > limit)
            return false;
        // Then the coarse chi-square distance itself.
        double fromBins = 0;
        for (int bin = 0; bin < Packed::kPanels * Packed::kCoarseBins; ++bin) {
            const double difference = atLeast((int(mine[bin]) - int(theirs[bin])) / Packed::kShareUnit,
                                              2 * kShareRoundingUnits / Packed::kShareUnit);
            const double sum = (int(mine[bin]) + int(theirs[bin]) + 2 * kShareRoundingUnits) / Packed::kShareUnit;
            fromBins += difference * difference / sum;
        }
        return fromBins <= limit;
    }

    // Whether the signature distance may be below the threshold; the head's
    // squares are summed by `headSquares`, one of the functions above.
    template <typename HeadSquares>
    [[gnu::always_inline]] static inline bool distanceMayBeBelow(const EngIndexQuery &query, const Packed::Head &head,
                                                                 const std::uint64_t *tail, HeadSquares headSquares)
    {
        const Packed::Head &mine = query.picture.head;
        // Two flat pictures (no differences at all) are as far apart as
        // unrelated ones, whatever the threshold: their distance is 1.
        if (mine.norm == 0 && head.norm == 0)
            return false;
        const double reach = query.threshold * (mine.norm + head.norm) * (1 + EngIndexQuery::kMargin);
        const double limit = reach * reach;
        // The head settles most pairs; the rest is summed a word at a time.
        std::uint64_t sum = headSquares(mine, head, query.strongAgainstZero);
        const std::uint64_t *myTail = query.picture.tail.data();
        const std::size_t words = query.picture.tail.size() / Packed::kPlanes;
        for (std::size_t w = 0; w < words && static_cast<double>(sum) <= limit; ++w)
            sum += wordSquares(myTail[w], myTail[words + w], myTail[2 * words + w], tail[w], tail[words + w],
                               tail[2 * words + w], query.strongAgainstZero);
        return static_cast<double>(sum) <= limit;
    }

    // Whether the member's group may accept the query's picture, for all the
    // bounds can tell.
    template <typename HeadSquares>
    [[gnu::always_inline]] static inline bool mayAccept(const EngIndexQuery &query, const Packed::Head &head,
                                                        const Packed::Coarse &coarse, const std::uint64_t *tail,
                                                        HeadSquares headSquares)
    {
        // Cheapest first: the means settle the histograms of most pairs.
        const bool histogramsMayBeEqual = meansMayBeEqual(query, head) && coarseMayBeEqual(query, coarse);
        return histogramsMayBeEqual || distanceMayBeBelow(query, head, tail, headSquares);
    }

private:
#if SIG_VECTOR_KERNELS
    DUP_BOUNDS_LANES static inline __m256i load(const std::uint64_t *words)
    {
        return _mm256_load_si256(reinterpret_cast<const __m256i *>(words));
    }
    DUP_BOUNDS_LANES static inline __m256i countTimes(__m256i bits, std::uint64_t factor)
    {
        return _mm256_mullo_epi64(_mm256_popcnt_epi64(bits), _mm256_set1_epi64x(static_cast<long long>(factor)));
    }
#endif

    static constexpr double kValueRange = 255.0;
    // Kept means are floats: off by at most 255 * 2^-24 each.
    static constexpr double kMeanRounding = 2e-5;
    // Kept shares are whole units: off by at most half a unit each, so a
    // difference by at most one unit.
    static constexpr int kShareRoundingUnits = 1;

    // A difference of two rounded values, shrunk by what the rounding can hide.
    static double atLeast(double difference, double rounding)
    {
        return std::max(0.0, std::fabs(difference) - rounding);
    }
};
