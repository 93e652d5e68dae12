#pragma once

#include "engine/EngGroupIndex.h"
#include "engine/EngImageSignature.h"
#include "engine/EngPairDecision.h"
#include "engine/EngRememberedPairs.h"
#include "engine/EngSimilarImages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Whole photos as groups: two pictures share a group when a chain of alike
// pairs links them. Every picture is compared with every earlier one that the
// grouping index cannot rule out, so a group holds every copy of a photo
// that some copy is alike with, whatever the order in which the pictures
// arrive: the groups are the connected sets of the alike pairs, and only
// their order, by the first picture of each, follows the arrival.
//
// A scan that remembers links (see EngRememberedPairs) compares only its new
// pictures: each with the earlier pictures when it is added, and with the
// later old ones when the scan completes the grouping; the old pictures are
// linked as remembered, except those of a photo that no longer fits (some
// of its pictures gone, or a link that no longer says alike), which are
// compared again with one another. The links, and so the groups, are those
// a scan comparing every picture makes; the links made are kept, to be
// remembered in turn.
//
// Changed and read on the scan's grouping queue only.
class EngWholePhotos {
public:
    using Positions = EngGroupIndex::Groups;
    // A link made, the figures' first the earlier picture's.
    struct FoundPair {
        std::uint32_t earlier = 0;
        std::uint32_t later = 0;
        EngPicturePairs::Figures figures;
        bool remembered = false; // taken from what was remembered, not found by comparing
    };
    // The candidates, among all the pictures, of each of these pictures.
    using Search = std::function<std::vector<Positions>(const std::vector<std::shared_ptr<const EngImageSignature>> &)>;

    // From the first picture on: the pairs it remembers, and which pictures are old.
    void rememberWith(EngRememberedPairs *remembered) { _remembered = remembered; }
    const EngRememberedPairs *remembered() const { return _remembered; }
    // Whether the picture is an old one, which is not compared when added.
    bool isOld(const EngImageSignature &image) const;
    // Puts every picture added into the index, before a new picture is
    // searched for: while only old pictures came, none is (and an unchanged
    // rescan never builds it).
    void indexEveryPicture();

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

    // With remembered links, once every picture is added: links the old
    // pictures as remembered, compares those of photos that no longer fit
    // with one another, and each new picture with the later old ones, found
    // by `search`.
    void completeFromRemembered(const EngPairDecision &decision, const Search &search);
    // The links made (those remembered included), with the pictures they name.
    const std::vector<FoundPair> &links() const { return _links; }
    const std::vector<std::shared_ptr<EngImageSignature>> &everyPicture() const { return _pictures; }
    // For every picture, the position of its photo's first picture.
    std::vector<std::uint32_t> photoOfEveryPicture();
    // Whether the links changed: some picture was new, or compared again.
    bool linksChanged() const { return _anyNew || !_comparedAgain.empty(); }
    // The remembered photos whose pictures were compared again.
    const std::unordered_set<std::int64_t> &photosComparedAgain() const { return _comparedAgain; }

private:
    // Links the picture at `position` with each picture at `others` that is
    // alike with it, not in its set already and not remembered apart from
    // it; true when it was linked with some.
    template <typename Positions_>
    bool linkAlike(std::uint32_t position, const Positions_ &others, const EngPairDecision &decision);
    void addRemembering(std::shared_ptr<EngImageSignature> image, const Positions &candidates,
                        const EngPairDecision &decision);
    std::unordered_map<std::int64_t, std::uint32_t> oldPositionsByRow() const;
    // The photos whose old pictures are compared again.
    std::unordered_set<std::int64_t>
    photosToCompareAgain(const EngPairDecision &decision,
                         const std::unordered_map<std::int64_t, std::uint32_t> &positionOfRow) const;
    void linkRemembered(const std::unordered_set<std::int64_t> &comparedAgain,
                        const std::unordered_map<std::int64_t, std::uint32_t> &positionOfRow);
    void compareWithinPhotos(const EngPairDecision &decision, const std::unordered_set<std::int64_t> &comparedAgain);
    // The earliest picture linked with the one at that position.
    std::uint32_t first(std::uint32_t position);
    // Links the two sets; false when they were one already.
    bool link(std::uint32_t a, std::uint32_t b);

    EngGroupIndex _index;
    std::vector<std::shared_ptr<EngImageSignature>> _pictures;
    // Towards the earliest picture of each set: it is the set's root.
    std::vector<std::uint32_t> _towardsFirst;
    std::size_t _photos = 0;

    EngRememberedPairs *_remembered = nullptr;
    std::vector<std::int64_t> _oldRows;  // by position, the row of an old picture, 0 for a new one
    std::size_t _indexed = 0;            // the pictures in the index, the first ones
    bool _indexing = false;              // every picture added goes into the index
    std::vector<FoundPair> _links;
    bool _anyNew = false;
    std::unordered_set<std::int64_t> _comparedAgain;
};
