#include "engine/EngGroupIndex.h"

#include "platform/Dispatch.h"
#include "src/cvec.h"

#include <algorithm>
#include <immintrin.h>
#include <cmath>
#include <mutex>
#include <numeric>

namespace {

// Relative slack on every bound: far above any rounding of the sums involved
// (about 1e-13), far below any real difference between pictures.
constexpr double kMargin = 1e-9;

constexpr int kPlanes = 3; // positive, negative, strong (magnitude 2)
constexpr int kBitsPerWord = 64;
constexpr std::size_t kWordsBeforeFirstTest = 8;
constexpr int kPanels = EngGroupIndex::kPanels;
constexpr int kCoarseBins = EngGroupIndex::kCoarseBins;
constexpr int kValuesPerCoarseBin = 256 / kCoarseBins;
constexpr double kValueRange = 255.0;

// Kept means are floats: off by at most 255 * 2^-24 each.
constexpr double kMeanRounding = 2e-5;
// Kept shares are whole units of 1/65535: off by at most half a unit each.
constexpr double kShareUnit = 65535.0;
constexpr int kShareRoundingUnits = 1; // a difference is off by at most one unit

// Below this many members one worker searches alone; above, the members are
// split among the pool's workers in blocks of this size.
constexpr std::size_t kMembersPerTask = 8192;

// Sketch positions walk the signature with a stride coprime with its
// length, so the first words already sample the whole picture and a partial
// sum grows as fast for every part of it.
std::vector<std::uint32_t> spreadOrder(std::size_t entries)
{
    std::size_t stride = entries / 4 + 1;
    while (std::gcd(stride, entries) != 1)
        ++stride;
    std::vector<std::uint32_t> order(entries);
    for (std::size_t j = 0; j < entries; ++j)
        order[j] = static_cast<std::uint32_t>((j * stride) % entries);
    return order;
}

// The exact sum of squared entry differences over words [first, last) of two
// sketches, from the bits: same sign differs by 1 where magnitudes differ;
// opposite signs by 2, 3 or 4; a zero against a nonzero by 1 or 2. A strong
// entry against a zero weighs 1 + strongAgainstZero: 4, or 9 for a text jump
// with the fix for texts. Written as one plain loop so that it runs on vector
// lanes where the processor has them.
[[gnu::always_inline]] inline std::uint64_t squaresOfWords(const std::uint64_t *a, const std::uint64_t *b,
                                                           std::size_t words, std::size_t first, std::size_t last,
                                                           std::uint64_t strongAgainstZero)
{
    const std::uint64_t *aPositive = a, *aNegative = a + words, *aStrong = a + 2 * words;
    const std::uint64_t *bPositive = b, *bNegative = b + words, *bStrong = b + 2 * words;
    std::uint64_t sum = 0;
    for (std::size_t w = first; w < last; ++w) {
        const std::uint64_t ap = aPositive[w], an = aNegative[w], as = aStrong[w];
        const std::uint64_t bp = bPositive[w], bn = bNegative[w], bs = bStrong[w];
        const std::uint64_t sameSign = (ap & bp) | (an & bn);
        const std::uint64_t opposite = (ap & bn) | (an & bp);
        const std::uint64_t oneZero = (ap | an) ^ (bp | bn);
        sum += __builtin_popcountll(sameSign & (as ^ bs))                          // 1
            + 4 * __builtin_popcountll(opposite)                                      // 4
            + 5 * __builtin_popcountll(opposite & (as ^ bs))                          // 9
            + 12 * __builtin_popcountll(opposite & as & bs)                           // 16
            + __builtin_popcountll(oneZero)                                           // 1
            + strongAgainstZero * __builtin_popcountll(oneZero & (as | bs));          // 4 or 9
    }
    return sum;
}

// The same sum over the first eight words at once, on 512-bit lanes, for
// processors that count bits there. Words past `head` are left out.
#define DUP_LANES __attribute__((target("avx512f,avx512dq,avx512vpopcntdq")))

DUP_LANES inline __m512i countTimes(__m512i bits, std::uint64_t factor)
{
    return _mm512_mullo_epi64(_mm512_popcnt_epi64(bits), _mm512_set1_epi64(static_cast<long long>(factor)));
}

DUP_LANES inline std::uint64_t squaresOfEightWordsOnLanes(const std::uint64_t *a, const std::uint64_t *b,
                                                          std::size_t words, std::size_t head,
                                                          std::uint64_t strongAgainstZero)
{
    const __mmask8 used = static_cast<__mmask8>((1u << head) - 1);
    const __m512i ap = _mm512_maskz_loadu_epi64(used, a);
    const __m512i an = _mm512_maskz_loadu_epi64(used, a + words);
    const __m512i as = _mm512_maskz_loadu_epi64(used, a + 2 * words);
    const __m512i bp = _mm512_maskz_loadu_epi64(used, b);
    const __m512i bn = _mm512_maskz_loadu_epi64(used, b + words);
    const __m512i bs = _mm512_maskz_loadu_epi64(used, b + 2 * words);
    const __m512i sameSign = _mm512_or_si512(_mm512_and_si512(ap, bp), _mm512_and_si512(an, bn));
    const __m512i opposite = _mm512_or_si512(_mm512_and_si512(ap, bn), _mm512_and_si512(an, bp));
    const __m512i oneZero = _mm512_xor_si512(_mm512_or_si512(ap, an), _mm512_or_si512(bp, bn));
    const __m512i magnitudesDiffer = _mm512_xor_si512(as, bs);
    __m512i sum = countTimes(_mm512_and_si512(sameSign, magnitudesDiffer), 1);
    sum = _mm512_add_epi64(sum, countTimes(opposite, 4));
    sum = _mm512_add_epi64(sum, countTimes(_mm512_and_si512(opposite, magnitudesDiffer), 5));
    sum = _mm512_add_epi64(sum, countTimes(_mm512_and_si512(opposite, _mm512_and_si512(as, bs)), 12));
    sum = _mm512_add_epi64(sum, countTimes(oneZero, 1));
    sum = _mm512_add_epi64(sum, countTimes(_mm512_and_si512(oneZero, _mm512_or_si512(as, bs)), strongAgainstZero));
    alignas(64) std::uint64_t lanes[8];
    _mm512_store_si512(lanes, sum);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
}

// A difference of two rounded values, shrunk by what the rounding can hide.
inline double atLeast(double difference, double rounding)
{
    return std::max(0.0, std::fabs(difference) - rounding);
}

struct HistogramSummary {
    double means[kPanels];
    double shares[kPanels][kCoarseBins];
};

HistogramSummary summaryOf(const PuzzleHistogram_ &histogram)
{
    HistogramSummary summary{};
    const auto pixels = static_cast<double>(histogram.sizeof_pixels);
    for (int panel = 0; panel < kPanels; ++panel) {
        double weighted = 0;
        for (int value = 0; value < 256; ++value) {
            const double count = histogram.valueCount[panel][value];
            weighted += value * count;
            summary.shares[panel][value / kValuesPerCoarseBin] += count;
        }
        summary.means[panel] = weighted / pixels;
        for (double &share : summary.shares[panel])
            share /= pixels;
    }
    return summary;
}

} // namespace

