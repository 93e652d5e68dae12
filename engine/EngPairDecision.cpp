/*
 * Decides whether two pictures are alike, and can hand out the figures behind the decision so that
 * it can be repeated from them. The signature distance is tested first, and colour counts are
 * fetched only when it exceeds the threshold. figures() and alikeBy() derive the histogram bound
 * from the level in the same way, so the two must change together.
 */
#include "engine/EngPairDecision.h"

#include "src/distance.h"
#include "src/signature.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The mean of the panels' distances as sig_histograms_equal takes it, with
// that picture's panels; infinite when it compares no panels.
double meanDistance(const double *distances, int panels)
{
    // A count above kSigHistogramPanels would make the loop read past the caller's array.
    if (panels <= 0 || panels > kSigHistogramPanels)
        return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (int panel = 0; panel < panels; ++panel)
        sum += distances[panel];
    const double mean = sum / panels;
    // Counts of no pixels compare as never equal.
    return std::isnan(mean) ? std::numeric_limits<double>::infinity() : mean;
}

} // namespace

double EngPairDecision::distance(const EngImageSignature &a, const EngImageSignature &b) const
{
    return sig_signature_distance_with_norms(context, a.feature(), b.feature(), fixForTexts, a.featureNorm(),
                                             b.featureNorm());
}

bool EngPairDecision::signaturesAlike(const EngImageSignature &a, const EngImageSignature &b) const
{
    return distance(a, b) <= threshold;
}

bool EngPairDecision::alike(const EngImageSignature &a, const EngImageSignature &b) const
{
    if (signaturesAlike(a, b))
        return true;
    const SigHistogram_ aCounts = a.histogram();
    const SigHistogram_ bCounts = b.histogram();
    return sig_histograms_equal(context, &aCounts, &bCounts, level);
}

double EngPairDecision::thresholdAt(double level)
{
    // Falls in a straight line from 0.8 at level 0 to about 0.086 at level 1; level 0.5 gives
    // about 0.443. Levels outside 0 to 1 count as the nearer end.
    return std::clamp(level, 0.0, 1.0) * (-5.0) / 7.0 + 0.8;
}

EngPicturePairs::Figures EngPairDecision::figures(const EngImageSignature &first,
                                                  std::optional<SigHistogram_> &firstCounts,
                                                  const EngImageSignature &second) const
{
    constexpr double kNotRead = std::numeric_limits<double>::infinity();
    // No threshold reaches 1: a larger distance decides the same as 1.
    const double signatures = std::min(1.0, distance(first, second));
    if (signatures <= threshold)
        return {signatures, kNotRead, kNotRead};
    // The caller's optional keeps the counts for its next pair, so it must be passed again only
    // with the same first picture.
    if (!firstCounts)
        firstCounts = first.histogram();
    const SigHistogram_ secondCounts = second.histogram();
    double distances[kSigHistogramPanels];
    if (!sig_histogram_distances_within(&*firstCounts, &secondCounts, sig_histogram_bound(std::clamp(level, 0.0, 1.0)),
                                        distances))
        return {signatures, kNotRead, kNotRead};
    return {signatures, meanDistance(distances, firstCounts->sizeof_panels),
            meanDistance(distances, secondCounts.sizeof_panels)};
}

bool EngPairDecision::alikeBy(double distance, double laterHistogram) const
{
    // An infinite histogram figure exceeds a finite bound, so such a pair is decided by its
    // distance alone.
    return distance <= threshold || sig_histogram_bound(std::clamp(level, 0.0, 1.0)) >= laterHistogram;
}
