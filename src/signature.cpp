#include "src/signature.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Differences within plus or minus the cutoff count as no difference.
bool is_noise(double value, double cutoff)
{
    return -cutoff <= value && value <= cutoff;
}

std::int8_t quantise(double value, double cutoff, double low, double high)
{
    if (is_noise(value, cutoff))
        return 0;
    if (value < 0)
        return value < low ? -2 : -1;
    return value > high ? 2 : 1;
}

} // namespace

void sig_signature_init(const SigContext_ *, SigSignature_ *signature)
{
    signature->sizeof_vec = 0;
    signature->vec = nullptr;
}

void sig_signature_release(const SigContext_ *, SigSignature_ *signature)
{
    std::free(signature->vec);
    signature->vec = nullptr;
}

double sig_central_value(double *values, std::uint64_t count)
{
    if (count == 0)
        return 0.0;
    // Two values have no entry after the middle one to average with; their
    // own mean splits them, one weak and one strong, as larger lists are split.
    if (count == 2)
        return (values[0] + values[1]) * 0.5;
    // Only the middle value and the one after it in sorted order are read:
    // the middle is put in place and the next is the least of those after it,
    // which costs a pass where a sort costs several.
    const std::uint64_t middle = count / 2;
    std::nth_element(values, values + middle, values + count);
    const double median = values[middle];
    const double next = middle + 1 < count ? *std::min_element(values + middle + 1, values + count) : median;
    const double mean = (median + next) * 0.5;
    return mean < median || mean > next ? median : mean;
}

SigStatus_ sig_fill_signature_from_diffvec(const SigContext_ *context, SigSignature_ *signature,
                                           const SigDiffVec_ *diffvec)
{
    const std::uint64_t count = diffvec->sizeof_vec;
    SIG_CHECK(count > 0);
    signature->sizeof_vec = count;
    signature->vec = static_cast<std::int8_t *>(std::calloc(count, 1));
    if (signature->vec == nullptr)
        return SIG_OUT_OF_MEMORY;
    auto *lows = static_cast<double *>(std::malloc(count * sizeof(double)));
    auto *highs = static_cast<double *>(std::malloc(count * sizeof(double)));
    if (lows == nullptr || highs == nullptr) {
        std::free(lows);
        std::free(highs);
        return SIG_OUT_OF_MEMORY;
    }
    const double cutoff = context->noise_cutoff;
    std::uint64_t lowCount = 0, highCount = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
        const double value = diffvec->vec[k];
        if (is_noise(value, cutoff))
            continue;
        if (value < cutoff)
            lows[lowCount++] = value;
        else if (value > cutoff)
            highs[highCount++] = value;
    }
    const double high = sig_central_value(highs, highCount);
    const double low = sig_central_value(lows, lowCount);
    std::free(lows);
    std::free(highs);
    for (std::uint64_t k = 0; k < count; ++k)
        signature->vec[k] = quantise(diffvec->vec[k], cutoff, low, high);
    return SIG_OK;
}

SigStatus_ sig_fill_signature_from_open_file_visiting(const SigContext_ *context, SigSignature_ *signature,
                                                      SigHistogram_ *histogram, const SigPictureFile_ *file,
                                                      const SigRowVisitor_ *visitor, SigPictureSize_ *size)
{
    SigDiffVec_ diffvec;
    sig_diffvec_init(&diffvec);
    SigStatus_ result = sig_fill_diffvec_from_open_file_visiting(context, &diffvec, histogram, file, visitor, size);
    if (result == SIG_OK)
        result = sig_fill_signature_from_diffvec(context, signature, &diffvec);
    sig_diffvec_release(context, &diffvec);
    return result;
}

SigStatus_ sig_fill_signature_from_file(const SigContext_ *context, SigSignature_ *signature,
                                        SigHistogram_ *histogram, const char *path)
{
    SigPictureFile_ file;
    const SigStatus_ opened = sig_picture_file_open(path, &file);
    if (opened != SIG_OK)
        return opened;
    const SigStatus_ result =
        sig_fill_signature_from_open_file_visiting(context, signature, histogram, &file, nullptr, nullptr);
    sig_picture_file_close(&file);
    return result;
}

