#pragma once

#include "engine/EngImageSignature.h"
#include "src/context.h"

// Whether two pictures are alike: their signature distance is at most the
// threshold, or their colour histograms are practically equal. Either
// accepts, so the order of the two tests does not change the answer; the
// distance goes first, since it reads only what every record holds, where
// the histogram test may have to read colour counts from a signature store.
struct EngPairDecision {
    const SigContext_ *context = nullptr;
    double level = 0;
    double threshold = 0;
    bool fixForTexts = true;

    // The signature distance: 0 for equal signatures, 1 for unrelated ones.
    double distance(const EngImageSignature &a, const EngImageSignature &b) const;
    bool signaturesAlike(const EngImageSignature &a, const EngImageSignature &b) const;
    // With a's colour counts already at hand, for a picture tested against many.
    bool alike(const EngImageSignature &a, const SigHistogram_ &aCounts, const EngImageSignature &b) const;
    bool alike(const EngImageSignature &a, const EngImageSignature &b) const;
};
