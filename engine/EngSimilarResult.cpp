/*
 * Collects the groups of a scan with an index over their members and running counts of pictures. A
 * group is registered first and can then receive more pictures, which its own queue appends;
 * waitForQueuedAdditions lets those land. Whole photos take another path: they gather in a
 * separate object, and finishWholePhotos turns them into the final group list.
 */
#include "engine/EngSimilarResult.h"

EngSimilarResult::Groups EngSimilarResult::arrayOfSimilarImages() const
{
    std::lock_guard guard(_lock);
    return _arrSimilarImages;
}

std::size_t EngSimilarResult::numberOfGroups() const
{
    std::lock_guard guard(_lock);
    return _arrSimilarImages.size();
}

// Null for an index past the end.
std::shared_ptr<EngSimilarImages> EngSimilarResult::groupAtIndex(std::size_t index) const
{
    std::lock_guard guard(_lock);
    return index < _arrSimilarImages.size() ? _arrSimilarImages[index] : nullptr;
}

void EngSimilarResult::addSimilarImages(std::shared_ptr<EngSimilarImages> group,
                                        const std::optional<EngPackedPicture> &packed)
{
    // Most groups are never asked anything again, so their queues are
    // never made.
    const EngSimilarImages::Pictures pictures = group->picturesSnapshot();
    const std::uint64_t count = pictures.size();
    {
        std::lock_guard guard(_lock);
        // The size before the append is the new group's place, so the list, the position map and
        // the index agree. All three change under one lock.
        const std::size_t position = _arrSimilarImages.size();
        _positionOfGroup[group.get()] = position;
        // A packed form describes one picture, so it is used only for a group of one.
        if (packed && count == 1) {
            _groupIndex.addMember(position, *pictures.front(), packed);
        } else {
            for (const auto &picture : pictures)
                _groupIndex.addMember(position, *picture);
        }
        _arrSimilarImages.push_back(std::move(group));
    }
    if (count > 1)
        _numberOfSimilarImages += count;
    _numberOfTotalImages += count;
}

void EngSimilarResult::addImageSignature_toSimilarImages(std::shared_ptr<EngImageSignature> image,
                                                         const std::shared_ptr<EngSimilarImages> &group,
                                                         const std::optional<EngPackedPicture> &packed)
{
    {
        std::lock_guard guard(_lock);
        // The group must have been registered through addSimilarImages, since at() finds no
        // position otherwise.
        _groupIndex.addMember(_positionOfGroup.at(group.get()), *image, packed);
        _groupsWithQueuedAdditions.insert(group);
    }
    group->addImageSignature(std::move(image));
    ++_numberOfSimilarImages;
    ++_numberOfTotalImages;
}

void EngSimilarResult::waitForQueuedAdditions()
{
    std::unordered_set<std::shared_ptr<EngSimilarImages>> groups;
    {
        std::lock_guard guard(_lock);
        // Swapped out so the lock is free during the wait. An empty task on a serial queue returns
        // once the earlier ones have run.
        groups.swap(_groupsWithQueuedAdditions);
    }
    for (const auto &group : groups)
        group->imageProcessQueue().sync([] {});
}

std::optional<std::uint64_t> EngSimilarResult::numberOfCandidateFiles() const
{
    // Loaded once, so the value tested is the value returned.
    const std::uint64_t total = _numberOfCandidateFiles.load();
    if (total == kNotCounted)
        return std::nullopt;
    return total;
}

// Made on first use and without the lock, so calls must not overlap.
EngWholePhotos &EngSimilarResult::wholePhotos()
{
    if (!_wholePhotos)
        _wholePhotos = std::make_unique<EngWholePhotos>();
    return *_wholePhotos;
}

void EngSimilarResult::noteWholePhotos()
{
    const EngWholePhotos &photos = wholePhotos();
    _numberOfTotalImages = photos.pictures();
    // With 10 pictures in 4 photos, 6 count as similar.
    _numberOfSimilarImages = photos.pictures() - photos.photos();
}

// Replaces the whole group list; without whole photos it changes nothing.
void EngSimilarResult::finishWholePhotos()
{
    if (!_wholePhotos)
        return;
    Groups groups = _wholePhotos->groups();
    _wholePhotos.reset();
    std::lock_guard guard(_lock);
    _arrSimilarImages = std::move(groups);
    _positionOfGroup.clear();
}
