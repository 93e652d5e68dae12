#include "engine/EngGroupIndex.h"

#include "src/cvec.h"

#include <algorithm>
#include <numeric>

namespace {

// Relative slack on every bound: far above any rounding of the sums involved
// (about 1e-13), far below any real difference between pictures.
constexpr double kMargin = 1e-9;

constexpr int kPlanes = 3; // positive, negative, strong (magnitude 2)
constexpr int kBitsPerWord = 64;

constexpr double kValueRange = 255.0;
constexpr int kValuesPerCoarseBin = 256 / EngGroupIndex::kCoarseBins;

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
inline std::uint64_t wordSquares(const std::uint64_t *a, const std::uint64_t *b, bool fixForTexts)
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

} // namespace

EngGroupIndex::HistogramSummary EngGroupIndex::summaryOf(const PuzzleHistogram_ &histogram)
{
    HistogramSummary summary{};
    const auto pixels = static_cast<double>(histogram.sizeof_pixels);
    for (int panel = 0; panel < kPanels; ++panel) {
        double weighted = 0;
        double bins[kCoarseBins] = {};
        for (int value = 0; value < 256; ++value) {
            const double count = histogram.valueCount[panel][value];
            weighted += value * count;
            bins[value / kValuesPerCoarseBin] += count;
        }
        summary.mean[panel] = weighted / pixels;
        for (int bin = 0; bin < kCoarseBins; ++bin)
            summary.coarse[panel][bin] = bins[bin] / pixels;
    }
    return summary;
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
    _groupOfMember.push_back(static_cast<std::uint32_t>(group));
    _norms.push_back(image.featureNorm());
    _histograms.push_back(summaryOf(*image.histogram()));
    _planes.resize(_planes.size() + kPlanes * _words);
    pack(*image.feature(), _planes.data() + _planes.size() - kPlanes * _words);
}

bool EngGroupIndex::histogramMayBeEqual(const HistogramSummary &picture, std::size_t member, double bound) const
{
    const HistogramSummary &other = _histograms[member];
    const double limit = kPanels * bound * (1 + kMargin);
    // The means first: three subtractions settle most pairs.
    double fromMeans = 0;
    for (int panel = 0; panel < kPanels; ++panel) {
        const double difference = picture.mean[panel] - other.mean[panel];
        fromMeans += 2 * difference * difference / (kValueRange * kValueRange);
    }
    if (fromMeans > limit)
        return false;
    double fromBins = 0;
    for (int panel = 0; panel < kPanels; ++panel) {
        for (int bin = 0; bin < kCoarseBins; ++bin) {
            const double p = picture.coarse[panel][bin], q = other.coarse[panel][bin];
            if (p + q > 0)
                fromBins += (p - q) * (p - q) / (p + q);
        }
    }
    return fromBins <= limit;
}

bool EngGroupIndex::distanceMayBeBelow(const std::uint64_t *picture, double pictureNorm, std::size_t member,
                                       double threshold, bool fixForTexts) const
{
    const double reach = threshold * (pictureNorm + _norms[member]) * (1 + kMargin);
    const double limit = reach * reach;
    const std::uint64_t *planes = _planes.data() + member * kPlanes * _words;
    std::uint64_t sum = 0;
    for (std::size_t w = 0; w < _words; ++w) {
        sum += wordSquares(picture + kPlanes * w, planes + kPlanes * w, fixForTexts);
        if (static_cast<double>(sum) > limit)
            return false;
    }
    return true;
}

std::vector<std::size_t> EngGroupIndex::candidateGroups(const EngImageSignature &image, double level,
                                                        double threshold, bool fixForTexts) const
{
    std::vector<std::size_t> groups;
    if (_groupOfMember.empty())
        return groups;
    const double bound = sig_histogram_bound(std::clamp(level, 0.0, 1.0));
    const HistogramSummary histogram = summaryOf(*image.histogram());
    std::vector<std::uint64_t> planes(kPlanes * _words);
    pack(*image.feature(), planes.data());
    for (std::size_t member = 0; member < _groupOfMember.size(); ++member) {
        if (histogramMayBeEqual(histogram, member, bound)
            || distanceMayBeBelow(planes.data(), image.featureNorm(), member, threshold, fixForTexts))
            groups.push_back(_groupOfMember[member]);
    }
    std::sort(groups.begin(), groups.end(), std::greater<>());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    return groups;
}
