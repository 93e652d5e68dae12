#include "engine/EngWholePhotos.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>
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
    if (_remembered) {
        addRemembering(std::move(image), candidates, decision);
        return;
    }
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
    // The index reads the colour counts once, before they may go.
    _index.addMember(position, *image, packed);
    if (!linked)
        image->keepColourCountsInStore();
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

bool EngWholePhotos::isOld(const EngImageSignature &image) const
{
    return _remembered && _remembered->oldRow(image);
}

void EngWholePhotos::indexEveryPicture()
{
    for (; _indexed < _pictures.size(); ++_indexed)
        _index.addMember(_indexed, *_pictures[_indexed]);
    _indexing = true;
}

void EngWholePhotos::addRemembering(std::shared_ptr<EngImageSignature> image, const Positions &candidates,
                                    const EngPairDecision &decision)
{
    const auto position = static_cast<std::uint32_t>(_pictures.size());
    _towardsFirst.push_back(position);
    ++_photos;
    const std::optional<std::int64_t> oldRow = _remembered->takeOldRow(*image);
    _oldRows.push_back(oldRow.value_or(0));
    _pictures.push_back(std::move(image));
    // Before it is compared, which may let its colour counts go.
    if (_indexing)
        indexEveryPicture();
    // An old picture's pairs with the other old pictures are remembered:
    // its colour counts are read only if a new picture comes near it (or
    // the index is built after all, which reads them once).
    if (oldRow) {
        _pictures[position]->keepColourCountsInStore();
        return;
    }
    _anyNew = true;
    std::vector<std::uint32_t> earlier;
    for (const std::size_t candidate : candidates)
        if (candidate < position)
            earlier.push_back(static_cast<std::uint32_t>(candidate));
    std::optional<SigHistogram_> counts;
    compareRemembering(position, earlier, decision, counts);
}

void EngWholePhotos::compareRemembering(std::uint32_t position, const std::vector<std::uint32_t> &others,
                                        const EngPairDecision &decision, std::optional<SigHistogram_> &counts)
{
    EngImageSignature &image = *_pictures[position];
    EngPairDecision recording = decision;
    recording.level = _remembered->recording().level;
    recording.threshold = _remembered->recording().threshold;
    const std::uint32_t apartKey = decision.apartKey(image);
    bool linked = false;
    for (const std::uint32_t other : others) {
        EngImageSignature &picture = *_pictures[other];
        if (!counts)
            counts = image.histogram();
        const EngPicturePairs::Figures figures =
            EngPairDecision::figures(decision.context, image, *counts, picture, decision.fixForTexts);
        if (!recording.eitherAlikeBy(figures))
            continue;
        const bool imageEarlier = position < other;
        _found.push_back(imageEarlier ? FoundPair{position, other, figures}
                                      : FoundPair{other, position,
                                                  {figures.distance, figures.histogramSecond, figures.histogramFirst}});
        // alike(later, earlier), as a scan comparing every picture asks it.
        const double laterHistogram = imageEarlier ? figures.histogramSecond : figures.histogramFirst;
        if (decision.alikeBy(figures.distance, laterHistogram) && !decision.keptApart(apartKey, picture)) {
            link(position, other);
            picture.keepColourCountsInMemory();
            linked = true;
        }
    }
    if (!linked)
        image.keepColourCountsInStore();
}

void EngWholePhotos::linkRemembered(const EngPairDecision &decision)
{
    std::unordered_map<std::int64_t, std::uint32_t> positionOfRow;
    for (std::uint32_t position = 0; position < _oldRows.size(); ++position)
        if (_oldRows[position] != 0)
            positionOfRow.emplace(_oldRows[position], position);
    for (const EngPicturePairs::Pair &pair : _remembered->pairs()) {
        const auto first = positionOfRow.find(pair.first);
        const auto second = positionOfRow.find(pair.second);
        // A pair of a picture this scan did not meet.
        if (first == positionOfRow.end() || second == positionOfRow.end())
            continue;
        const bool firstLater = first->second > second->second;
        const std::uint32_t later = firstLater ? first->second : second->second;
        const std::uint32_t earlier = firstLater ? second->second : first->second;
        const double laterHistogram = firstLater ? pair.figures.histogramFirst : pair.figures.histogramSecond;
        if (decision.alikeBy(pair.figures.distance, laterHistogram)
            && !decision.keptApart(decision.apartKey(*_pictures[later]), *_pictures[earlier]))
            link(later, earlier);
    }
}

void EngWholePhotos::completeFromRemembered(const EngPairDecision &decision, const Search &search)
{
    linkRemembered(decision);
    // The new pictures before the last old one: they met no later old picture yet.
    const auto lastOld = std::find_if(_oldRows.rbegin(), _oldRows.rend(), [](std::int64_t row) { return row != 0; });
    const auto oldEnd = static_cast<std::uint32_t>(_oldRows.rend() - lastOld);
    std::vector<std::uint32_t> newOnes;
    std::vector<std::shared_ptr<const EngImageSignature>> pictures;
    for (std::uint32_t position = 0; position < oldEnd; ++position) {
        if (_oldRows[position] == 0) {
            newOnes.push_back(position);
            pictures.push_back(_pictures[position]);
        }
    }
    if (newOnes.empty())
        return;
    const std::vector<Positions> found = search(pictures);
    for (std::size_t k = 0; k < newOnes.size(); ++k) {
        std::vector<std::uint32_t> laterOld;
        for (const std::size_t candidate : found[k])
            if (candidate > newOnes[k] && candidate < _oldRows.size() && _oldRows[candidate] != 0)
                laterOld.push_back(static_cast<std::uint32_t>(candidate));
        std::optional<SigHistogram_> counts;
        compareRemembering(newOnes[k], laterOld, decision, counts);
    }
}
