#pragma once

#include "engine/EngGroupIndex.h"
#include "engine/EngImageSignature.h"
#include "engine/EngPairDecision.h"
#include "engine/EngSimilarImages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Whole photos as groups: two pictures share a group when a chain of alike
// pairs links them. Every picture is compared with every earlier one that the
// grouping index cannot rule out, so a group holds every copy of a photo
// that some copy is alike with, whatever the order in which the pictures
// arrive: the groups are the connected sets of the alike pairs, and only
// their order, by the first picture of each, follows the arrival.
//
// Changed and read on the scan's grouping queue only.
class EngWholePhotos {
public:
    using Positions = EngGroupIndex::Groups;

    // The index holds every picture added, each under its own position, so
    // that its candidate groups are the earlier pictures that may be alike.
    EngGroupIndex &index() { return _index; }
    const EngGroupIndex &index() const { return _index; }

    // Adds the picture, linking it with each of the earlier pictures at
    // `candidates` (positions of addition, in any order) that is alike with
    // it, not linked to it already and not remembered apart from it.
    // `packed`: the picture as a search of the index packed it, if one did.
    void add(std::shared_ptr<EngImageSignature> image, const Positions &candidates, const EngPairDecision &decision,
             const std::optional<EngPackedPicture> &packed = std::nullopt);

    // Every position added so far, newest first: the candidates when every
    // earlier picture is asked (the plain reference the index must equal).
    Positions everyPosition() const;

    std::size_t pictures() const { return _pictures.size(); }
    // The connected sets so far.
    std::size_t photos() const { return _photos; }

    // One group per photo, ordered by the first picture added of each, its
    // members in the order of addition; in each the first picture unchecked,
    // the others checked.
    std::vector<std::shared_ptr<EngSimilarImages>> groups();

private:
    // The earliest picture linked with the one at that position.
    std::uint32_t first(std::uint32_t position);
    // Links the two sets; false when they were one already.
    bool link(std::uint32_t a, std::uint32_t b);

    EngGroupIndex _index;
    std::vector<std::shared_ptr<EngImageSignature>> _pictures;
    // Towards the earliest picture of each set: it is the set's root.
    std::vector<std::uint32_t> _towardsFirst;
    std::size_t _photos = 0;
};
