/*
 * Signs the pictures of each group once, in the constructor, and then serves the finished groups
 * to the group list by index. A new selection in that list is stored and its first group's
 * pictures are shown, while a changed check mark in the picture list makes the group list reload.
 * Everything depends on the stored selection, from which the current group is looked up each time.
 */
#include "DemoGroups.h"

#include "views/DupSimilarImagesListView.h"

#include "engine/EngSimilarContext.h"
#include "engine/EngSimilarImages.h"

DemoGroups::DemoGroups(const std::vector<QStringList> &groups, DupSimilarImagesListView *groupList,
                       const CurrentGroupPictures::Views &pictureViews)
    : _groupList(groupList), _context(std::make_unique<EngSimilarContext>())
{
    _context->setContextOptions();
    for (const QStringList &paths : groups) {
        std::shared_ptr<EngSimilarImages> group;
        for (const QString &path : paths) {
            auto picture = EngImageSignature::initWithPathFile_withContext(path, _context->context());
            if (!picture)
                continue;
            // The first picture that could be read founds the group and stays unchecked. If the
            // first path fails, the second takes that role; if all fail, no group is kept.
            if (group) {
                picture->setFlagSelected(true);
                group->addImageSignature(picture);
            } else {
                group = EngSimilarImages::initWithImage(picture);
            }
        }
        if (group) {
            group->numberOfImages(); // every addition has landed
            _groups.push_back(group);
        }
    }
    _groupList->setDelegate(this);
    setGroupPictureViews(pictureViews);
}

// Defined here, where EngSimilarContext is a complete type, as the unique_ptr to it requires.
DemoGroups::~DemoGroups() = default;

std::shared_ptr<EngSimilarImages> DemoGroups::currentSimilarImage()
{
    // The test for an empty selection must come first, since the second half reads the first
    // index. An index past the last group also counts as no current group.
    if (_selection.empty() || *_selection.first() >= _groups.size())
        return nullptr;
    return _groups[*_selection.first()];
}

std::uint64_t DemoGroups::numberOfSimilarImages(const DupSimilarImagesListView *)
{
    return _groups.size();
}

std::shared_ptr<EngSimilarImages> DemoGroups::similarImagesListView_atIndex(const DupSimilarImagesListView *,
                                                                          std::uint64_t index)
{
    return index < _groups.size() ? _groups[index] : nullptr;
}

platform::IndexSet DemoGroups::similarImagesListViewSelection(const DupSimilarImagesListView *)
{
    return _selection;
}

void DemoGroups::similarImagesListView_setSelection(DupSimilarImagesListView *, const platform::IndexSet &selection)
{
    _selection = selection;
    // Must follow the assignment, because currentSimilarImage reads the stored selection.
    showPicturesOfGroup(currentSimilarImage());
}

void DemoGroups::imageListViewCheckedStateChanged(DupImageListView *)
{
    _groupList->reloadData();
}
