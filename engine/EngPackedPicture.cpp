/*
 * Packs a picture's signature and histogram into bit planes, means, coarse shares and the small
 * codes of the member screen. pack() takes the signature's entries in a spread order, puts the
 * first words of each plane in the head and the rest in the tail, then adds the histogram's part.
 * A picture packed without a projection can get its codes later from project(), which reads the
 * entries back through sketchOf(). The order depends on the number of entries alone, so pictures
 * must be packed and read by layouts of the same size.
 */
#include "engine/EngPackedPicture.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using Packed = EngPackedPicture;
constexpr int kPanels = Packed::kPanels;
constexpr int kCoarseBins = Packed::kCoarseBins;
// Must divide 256 exactly, or the highest values would fall past the last coarse bin.
constexpr int kValuesPerCoarseBin = 256 / kCoarseBins;
constexpr int kBinsPerScreenBin = kCoarseBins / Packed::kScreenBins;

// Steps through the entries by a stride with no common factor, which meets each exactly once, so
// that the first words already sample the whole signature. For 8 entries the stride is 3 and the
// order 0, 3, 6, 1, 4, 7, 2, 5.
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

// Kept in double, so each packed form is rounded only once, from the full value.
struct HistogramSummary {
    double means[kPanels];
    double shares[kPanels][kCoarseBins];
};

// The histogram must have pixels, since means and shares are divided by their number. The summary
// starts at zero because the shares are added up in place.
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

// Fills the means, the coarse shares and the second part of the codes; the first part belongs to
// copyProjection().
void packHistogram(const SigHistogram_ &histogram, Packed *picture)
{
    const HistogramSummary summary = summaryOf(histogram);
    for (int panel = 0; panel < kPanels; ++panel) {
        picture->head.means[panel] = static_cast<float>(summary.means[panel]);
        for (int bin = 0; bin < kCoarseBins; ++bin)
            picture->coarse.share[panel * kCoarseBins + bin] =
                static_cast<std::uint16_t>(std::lround(summary.shares[panel][bin] * Packed::kShareUnit));
        for (int bin = 0; bin < Packed::kScreenBins; ++bin) {
            // The bins are joined before the root is taken, as a root of a sum is not the sum of
            // roots. A share of 0.25 becomes half of kRootSteps.
            double share = 0;
            for (int part = 0; part < kBinsPerScreenBin; ++part)
                share += summary.shares[panel][bin * kBinsPerScreenBin + part];
            picture->codes[EngMemberScreen::kFirstCodes + panel * Packed::kScreenBins + bin] =
                static_cast<std::uint8_t>(std::lround(std::sqrt(share) * Packed::kRootSteps));
        }
    }
}

// Expects the sketch in the spread order, as both pack() and project() supply it.
void copyProjection(const EngSignatureProjection &projection, const std::int8_t *sketch, Packed *picture)
{
    const EngSignatureProjection::Codes along = projection.codes(sketch);
    std::copy(along.begin(), along.end(), picture->codes.begin());
    picture->projected = true;
}

} // namespace

EngSketchLayout::EngSketchLayout(std::size_t entries)
    : _entries(entries)
    , _order(spreadOrder(entries))
{
    // Rounded up, so a last word only partly filled still counts. When all words fit the head, the
    // tail is empty.
    const std::size_t words = (_entries + Packed::kBitsPerWord - 1) / Packed::kBitsPerWord;
    _tailWords = words > Packed::kHeadWords ? words - Packed::kHeadWords : 0;
}

EngPackedPicture EngSketchLayout::pack(const EngImageSignature &image, const EngSignatureProjection *projection) const
{
    Packed picture;
    picture.tail.resize(Packed::kPlanes * _tailWords);
    const SigSignature_ &signature = *image.feature();
    // A word of each plane at a time, without branches: this runs for every
    // picture, on the one grouping thread.
    for (std::size_t word = 0, first = 0; first < _entries; ++word, first += Packed::kBitsPerWord) {
        // An entry of -2 sets its bit in negative and strong, 1 in positive alone, 0 in none. Only
        // values from -2 to 2 survive packing; bits past the last entry stay 0.
        std::uint64_t positive = 0, negative = 0, strong = 0;
        const std::size_t count = std::min<std::size_t>(Packed::kBitsPerWord, _entries - first);
        for (std::size_t k = 0; k < count; ++k) {
            const int entry = signature.vec[_order[first + k]];
            positive |= std::uint64_t{entry > 0} << k;
            negative |= std::uint64_t{entry < 0} << k;
            strong |= std::uint64_t{entry == 2 || entry == -2} << k;
        }
        const std::uint64_t planes[Packed::kPlanes] = {positive, negative, strong};
        // The tail holds one plane after another, _tailWords words each; sketchOf() reads it by
        // the same index.
        for (int p = 0; p < Packed::kPlanes; ++p)
            (word < Packed::kHeadWords ? picture.head.planes[p][word]
                                       : picture.tail[p * _tailWords + (word - Packed::kHeadWords)]) = planes[p];
    }
    // Taken straight from the signature, which gives what sketchOf() would unpack.
    if (projection) {
        std::vector<std::int8_t> sketch(_entries);
        for (std::size_t j = 0; j < _entries; ++j)
            sketch[j] = signature.vec[_order[j]];
        copyProjection(*projection, sketch.data(), &picture);
    }
    picture.head.norm = image.featureNorm();
    packHistogram(image.histogram(), &picture);
    return picture;
}

void EngSketchLayout::project(EngPackedPicture *picture, const EngSignatureProjection &projection) const
{
    std::vector<std::int8_t> sketch(_entries);
    sketchOf(picture->head, picture->tail.data(), sketch.data());
    copyProjection(projection, sketch.data(), picture);
}

// The reverse of pack()'s planes, with room needed for all entries. They come out in the spread
// order, not the signature's own.
void EngSketchLayout::sketchOf(const EngPackedPicture::Head &head, const std::uint64_t *tail, std::int8_t *entries) const
{
    for (std::size_t j = 0; j < _entries; ++j) {
        const std::size_t word = j / Packed::kBitsPerWord;
        const auto plane = [&](int p) {
            const std::uint64_t bits = word < Packed::kHeadWords ? head.planes[p][word]
                                                                 : tail[p * _tailWords + word - Packed::kHeadWords];
            return static_cast<int>((bits >> (j % Packed::kBitsPerWord)) & 1);
        };
        // With negative and strong set this gives (0 - 1) * 2 = -2; with neither sign set the
        // result is 0.
        const int magnitude = 1 + plane(2);
        entries[j] = static_cast<std::int8_t>((plane(0) - plane(1)) * magnitude);
    }
}