// The new picture's side of every comparison, prepared once per search.
struct EngGroupIndex::Query {
    Means means;
    Coarse coarse;
    std::vector<std::uint64_t> planes;
    double norm;
    double histogramLimit; // the panels' summed distance a member must not exceed
    double threshold;
    std::uint64_t strongAgainstZero; // extra weight of 2 against 0: 3, or 8 with the fix for texts
};

std::size_t EngGroupIndex::bytesPerMember() const
{
    return sizeof(std::uint32_t) + sizeof(double) + sizeof(Means) + sizeof(Coarse)
        + kPlanes * _words * sizeof(std::uint64_t);
}

void EngGroupIndex::pack(const PuzzleCvec_ &signature, std::uint64_t *planes) const
{
    std::fill(planes, planes + kPlanes * _words, 0);
    std::uint64_t *positive = planes, *negative = planes + _words, *strong = planes + 2 * _words;
    for (std::size_t j = 0; j < _entries; ++j) {
        const int entry = signature.vec[_order[j]];
        const std::size_t word = j / kBitsPerWord;
        const std::uint64_t bit = std::uint64_t{1} << (j % kBitsPerWord);
        if (entry > 0)
            positive[word] |= bit;
        if (entry < 0)
            negative[word] |= bit;
        if (entry == 2 || entry == -2)
            strong[word] |= bit;
    }
}

