#include "engine/EngWholePhotos.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>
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
    _pictures.push_back(std::move(image));
    const bool linked = linkAlike(position, candidates, decision);
    // The index reads the colour counts once, before they may go.
    _index.addMember(position, *_pictures[position], packed);
    // A picture alone is seldom asked again: its colour counts can wait in
    // the signature store for the few tests that read them.
    if (!linked)
        _pictures[position]->keepColourCountsInStore();
}

template <typename Positions_>
bool EngWholePhotos::linkAlike(std::uint32_t position, const Positions_ &others, const EngPairDecision &decision)
{
    EngImageSignature &image = *_pictures[position];
    // The picture's colour counts are made once, and only if some
    // candidate's distance does not settle the pair.
    std::optional<SigHistogram_> counts;
    const std::uint32_t apartKey = decision.apartKey(image);
    bool linked = false;
    for (const auto candidate : others) {
        const auto other = static_cast<std::uint32_t>(candidate);
        if (first(other) == first(position))
            continue;
        EngImageSignature &picture = *_pictures[other];
        // A pair remembered as no duplicates is no link, however alike; the
        // two may still meet through a third picture alike with both.
        if (decision.keptApart(apartKey, picture))
            continue;
        const EngPicturePairs::Figures figures = decision.figures(image, counts, picture);
        // alike(later, earlier), as a scan adding the pictures in order asks it.
        const bool imageEarlier = position < other;
        if (!decision.alikeBy(figures.distance, imageEarlier ? figures.histogramSecond : figures.histogramFirst))
            continue;
        link(position, other);
        if (_remembered)
            _links.push_back(imageEarlier ? FoundPair{position, other, figures}
                                          : FoundPair{other, position,
                                                      {figures.distance, figures.histogramSecond, figures.histogramFirst}});
        // Every picture that comes near a photo of several pictures tests
        // their colour counts: they stay in memory.
        picture.keepColourCountsInMemory();
        linked = true;
    }
    return linked;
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
    std::vector<const EngImageSignature *> waiting;
    for (std::size_t position = _indexed; position < _pictures.size(); ++position)
        waiting.push_back(_pictures[position].get());
    _index.addMembers(_indexed, waiting);
    _indexed = _pictures.size();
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
    // An old picture's links with the other old pictures are remembered:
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
    if (!linkAlike(position, earlier, decision))
        _pictures[position]->keepColourCountsInStore();
}

std::unordered_map<std::int64_t, std::uint32_t> EngWholePhotos::oldPositionsByRow() const
{
    std::unordered_map<std::int64_t, std::uint32_t> positions;
    for (std::uint32_t position = 0; position < _oldRows.size(); ++position)
        if (_oldRows[position] != 0)
            positions.emplace(_oldRows[position], position);
    return positions;
}

std::unordered_set<std::int64_t> EngWholePhotos::photosToCompareAgain(
    const EngPairDecision &decision, const std::unordered_map<std::int64_t, std::uint32_t> &positionOfRow) const
{
    std::vector<std::int64_t> met;
    for (const std::int64_t row : _oldRows)
        if (row != 0)
            met.push_back(row);
    // A photo some of whose pictures this scan did not meet, or met twice.
    std::unordered_set<std::int64_t> again = _remembered->photosNotMetWhole(met);
    // A link whose figures do not say alike as this scan decides (or that
    // the user has kept apart since) no longer fits the pictures.
    for (const EngPicturePairs::Pair &pair : _remembered->pairs()) {
        const std::int64_t photo = _remembered->photoOf(pair.first);
        if (again.contains(photo))
            continue;
        const std::uint32_t first = positionOfRow.at(pair.first), second = positionOfRow.at(pair.second);
        const bool firstLater = first > second;
        const std::uint32_t later = firstLater ? first : second, earlier = firstLater ? second : first;
        const double laterHistogram = firstLater ? pair.figures.histogramFirst : pair.figures.histogramSecond;
        if (!decision.alikeBy(pair.figures.distance, laterHistogram)
            || decision.keptApart(decision.apartKey(*_pictures[later]), *_pictures[earlier]))
            again.insert(photo);
    }
    return again;
}

void EngWholePhotos::linkRemembered(const std::unordered_set<std::int64_t> &comparedAgain,
                                    const std::unordered_map<std::int64_t, std::uint32_t> &positionOfRow)
{
    for (const EngPicturePairs::Pair &pair : _remembered->pairs()) {
        if (comparedAgain.contains(_remembered->photoOf(pair.first)))
            continue;
        const std::uint32_t first = positionOfRow.at(pair.first), second = positionOfRow.at(pair.second);
        if (!link(first, second))
            continue;
        _links.push_back(first < second ? FoundPair{first, second, pair.figures, true}
                                        : FoundPair{second, first,
                                                    {pair.figures.distance, pair.figures.histogramSecond,
                                                     pair.figures.histogramFirst},
                                                    true});
    }
}

void EngWholePhotos::compareWithinPhotos(const EngPairDecision &decision,
                                         const std::unordered_set<std::int64_t> &comparedAgain)
{
    // Two pictures of different photos were compared before and are not
    // alike; only those of one photo are compared again, each with the
    // earlier ones of its photo.
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> earlierOfPhoto;
    for (std::uint32_t position = 0; position < _oldRows.size(); ++position) {
        if (_oldRows[position] == 0)
            continue;
        const std::int64_t photo = _remembered->photoOf(_oldRows[position]);
        if (!comparedAgain.contains(photo))
            continue;
        std::vector<std::uint32_t> &earlier = earlierOfPhoto[photo];
        linkAlike(position, earlier, decision);
        earlier.push_back(position);
    }
}

void EngWholePhotos::completeFromRemembered(const EngPairDecision &decision, const Search &search)
{
    const std::unordered_map<std::int64_t, std::uint32_t> positionOfRow = oldPositionsByRow();
    _comparedAgain = photosToCompareAgain(decision, positionOfRow);
    linkRemembered(_comparedAgain, positionOfRow);
    compareWithinPhotos(decision, _comparedAgain);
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
        linkAlike(newOnes[k], laterOld, decision);
    }
}

std::vector<std::uint32_t> EngWholePhotos::photoOfEveryPicture()
{
    std::vector<std::uint32_t> photos(_pictures.size());
    for (std::uint32_t position = 0; position < _pictures.size(); ++position)
        photos[position] = first(position);
    return photos;
}
