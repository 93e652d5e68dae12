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

bool EngPairDecision::alike(const EngImageSignature &a, const SigHistogram_ &aCounts, const EngImageSignature &b) const
{
    if (signaturesAlike(a, b))
        return true;
    const SigHistogram_ bCounts = b.histogram();
    return sig_histograms_equal(context, &aCounts, &bCounts, level);
}

bool EngPairDecision::alike(const EngImageSignature &a, const EngImageSignature &b) const
{
    if (signaturesAlike(a, b))
        return true;
    const SigHistogram_ aCounts = a.histogram();
    const SigHistogram_ bCounts = b.histogram();
    return sig_histograms_equal(context, &aCounts, &bCounts, level);
}

EngPicturePairs::Figures EngPairDecision::figures(const SigContext_ *context, const EngImageSignature &first,
                                                  const SigHistogram_ &firstCounts, const EngImageSignature &second,
                                                  bool fixForTexts)
{
    const SigHistogram_ secondCounts = second.histogram();
    double distances[kSigHistogramPanels];
    sig_histogram_distances(&firstCounts, &secondCounts, distances);
    // No threshold reaches 1: a larger distance decides the same as 1.
    const double distance = std::min(1.0, sig_signature_distance_with_norms(context, first.feature(), second.feature(),
                                                                            fixForTexts, first.featureNorm(),
                                                                            second.featureNorm()));
    return {distance, meanDistance(distances, firstCounts.sizeof_panels),
            meanDistance(distances, secondCounts.sizeof_panels)};
}

bool EngPairDecision::alikeBy(double distance, double laterHistogram) const
{
    return distance <= threshold || sig_histogram_bound(std::clamp(level, 0.0, 1.0)) >= laterHistogram;
}

bool EngPairDecision::eitherAlikeBy(const EngPicturePairs::Figures &figures) const
{
    return alikeBy(figures.distance, std::min(figures.histogramFirst, figures.histogramSecond));
}
