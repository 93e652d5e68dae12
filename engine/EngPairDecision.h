#pragma once

#include "engine/EngImageSignature.h"
#include "engine/EngNotDuplicates.h"
#include "engine/EngPicturePairs.h"
#include "src/context.h"

#include <cstdint>
#include <optional>

// Whether two pictures are alike: their signature distance is at most the
// threshold, or their colour histograms are practically equal. Either
// accepts, so the order of the two tests does not change the answer; the
// distance goes first, since it reads only what every record holds, where
// the histogram test may have to read colour counts from a signature store.
//
// Pairs the user remembered as no duplicates are never alike: a grouping asks
// apartKey() once for a new picture, and keptApart() for each pair only
// when that picture has a key, so that the common case costs one test.
struct EngPairDecision {
    const SigContext_ *context = nullptr;
    double level = 0;
    double threshold = 0;
    bool fixForTexts = true;
    // The scan's memory of pictures that are not duplicates; none outside a scan with a store.
    const EngNotDuplicates *notDuplicates = nullptr;

    // EngNotDuplicates::kNone for a picture the memory keeps apart from none.
    std::uint32_t apartKey(const EngImageSignature &picture) const
    {
        return notDuplicates ? notDuplicates->keyOf(picture) : EngNotDuplicates::kNone;
    }
    // Whether the picture of that key was remembered as no duplicate of the other.
    bool keptApart(std::uint32_t key, const EngImageSignature &other) const
    {
        return key != EngNotDuplicates::kNone && notDuplicates->apart(key, other);
    }

    // The signature distance: 0 for equal signatures, 1 for unrelated ones.
    double distance(const EngImageSignature &a, const EngImageSignature &b) const;
    bool signaturesAlike(const EngImageSignature &a, const EngImageSignature &b) const;
    bool alike(const EngImageSignature &a, const EngImageSignature &b) const;

    // The signature threshold of a level (0 to 1): the stricter the level, the smaller.
    static double thresholdAt(double level);

    // What decides the pair of `first` and `second` at this level, with the
    // histogram distance as each one's panels count it, so that a pair is
    // decided from its figures exactly as alike(later, earlier) decides it.
    // A histogram figure is infinite where this level does not read it:
    // where the signature distance settles the pair, and where both means
    // exceed the level's bound. `firstCounts` are first's colour counts,
    // made here when first needed.
    EngPicturePairs::Figures figures(const EngImageSignature &first, std::optional<SigHistogram_> &firstCounts,
                                     const EngImageSignature &second) const;
    // Whether figures say alike at this level, with the histogram distance
    // as the later picture's panels count it.
    bool alikeBy(double distance, double laterHistogram) const;
};
