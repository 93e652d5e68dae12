#include "engine/EngWholePhotos.h"

#include <numeric>
#include <optional>
#include <utility>

std::uint32_t EngWholePhotos::first(std::uint32_t position)
{
    // Halving the path on the way keeps every later walk short.
    while (_towardsFirst[position] != position) {
        _towardsFirst[position] = _towardsFirst[_towardsFirst[position]];
        position = _towardsFirst[position];
    }
    return position;
}

bool EngWholePhotos::link(std::uint32_t a, std::uint32_t b)
{
    const std::uint32_t rootA = first(a), rootB = first(b);
    if (rootA == rootB)
        return false;
    // The earlier root stays the root: it is the set's first picture.
    const auto [earlier, later] = std::minmax(rootA, rootB);
    _towardsFirst[later] = earlier;
    --_photos;
    return true;
}

void EngWholePhotos::add(std::shared_ptr<EngImageSignature> image, const Positions &candidates,
                         const EngPairDecision &decision, const std::optional<EngPackedPicture> &packed)
{
    const auto position = static_cast<std::uint32_t>(_pictures.size());
    _towardsFirst.push_back(position);
    ++_photos;
    // The picture's colour counts are made once, and only if some
    // candidate's distance does not settle the pair.
    std::optional<SigHistogram_> counts;
    const std::uint32_t apartKey = decision.apartKey(*image);
    bool linked = false;
    for (const std::size_t candidate : candidates) {
        const auto other = static_cast<std::uint32_t>(candidate);
        if (first(other) == first(position))
            continue;
        const EngImageSignature &earlier = *_pictures[other];
        // A pair remembered as no duplicates is no link, however alike; the
        // two may still meet through a third picture alike with both.
        if (decision.keptApart(apartKey, earlier))
            continue;
        bool alike = decision.signaturesAlike(*image, earlier);
        if (!alike) {
            if (!counts)
                counts = image->histogram();
            alike = decision.alike(*image, *counts, earlier);
        }
        if (alike) {
            link(position, other);
            // Every picture that comes near a photo of several pictures tests
            // their colour counts: they stay in memory.
            _pictures[other]->keepColourCountsInMemory();
            linked = true;
        }
    }
    // A picture alone is seldom asked again: its colour counts can wait in
    // the signature store for the few tests that read them.
    if (!linked)
        image->keepColourCountsInStore();
    _index.addMember(position, *image, packed);
    _pictures.push_back(std::move(image));
}

EngWholePhotos::Positions EngWholePhotos::everyPosition() const
{
    Positions every(_pictures.size());
    std::iota(every.rbegin(), every.rend(), std::size_t{0});
    return every;
}

std::vector<std::shared_ptr<EngSimilarImages>> EngWholePhotos::groups()
{
    constexpr std::uint32_t kNoGroup = ~std::uint32_t{0};
    std::vector<std::uint32_t> groupOfRoot(_pictures.size(), kNoGroup);
    std::vector<EngSimilarImages::Pictures> members;
    members.reserve(_photos);
    for (std::uint32_t position = 0; position < _pictures.size(); ++position) {
        const std::uint32_t root = first(position);
        // A set's root is its first picture, met before every other member.
        if (groupOfRoot[root] == kNoGroup) {
            groupOfRoot[root] = static_cast<std::uint32_t>(members.size());
            members.emplace_back();
        }
        EngSimilarImages::Pictures &group = members[groupOfRoot[root]];
        _pictures[position]->setFlagSelected(!group.empty());
        group.push_back(_pictures[position]);
    }
    std::vector<std::shared_ptr<EngSimilarImages>> groups;
    groups.reserve(members.size());
    for (EngSimilarImages::Pictures &pictures : members)
        groups.push_back(EngSimilarImages::initWithImages(std::move(pictures)));
    return groups;
}