void EngGroupIndex::addMember(std::size_t group, const EngImageSignature &image)
{
    if (_entries == 0) {
        _entries = image.feature()->sizeof_vec;
        _words = (_entries + kBitsPerWord - 1) / kBitsPerWord;
        _order = spreadOrder(_entries);
    }
    const HistogramSummary summary = summaryOf(*image.histogram());
    Means means{};
    Coarse coarse{};
    for (int panel = 0; panel < kPanels; ++panel) {
        means.values[panel] = static_cast<float>(summary.means[panel]);
        for (int bin = 0; bin < kCoarseBins; ++bin)
            coarse.share[panel * kCoarseBins + bin] =
                static_cast<std::uint16_t>(std::lround(summary.shares[panel][bin] * kShareUnit));
    }
    _groupOfMember.push_back(static_cast<std::uint32_t>(group));
    _norms.push_back(image.featureNorm());
    _means.push_back(means);
    _coarse.push_back(coarse);
    _planes.resize(_planes.size() + kPlanes * _words);
    pack(*image.feature(), _planes.data() + _planes.size() - kPlanes * _words);
}

inline bool EngGroupIndex::meansMayBeEqual(const Query &query, std::size_t member) const
{
    double fromMeans = 0;
    for (int panel = 0; panel < kPanels; ++panel) {
        const double difference = atLeast(double(query.means.values[panel]) - _means[member].values[panel],
                                           2 * kMeanRounding);
        fromMeans += difference * difference;
    }
    return 2 * fromMeans / (kValueRange * kValueRange) <= query.histogramLimit;
}

inline bool EngGroupIndex::coarseMayBeEqual(const Query &query, std::size_t member) const
{
    const double limit = query.histogramLimit;
    // Without dividing first, in whole share units.
    const std::uint16_t *mine = query.coarse.share;
    const std::uint16_t *theirs = _coarse[member].share;
    double fromSpread = 0;
    for (int panel = 0; panel < kPanels; ++panel) {
        int spread = 0;
        for (int bin = panel * kCoarseBins; bin < (panel + 1) * kCoarseBins; ++bin)
            spread += std::max(0, std::abs(int(mine[bin]) - int(theirs[bin])) - 2 * kShareRoundingUnits);
        const double share = spread / kShareUnit;
        fromSpread += share * share / 2;
    }
    if (fromSpread > limit)
        return false;
    // Then the coarse chi-square distance itself.
    double fromBins = 0;
    for (int bin = 0; bin < kPanels * kCoarseBins; ++bin) {
        const double difference = atLeast((int(mine[bin]) - int(theirs[bin])) / kShareUnit,
                                          2 * kShareRoundingUnits / kShareUnit);
        const double sum = (int(mine[bin]) + int(theirs[bin]) + 2 * kShareRoundingUnits) / kShareUnit;
        fromBins += difference * difference / sum;
    }
    return fromBins <= limit;
}

template <typename FirstWords>
inline bool EngGroupIndex::distanceMayBeBelow(const Query &query, std::size_t member, FirstWords firstWords) const
{
    const double reach = query.threshold * (query.norm + _norms[member]) * (1 + kMargin);
    const double limit = reach * reach;
    const std::uint64_t *mine = query.planes.data();
    const std::uint64_t *theirs = _planes.data() + member * kPlanes * _words;
    // The first words in one go, without a test per word; they settle most pairs.
    const std::size_t head = std::min(_words, kWordsBeforeFirstTest);
    std::uint64_t sum = firstWords(mine, theirs, _words, head, query.strongAgainstZero);
    for (std::size_t w = head; w < _words && static_cast<double>(sum) <= limit; ++w)
        sum += squaresOfWords(mine, theirs, _words, w, w + 1, query.strongAgainstZero);
    return static_cast<double>(sum) <= limit;
}

template <typename FirstWords>
inline void EngGroupIndex::searchMembers(const Query &query, std::size_t first, std::size_t last,
                                         std::vector<std::size_t> *groups, FirstWords firstWords) const
{
    for (std::size_t member = first; member < last; ++member) {
        // Cheapest first: the means settle the histograms of most pairs.
        const bool histogramsMayBeEqual = meansMayBeEqual(query, member) && coarseMayBeEqual(query, member);
        if (histogramsMayBeEqual || distanceMayBeBelow(query, member, firstWords))
            groups->push_back(_groupOfMember[member]);
    }
}

