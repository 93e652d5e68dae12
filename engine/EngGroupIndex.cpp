#include "engine/EngGroupIndex.h"

#include "platform/Dispatch.h"
#include "src/kernels.h"
#include "src/signature.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#if SIG_VECTOR_KERNELS
#include <immintrin.h>
#endif

namespace {

// Relative slack on every bound: far above any rounding of the sums involved
// (about 1e-13), far below any real difference between pictures.
constexpr double kMargin = 1e-9;

constexpr int kBitsPerWord = 64;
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
// split among the pool's workers, each taking at least this many.
constexpr std::size_t kMembersPerTask = 8192;

// The screen's histogram codes: square roots of proportions, 0 to 1, in
// steps of 1/127.
constexpr double kRootSteps = 127;
// The screen's directions are learned from about this many members.
constexpr std::size_t kMembersLearnedFrom = 1024;
// Far above the rounding of a square root of a proportion.
constexpr double kRootRounding = 1e-9;
constexpr int kScreenBins = 4;
constexpr int kBinsPerScreenBin = kCoarseBins / kScreenBins;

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

// Squared entry differences over one word of 64 entries from each of two
// sketches, given as their positive, negative and strong bits: same sign
// differs by 1 where magnitudes differ; opposite signs by 2, 3 or 4; a zero
// against a nonzero by 1 or 2. A strong entry against a zero weighs
// 1 + strongAgainstZero: 4, or 9 for a text jump with the fix for texts.
[[gnu::always_inline]] inline std::uint64_t wordSquares(std::uint64_t ap, std::uint64_t an, std::uint64_t as,
                                                        std::uint64_t bp, std::uint64_t bn, std::uint64_t bs,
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

// A difference of two rounded values, shrunk by what the rounding can hide.
inline double atLeast(double difference, double rounding)
{
    return std::max(0.0, std::fabs(difference) - rounding);
}

struct HistogramSummary {
    double means[kPanels];
    double shares[kPanels][kCoarseBins];
};

HistogramSummary summaryOf(const SigHistogram_ &histogram)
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

void EngGroupIndex::describe(const EngImageSignature &image, Head *head, Coarse *coarse, std::uint64_t *tail,
                             EngMemberScreen::Codes *codes) const
{
    *head = Head{};
    const SigSignature_ &signature = *image.feature();
    std::vector<std::int8_t> sketch(_projection ? _entries : 0);
    // A word of each plane at a time, without branches: this runs for every
    // picture, on the one grouping thread.
    for (std::size_t word = 0, first = 0; first < _entries; ++word, first += kBitsPerWord) {
        std::uint64_t positive = 0, negative = 0, strong = 0;
        const std::size_t count = std::min<std::size_t>(kBitsPerWord, _entries - first);
        for (std::size_t k = 0; k < count; ++k) {
            const int entry = signature.vec[_order[first + k]];
            positive |= std::uint64_t{entry > 0} << k;
            negative |= std::uint64_t{entry < 0} << k;
            strong |= std::uint64_t{entry == 2 || entry == -2} << k;
        }
        const std::uint64_t planes[kPlanes] = {positive, negative, strong};
        for (int p = 0; p < kPlanes; ++p)
            (word < kHeadWords ? head->planes[p][word] : tail[p * _tailWords + (word - kHeadWords)]) = planes[p];
    }
    if (_projection) {
        for (std::size_t j = 0; j < _entries; ++j)
            sketch[j] = signature.vec[_order[j]];
        const EngSignatureProjection::Codes along = _projection->codes(sketch.data());
        std::copy(along.begin(), along.end(), codes->begin());
    }
    head->norm = image.featureNorm();
    const HistogramSummary summary = summaryOf(image.histogram());
    for (int panel = 0; panel < kPanels; ++panel) {
        head->means[panel] = static_cast<float>(summary.means[panel]);
        for (int bin = 0; bin < kCoarseBins; ++bin)
            coarse->share[panel * kCoarseBins + bin] =
                static_cast<std::uint16_t>(std::lround(summary.shares[panel][bin] * kShareUnit));
        for (int bin = 0; bin < kScreenBins; ++bin) {
            double share = 0;
            for (int part = 0; part < kBinsPerScreenBin; ++part)
                share += summary.shares[panel][bin * kBinsPerScreenBin + part];
            (*codes)[EngMemberScreen::kFirstCodes + panel * kScreenBins + bin] =
                static_cast<std::uint8_t>(std::lround(std::sqrt(share) * kRootSteps));
        }
    }
}

void EngGroupIndex::sketchOf(std::size_t member, std::int8_t *entries) const
{
    const Head &head = _heads[member];
    const std::uint64_t *tail = tailOf(member);
    for (std::size_t j = 0; j < _entries; ++j) {
        const std::size_t word = j / kBitsPerWord;
        const auto plane = [&](int p) {
            const std::uint64_t bits = word < kHeadWords ? head.planes[p][word] : tail[p * _tailWords + word - kHeadWords];
            return static_cast<int>((bits >> (j % kBitsPerWord)) & 1);
        };
        const int magnitude = 1 + plane(2);
        entries[j] = static_cast<std::int8_t>((plane(0) - plane(1)) * magnitude);
    }
}

// The directions are learned from the members so far, which then join the
// screen with the histogram codes they were described with.
void EngGroupIndex::startScreen()
{
    // Members spread over the scan so far, enough to find the leading directions.
    const std::size_t members = _heads.size();
    const std::size_t stride = std::max<std::size_t>(1, members / kMembersLearnedFrom);
    std::vector<std::int8_t> sample;
    std::vector<std::int8_t> entries(_entries);
    for (std::size_t member = 0; member < members; member += stride) {
        sketchOf(member, entries.data());
        sample.insert(sample.end(), entries.begin(), entries.end());
    }
    _projection = EngSignatureProjection::learn(sample, _entries);
    for (std::size_t member = 0; member < members; ++member) {
        EngMemberScreen::Codes codes = _waiting[member];
        sketchOf(member, entries.data());
        const EngSignatureProjection::Codes along = _projection->codes(entries.data());
        std::copy(along.begin(), along.end(), codes.begin());
        addToScreen(codes, _heads[member].norm);
    }
    _waiting = {};
}

std::uint8_t EngGroupIndex::normLevel(double norm) const
{
    return static_cast<std::uint8_t>(std::min<double>(kNormLevels - 1, std::ceil(norm / _normStep)));
}

void EngGroupIndex::addToScreen(const EngMemberScreen::Codes &codes, double norm)
{
    if (_screen.size() % EngMemberScreen::kBlock == 0)
        _blockNormLevels.push_back(0);
    _blockNormLevels.back() = std::max(_blockNormLevels.back(), normLevel(norm));
    _screen.add(codes);
}

void EngGroupIndex::addMember(std::size_t group, const EngImageSignature &image)
{
    if (_entries == 0) {
        _entries = image.feature()->sizeof_vec;
        const std::size_t words = (_entries + kBitsPerWord - 1) / kBitsPerWord;
        _tailWords = words > kHeadWords ? words - kHeadWords : 0;
        _order = spreadOrder(_entries);
        // Entries are at most 2 in size; one more keeps every norm below the top level.
        _normStep = (2 * std::sqrt(static_cast<double>(_entries)) + 1) / (kNormLevels - 1);
    }
    Head head;
    Coarse coarse;
    EngMemberScreen::Codes codes{};
    _tails.resize(_tails.size() + kPlanes * _tailWords);
    std::uint64_t *tail = _tails.data() + _tails.size() - kPlanes * _tailWords;
    if (const Query *described = describedBefore(image)) {
        head = described->head;
        coarse = described->coarse;
        std::copy(described->tail.begin(), described->tail.end(), tail);
        codes = described->codes;
        std::erase_if(_described, [&](const Described &each) { return each.image.get() == &image; });
    } else {
        describe(image, &head, &coarse, tail, &codes);
    }
    head.group = static_cast<std::uint32_t>(group);
    _groups = std::max(_groups, group + 1);
    _heads.push_back(head);
    _coarse.push_back(coarse);
    if (_projection)
        addToScreen(codes, head.norm);
    else
        _waiting.push_back(codes);
    if (!_projection && _membersBeforeScreen && _heads.size() >= *_membersBeforeScreen)
        startScreen();
}

std::size_t EngGroupIndex::memoryUse() const
{
    return _heads.capacity() * sizeof(Head) + _coarse.capacity() * sizeof(Coarse)
        + _tails.capacity() * sizeof(std::uint64_t) + _screen.memoryUse()
        + _blockNormLevels.capacity() + _waiting.capacity() * sizeof(EngMemberScreen::Codes)
        + (_projection ? _projection->memoryUse() : 0);
}

namespace {

// The least whole sum that is above reach^2: sums below it may be within reach.
std::uint32_t screenLimit(double reach)
{
    const double squares = reach * reach;
    // Converting truncates, which for a positive number is rounding down.
    return squares >= EngMemberScreen::kUnlimited - 1 ? EngMemberScreen::kUnlimited
                                                      : static_cast<std::uint32_t>(squares) + 1;
}

} // namespace

std::uint32_t EngGroupIndex::histogramLimit(const Query &query) const
{
    return screenLimit((std::sqrt(query.histogramLimit) + kRootRounding) * kRootSteps);
}

inline bool EngGroupIndex::meansMayBeEqual(const Query &query, const Head &member) const
{
    double fromMeans = 0;
    for (int panel = 0; panel < kPanels; ++panel) {
        const double difference = atLeast(double(query.head.means[panel]) - member.means[panel], 2 * kMeanRounding);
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

template <typename HeadSquares>
inline bool EngGroupIndex::distanceMayBeBelow(const Query &query, std::size_t member, HeadSquares headSquares) const
{
    const Head &theirs = _heads[member];
    // Two flat pictures (no differences at all) are as far apart as
    // unrelated ones, whatever the threshold: their distance is 1.
    if (query.head.norm == 0 && theirs.norm == 0)
        return false;
    const double reach = query.threshold * (query.head.norm + theirs.norm) * (1 + kMargin);
    const double limit = reach * reach;
    // The head settles most pairs; the rest is summed a word at a time.
    std::uint64_t sum = headSquares(query.head, theirs, query.strongAgainstZero);
    const std::uint64_t *mine = query.tail.data();
    const std::uint64_t *tail = tailOf(member);
    const std::size_t words = _tailWords;
    for (std::size_t w = 0; w < words && static_cast<double>(sum) <= limit; ++w)
        sum += wordSquares(mine[w], mine[words + w], mine[2 * words + w], tail[w], tail[words + w],
                           tail[2 * words + w], query.strongAgainstZero);
    return static_cast<double>(sum) <= limit;
}

template <typename HeadSquares>
inline bool EngGroupIndex::memberMayAccept(const Query &query, std::size_t member, HeadSquares headSquares) const
{
    // Cheapest first: the means settle the histograms of most pairs.
    const bool histogramsMayBeEqual = meansMayBeEqual(query, _heads[member]) && coarseMayBeEqual(query, member);
    return histogramsMayBeEqual || distanceMayBeBelow(query, member, headSquares);
}

template <typename HeadSquares>
inline void EngGroupIndex::searchMembers(const std::vector<Query> &queries, std::size_t first, std::size_t last,
                                         std::vector<Groups> *groups, HeadSquares headSquares) const
{
    // A group found through one member need not be looked at through the
    // others: in a library of look-alikes most members belong to a few groups.
    // (Made for a query once it finds one: most queries of a large library
    // find none, and it is as long as the scan has groups.)
    std::vector<std::vector<bool>> found(queries.size());
    std::uint64_t tested = 0;
    const auto test = [&](std::size_t q, std::size_t member) {
        const std::uint32_t group = _heads[member].group;
        if (!found[q].empty() && found[q][group])
            return;
        ++tested;
        if (memberMayAccept(queries[q], member, headSquares)) {
            found[q].resize(_groups);
            found[q][group] = true;
            (*groups)[q].push_back(group);
        }
    };
    if (!_projection) {
        for (std::size_t member = first; member < last; ++member)
            for (std::size_t q = 0; q < queries.size(); ++q)
                test(q, member);
    } else {
        std::vector<std::uint32_t> histogramBounds;
        std::vector<EngMemberScreen::Probe> probes;
        for (const Query &query : queries) {
            histogramBounds.push_back(histogramLimit(query));
            probes.emplace_back(query.codes);
        }
        // Every query looks at a block while it is in the cache.
        constexpr std::size_t kBlock = EngMemberScreen::kBlock;
        for (std::size_t block = first / kBlock; block * kBlock < last; ++block) {
            const std::size_t from = std::max(first, block * kBlock) - block * kBlock;
            const std::size_t to = std::min(last - block * kBlock, kBlock);
            const EngMemberScreen::BlockMask inRange =
                static_cast<EngMemberScreen::BlockMask>(((std::uint64_t{1} << to) - 1) & ~((std::uint64_t{1} << from) - 1));
            for (std::size_t q = 0; q < queries.size(); ++q) {
                const std::uint32_t signatureLimit = queries[q].signatureLimits[_blockNormLevels[block]];
                EngMemberScreen::BlockMask passing =
                    _screen.passing(block, probes[q], signatureLimit, histogramBounds[q]) & inRange;
                while (passing != 0) {
                    test(q, block * kBlock + static_cast<std::size_t>(__builtin_ctz(passing)));
                    passing &= passing - 1;
                }
            }
        }
        _screened.fetch_add((last - first) * queries.size(), std::memory_order_relaxed);
    }
    _tested.fetch_add(tested, std::memory_order_relaxed);
}

namespace {

template <typename Head>
[[gnu::always_inline]] inline std::uint64_t headSquaresWordByWord(const Head &a, const Head &b,
                                                                  std::uint64_t strongAgainstZero)
{
    std::uint64_t sum = 0;
    for (std::size_t w = 0; w < std::size(a.planes[0]); ++w)
        sum += wordSquares(a.planes[0][w], a.planes[1][w], a.planes[2][w], b.planes[0][w], b.planes[1][w],
                           b.planes[2][w], strongAgainstZero);
    return sum;
}

#if SIG_VECTOR_KERNELS
// The head's four words of each plane at once, on 256-bit lanes, for
// processors that count bits there.
#define DUP_LANES __attribute__((target("avx512f,avx512vl,avx512dq,avx512vpopcntdq")))

DUP_LANES inline __m256i load(const std::uint64_t *words)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(words));
}

DUP_LANES inline __m256i countTimes(__m256i bits, std::uint64_t factor)
{
    return _mm256_mullo_epi64(_mm256_popcnt_epi64(bits), _mm256_set1_epi64x(static_cast<long long>(factor)));
}

template <typename Head>
DUP_LANES inline std::uint64_t headSquaresOnLanes(const Head &a, const Head &b, std::uint64_t strongAgainstZero)
{
    static_assert(std::size(Head{}.planes[0]) == 4, "one 256-bit lane group per plane");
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

} // namespace

// The same search built for processors that count bits on vector lanes, for
// those with a bit count instruction, and for the rest (where every count is
// a library call); the best the processor runs is chosen once. Where the
// vector kernels are not built, the plain search is the only one.
#if SIG_VECTOR_KERNELS
DUP_LANES void EngGroupIndex::searchMembersCountingOnLanes(const std::vector<Query> &queries, std::size_t first, std::size_t last,
                                                           std::vector<Groups> *groups) const
{
    searchMembers(queries, first, last, groups, headSquaresOnLanes<Head>);
}
#undef DUP_LANES

__attribute__((target("popcnt")))
void EngGroupIndex::searchMembersCountingBits(const std::vector<Query> &queries, std::size_t first, std::size_t last,
                                              std::vector<Groups> *groups) const
{
    searchMembers(queries, first, last, groups, headSquaresWordByWord<Head>);
}
#endif

void EngGroupIndex::searchMembersPlainly(const std::vector<Query> &queries, std::size_t first, std::size_t last,
                                         std::vector<Groups> *groups) const
{
    searchMembers(queries, first, last, groups, headSquaresWordByWord<Head>);
}

EngGroupIndex::Search EngGroupIndex::searchFor(Kernel kernel)
{
    switch (kernel) {
#if SIG_VECTOR_KERNELS
    case Kernel::Lanes:
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
            && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vpopcntdq"))
            return &EngGroupIndex::searchMembersCountingOnLanes;
        return nullptr;
    case Kernel::BitCount:
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") ? &EngGroupIndex::searchMembersCountingBits : nullptr;
#else
    case Kernel::Lanes:
    case Kernel::BitCount:
        return nullptr;
#endif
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

const EngGroupIndex::Query *EngGroupIndex::describedBefore(const EngImageSignature &image) const
{
    for (const Described &described : _described)
        if (described.image.get() == &image && described.query.projected == _projection.has_value())
            return &described.query;
    return nullptr;
}

EngGroupIndex::Query EngGroupIndex::queryFor(const EngImageSignature &image, double level, double threshold,
                                             bool fixForTexts) const
{
    Query query;
    if (const Query *described = describedBefore(image)) {
        query = *described;
    } else {
        query.tail.resize(kPlanes * _tailWords);
        describe(image, &query.head, &query.coarse, query.tail.data(), &query.codes);
        query.projected = _projection.has_value();
    }
    query.histogramLimit = kPanels * sig_histogram_bound(std::clamp(level, 0.0, 1.0)) * (1 + kMargin);
    query.threshold = threshold;
    if (_projection) {
        // The reach against a member is the threshold times both norms, stretched
        // as the projection allows, in code units.
        const double perNorm = _projection->stretch() * threshold * (1 + kMargin) / _projection->unit();
        const double reach = perNorm * query.head.norm + EngSignatureProjection::kRounding / _projection->unit();
        for (int level = 0; level < kNormLevels; ++level)
            query.signatureLimits[level] = screenLimit(reach + perNorm * level * _normStep);
    }
    constexpr std::uint64_t kStrongAgainstZero = 2 * 2 - 1, kTextJump = 3 * 3 - 1;
    query.strongAgainstZero = fixForTexts ? kTextJump : kStrongAgainstZero;
    return query;
}

namespace {

// Newest first, each once.
void putInOrder(EngGroupIndex::Groups *groups)
{
    std::sort(groups->begin(), groups->end(), std::greater<>());
    groups->erase(std::unique(groups->begin(), groups->end()), groups->end());
}

} // namespace

EngGroupIndex::Groups EngGroupIndex::candidateGroups(const EngImageSignature &image, double level, double threshold,
                                                     bool fixForTexts) const
{
    if (_heads.empty())
        return {};
    return searchAll({queryFor(image, level, threshold, fixForTexts)}).front();
}

std::vector<EngGroupIndex::Groups>
EngGroupIndex::candidateGroups(const std::vector<std::shared_ptr<const EngImageSignature>> &images, double level,
                               double threshold, bool fixForTexts) const
{
    _described.clear();
    if (_heads.empty())
        return std::vector<Groups>(images.size());
    std::vector<Query> queries;
    for (const auto &image : images) {
        queries.push_back(queryFor(*image, level, threshold, fixForTexts));
        _described.push_back({image, queries.back()});
    }
    return searchAll(queries);
}

std::vector<EngGroupIndex::Groups> EngGroupIndex::searchAll(const std::vector<Query> &queries) const
{
    std::vector<Groups> groups(queries.size());
    const std::size_t members = _heads.size();
    // One part per worker, each a whole number of screen blocks; the calling
    // thread takes the first.
    const std::size_t workers = static_cast<std::size_t>(std::max(1, platform::WorkerPool::shared().width()));
    const std::size_t parts = std::clamp<std::size_t>(members / kMembersPerTask, 1, workers);
    const std::size_t blocks = (members + EngMemberScreen::kBlock - 1) / EngMemberScreen::kBlock;
    const auto bound = [&](std::size_t part) { return std::min(members, blocks * part / parts * EngMemberScreen::kBlock); };
    std::mutex lock;
    platform::TaskGroup tasks;
    const auto take = [&](const std::vector<Groups> &found) {
        for (std::size_t q = 0; q < found.size(); ++q)
            groups[q].insert(groups[q].end(), found[q].begin(), found[q].end());
    };
    for (std::size_t part = 1; part < parts; ++part) {
        tasks.async(platform::QueuePriority::Default, [&, part] {
            std::vector<Groups> found(queries.size());
            (this->*_search)(queries, bound(part), bound(part + 1), &found);
            std::lock_guard guard(lock);
            take(found);
        });
    }
    std::vector<Groups> found(queries.size());
    (this->*_search)(queries, 0, bound(1), &found);
    tasks.wait();
    take(found);
    for (Groups &each : groups) {
        putInOrder(&each);
        _asked.fetch_add(each.size(), std::memory_order_relaxed);
    }
    return groups;
}

EngGroupIndex::Groups EngGroupIndex::candidateGroupsAmongLatest(const EngImageSignature &image, std::size_t firstMember,
                                                                Groups found, double level, double threshold,
                                                                bool fixForTexts) const
{
    if (firstMember >= _heads.size())
        return found;
    std::vector<Groups> latest(1);
    (this->*_search)({queryFor(image, level, threshold, fixForTexts)}, firstMember, _heads.size(), &latest);
    _asked.fetch_add(latest.front().size(), std::memory_order_relaxed);
    found.insert(found.end(), latest.front().begin(), latest.front().end());
    putInOrder(&found);
    return found;
}