namespace {

// Below this a bin is empty in both pictures and contributes nothing.
constexpr double kEmptyBin = 1e-10;

// One bin's chi-square term: the squared difference of the two proportions
// over their sum. Never negative.
inline void add_bin(double *distance, std::int32_t firstCount, double firstPixels, std::int32_t secondCount,
                    double secondPixels)
{
    const double p = firstCount / firstPixels;
    const double q = secondCount / secondPixels;
    if (std::fabs(p + q) < kEmptyBin)
        return;
    *distance += (p - q) * (p - q) / (p + q);
}

// How often a summing that may stop early looks at its means: often enough
// to stop soon after the bound is passed, seldom enough to cost little.
constexpr int kValuesBetweenChecks = 4;

double mean_of(const double *distances, int panels)
{
    double sum = 0;
    for (int panel = 0; panel < panels; ++panel)
        sum += distances[panel];
    return sum / panels;
}

} // namespace

void sig_histogram_distances(const SigHistogram_ *first, const SigHistogram_ *second,
                             double distances[kSigHistogramPanels])
{
    std::fill(distances, distances + kSigHistogramPanels, 0.0);
    const auto firstPixels = static_cast<double>(first->sizeof_pixels);
    const auto secondPixels = static_cast<double>(second->sizeof_pixels);
    for (int value = 0; value < 256; ++value)
        for (int panel = 0; panel < kSigHistogramPanels; ++panel)
            add_bin(&distances[panel], first->valueCount[panel][value], firstPixels,
                    second->valueCount[panel][value], secondPixels);
}

namespace {

// Whether the mean over that many panels, of sums still growing, is already
// known to exceed the bound.
bool mean_exceeds(const double *distances, int panels, double bound)
{
    return panels <= 0 || panels > kSigHistogramPanels || mean_of(distances, panels) > bound;
}

} // namespace

bool sig_histogram_distances_within(const SigHistogram_ *first, const SigHistogram_ *second, double bound,
                                    double distances[kSigHistogramPanels])
{
    std::fill(distances, distances + kSigHistogramPanels, 0.0);
    const auto firstPixels = static_cast<double>(first->sizeof_pixels);
    const auto secondPixels = static_cast<double>(second->sizeof_pixels);
    for (int value = 0; value < 256; ++value) {
        for (int panel = 0; panel < kSigHistogramPanels; ++panel)
            add_bin(&distances[panel], first->valueCount[panel][value], firstPixels,
                    second->valueCount[panel][value], secondPixels);
        if ((value + 1) % kValuesBetweenChecks == 0 && mean_exceeds(distances, first->sizeof_panels, bound)
            && mean_exceeds(distances, second->sizeof_panels, bound))
            return false;
    }
    return true;
}

double sig_histogram_bound(double level)
{
    // 0.009999999999999998 is the double just below 0.01, not 0.01 itself.
    return (1 - level) * 0.009999999999999998 + 0.005;
}

// The same sums as sig_histogram_distances, in the same order, over the
// panels the mean reads. Every term is non-negative and rounding is monotone,
// so a mean taken part-way is never above the final one: once it exceeds the
// bound the answer is known to be "not equal", and the rest is skipped.
bool sig_histograms_equal(const SigContext_ *, const SigHistogram_ *first, const SigHistogram_ *second,
                          double level)
{
    const int panels = first->sizeof_panels;
    if (panels <= 0 || panels > kSigHistogramPanels)
        return false;
    const double bound = sig_histogram_bound(std::clamp(level, 0.0, 1.0));
    const auto firstPixels = static_cast<double>(first->sizeof_pixels);
    const auto secondPixels = static_cast<double>(second->sizeof_pixels);
    double distances[kSigHistogramPanels] = {0, 0, 0, 0};
    for (int value = 0; value < 256; ++value) {
        for (int panel = 0; panel < panels; ++panel)
            add_bin(&distances[panel], first->valueCount[panel][value], firstPixels,
                    second->valueCount[panel][value], secondPixels);
        if ((value + 1) % kValuesBetweenChecks == 0 && mean_of(distances, panels) > bound)
            return false;
    }
    return bound >= mean_of(distances, panels);
}