// The same search built for processors that count bits on vector lanes, for
// those with a bit count instruction, and for the rest (where every count is
// a library call); the best the processor runs is chosen once.
DUP_LANES void EngGroupIndex::searchMembersCountingOnLanes(const Query &query, std::size_t first, std::size_t last,
                                                  std::vector<std::size_t> *groups) const
{
    searchMembers(query, first, last, groups, squaresOfEightWordsOnLanes);
}
#undef DUP_LANES

const auto squaresOfFirstWords = [](const std::uint64_t *a, const std::uint64_t *b, std::size_t words,
                                    std::size_t head, std::uint64_t strongAgainstZero) {
    return squaresOfWords(a, b, words, 0, head, strongAgainstZero);
};

__attribute__((target("popcnt")))
void EngGroupIndex::searchMembersCountingBits(const Query &query, std::size_t first, std::size_t last,
                                              std::vector<std::size_t> *groups) const
{
    searchMembers(query, first, last, groups, squaresOfFirstWords);
}

void EngGroupIndex::searchMembersPlainly(const Query &query, std::size_t first, std::size_t last,
                                         std::vector<std::size_t> *groups) const
{
    searchMembers(query, first, last, groups, squaresOfFirstWords);
}

EngGroupIndex::Search EngGroupIndex::searchFor(Kernel kernel)
{
    __builtin_cpu_init();
    switch (kernel) {
    case Kernel::Lanes:
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
            && __builtin_cpu_supports("avx512vpopcntdq"))
            return &EngGroupIndex::searchMembersCountingOnLanes;
        return nullptr;
    case Kernel::BitCount:
        return __builtin_cpu_supports("popcnt") ? &EngGroupIndex::searchMembersCountingBits : nullptr;
    case Kernel::Plain:
        return &EngGroupIndex::searchMembersPlainly;
    }
    return nullptr;
}

EngGroupIndex::Search EngGroupIndex::bestSearch()
{
    static const Search best = [] {
        for (Kernel kernel : {Kernel::Lanes, Kernel::BitCount})
            if (Search search = searchFor(kernel))
                return search;
        return searchFor(Kernel::Plain);
    }();
    return best;
}

bool EngGroupIndex::useKernel(Kernel kernel)
{
    const Search search = searchFor(kernel);
    if (search != nullptr)
        _search = search;
    return search != nullptr;
}

std::vector<std::size_t> EngGroupIndex::candidateGroups(const EngImageSignature &image, double level,
                                                        double threshold, bool fixForTexts) const
{
    std::vector<std::size_t> groups;
    const std::size_t members = _groupOfMember.size();
    if (members == 0)
        return groups;
    Query query;
    const HistogramSummary summary = summaryOf(*image.histogram());
    for (int panel = 0; panel < kPanels; ++panel) {
        query.means.values[panel] = static_cast<float>(summary.means[panel]);
        for (int bin = 0; bin < kCoarseBins; ++bin)
            query.coarse.share[panel * kCoarseBins + bin] =
                static_cast<std::uint16_t>(std::lround(summary.shares[panel][bin] * kShareUnit));
    }
    query.planes.resize(kPlanes * _words);
    pack(*image.feature(), query.planes.data());
    query.norm = image.featureNorm();
    query.histogramLimit = kPanels * sig_histogram_bound(std::clamp(level, 0.0, 1.0)) * (1 + kMargin);
    query.threshold = threshold;
    constexpr std::uint64_t kStrongAgainstZero = 2 * 2 - 1, kTextJump = 3 * 3 - 1;
    query.strongAgainstZero = fixForTexts ? kTextJump : kStrongAgainstZero;

    if (members <= kMembersPerTask) {
        (this->*_search)(query, 0, members, &groups);
    } else {
        std::mutex lock;
        platform::TaskGroup tasks;
        for (std::size_t first = 0; first < members; first += kMembersPerTask) {
            tasks.async(platform::QueuePriority::Default, [&, first] {
                std::vector<std::size_t> found;
                (this->*_search)(query, first, std::min(members, first + kMembersPerTask), &found);
                std::lock_guard guard(lock);
                groups.insert(groups.end(), found.begin(), found.end());
            });
        }
        tasks.wait();
    }
    std::sort(groups.begin(), groups.end(), std::greater<>());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}
