#include "engine/EngGroupIndex.h"

#include "platform/Dispatch.h"
#include "src/cvec.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

namespace {

// Relative slack on every bound: far above any rounding of the sums involved
// (about 1e-13), far below any real difference between pictures.
constexpr double kMargin = 1e-9;

constexpr int kPlanes = 3; // positive, negative, strong (magnitude 2)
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

// Exact sum of squared entry differences over one word of 64 entries, from
// the bits: same sign differs by 1 where magnitudes differ; opposite signs
// by 2, 3 or 4; a zero against a nonzero by 1 or 2, and a text jump (0
// against 2) counts 9 instead of 4 when the fix for texts is on.
[[gnu::always_inline]] inline std::uint64_t wordSquares(const std::uint64_t *a, const std::uint64_t *b, bool fixForTexts)
{
    const std::uint64_t ap = a[0], an = a[1], as = a[2];
    const std::uint64_t bp = b[0], bn = b[1], bs = b[2];
    const std::uint64_t sameSign = (ap & bp) | (an & bn);
    const std::uint64_t opposite = (ap & bn) | (an & bp);
    const std::uint64_t oneZero = (ap | an) ^ (bp | bn);
    const auto count = [](std::uint64_t bits) { return static_cast<std::uint64_t>(__builtin_popcountll(bits)); };
    const std::uint64_t strongAgainstZero = count(oneZero & (as | bs));
    return count(sameSign & (as ^ bs))                                     // 1
        + 4 * count(opposite) + 5 * count(opposite & (as ^ bs))            // 4, 9
        + 12 * count(opposite & as & bs)                                   // 16
        + count(oneZero) + 3 * strongAgainstZero                           // 1, 4
        + (fixForTexts ? 5 * strongAgainstZero : 0);                       // 9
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
    bool fixForTexts;
};

std::size_t EngGroupIndex::bytesPerMember() const
{
    return sizeof(std::uint32_t) + sizeof(double) + sizeof(Means) + sizeof(Coarse)
        + kPlanes * _words * sizeof(std::uint64_t);
}

void EngGroupIndex::pack(const PuzzleCvec_ &signature, std::uint64_t *planes) const
{
    std::fill(planes, planes + kPlanes * _words, 0);
    for (std::size_t j = 0; j < _entries; ++j) {
        const int entry = signature.vec[_order[j]];
        std::uint64_t *word = planes + kPlanes * (j / kBitsPerWord);
        const std::uint64_t bit = std::uint64_t{1} << (j % kBitsPerWord);
        if (entry > 0)
            word[0] |= bit;
        if (entry < 0)
            word[1] |= bit;
        if (entry == 2 || entry == -2)
            word[2] |= bit;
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

inline bool EngGroupIndex::histogramMayBeEqual(const Query &query, std::size_t member) const
{
    const double limit = query.histogramLimit;
    // The means first: three subtractions settle many pairs.
    double fromMeans = 0;
    for (int panel = 0; panel < kPanels; ++panel) {
        const double difference = atLeast(double(query.means.values[panel]) - _means[member].values[panel],
                                           2 * kMeanRounding);
        fromMeans += 2 * difference * difference / (kValueRange * kValueRange);
    }
    if (fromMeans > limit)
        return false;
    // Then the coarse bins without dividing, in whole share units.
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
    // Last the coarse chi-square distance itself.
    double fromBins = 0;
    for (int bin = 0; bin < kPanels * kCoarseBins; ++bin) {
        const double difference = atLeast((int(mine[bin]) - int(theirs[bin])) / kShareUnit,
                                          2 * kShareRoundingUnits / kShareUnit);
        const double sum = (int(mine[bin]) + int(theirs[bin]) + 2 * kShareRoundingUnits) / kShareUnit;
        fromBins += difference * difference / sum;
    }
    return fromBins <= limit;
}

inline bool EngGroupIndex::distanceMayBeBelow(const Query &query, std::size_t member) const
{
    const double reach = query.threshold * (query.norm + _norms[member]) * (1 + kMargin);
    const double limit = reach * reach;
    const std::uint64_t *planes = _planes.data() + member * kPlanes * _words;
    std::uint64_t sum = 0;
    for (std::size_t w = 0; w < _words; ++w) {
        sum += wordSquares(query.planes.data() + kPlanes * w, planes + kPlanes * w, query.fixForTexts);
        if (static_cast<double>(sum) > limit)
            return false;
    }
    return true;
}

// Built for processors with a population count instruction too: without it
// every bit count is a library call.
__attribute__((target_clones("popcnt", "default")))
void EngGroupIndex::searchMembers(const Query &query, std::size_t first, std::size_t last,
                                  std::vector<std::size_t> *groups) const
{
    for (std::size_t member = first; member < last; ++member) {
        if (distanceMayBeBelow(query, member) || histogramMayBeEqual(query, member))
            groups->push_back(_groupOfMember[member]);
    }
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
    query.fixForTexts = fixForTexts;

    if (members <= kMembersPerTask) {
        searchMembers(query, 0, members, &groups);
    } else {
        std::mutex lock;
        platform::TaskGroup tasks;
        for (std::size_t first = 0; first < members; first += kMembersPerTask) {
            tasks.async(platform::QueuePriority::Default, [&, first] {
                std::vector<std::size_t> found;
                searchMembers(query, first, std::min(members, first + kMembersPerTask), &found);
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
