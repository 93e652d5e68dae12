#include "engine/EngPairDecision.h"

#include "src/distance.h"
#include "src/signature.h"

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
