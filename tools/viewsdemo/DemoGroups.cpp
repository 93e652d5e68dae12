#include "DemoGroups.h"

#include "views/DupBookmarkView.h"
#include "views/DupCompareView.h"
#include "views/DupImageListView.h"
#include "views/DupSimilarImagesListView.h"

#include "engine/EngSimilarContext.h"
#include "engine/EngSimilarImages.h"

DemoGroups::DemoGroups(const std::vector<QStringList> &groups, Views views)
    : _views(views), _context(std::make_unique<EngSimilarContext>())
{
    _context->setContextOptions();
    for (const QStringList &paths : groups) {
        std::shared_ptr<EngSimilarImages> group;
        for (const QString &path : paths) {
            auto picture = EngImageSignature::initWithPathFile_withContext(path, _context->context());
            if (!picture)
                continue;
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
}

DemoGroups::~DemoGroups() = default;

std::shared_ptr<EngSimilarImages> DemoGroups::currentGroup() const
{
    if (_selection.empty() || *_selection.first() >= _groups.size())
        return nullptr;
    return _groups[*_selection.first()];
}

void DemoGroups::showCurrentGroup()
{
    const auto group = currentGroup();
    _views.imageList->reloadData();
    _views.bookmarks->setItemsForSelected(group ? group->pathfilesOfImageSign() : QStringList());
    _views.compare->setImageFile1(_views.bookmarks->firstSelected());
    _views.compare->setImageFile2(_views.bookmarks->secondSelected());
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
    showCurrentGroup();
}

std::uint64_t DemoGroups::numberOfImages(const DupImageListView *)
{
    const auto group = currentGroup();
    return group ? group->numberOfImages() : 0;
}

std::shared_ptr<EngImageSignature> DemoGroups::imageListView_signatureAtIndex(const DupImageListView *,
                                                                             std::uint64_t index)
{
    const auto group = currentGroup();
    if (!group)
        return nullptr;
    const EngSimilarImages::Pictures pictures = group->imageSignatures();
    return index < pictures.size() ? pictures[index] : nullptr;
}

platform::IndexSet DemoGroups::imageListViewSelection(const DupImageListView *)
{
    const auto group = currentGroup();
    return group ? group->selection() : platform::IndexSet();
}

void DemoGroups::imageListView_setSelection(DupImageListView *view, const platform::IndexSet &selection)
{
    const auto group = currentGroup();
    if (!group)
        return;
    group->setSelection(selection);
    if (selection.empty())
        return;
    if (const auto picture = imageListView_signatureAtIndex(view, *selection.first()))
        _views.bookmarks->setFirstSelected(picture->pathfile());
    _views.compare->setImageFile1(_views.bookmarks->firstSelected());
}

std::int32_t DemoGroups::imageListViewSortType_ascending(const DupImageListView *, bool *ascending)
{
    const auto group = currentGroup();
    if (!group)
        return EngSimilarImages::SortNone;
    *ascending = group->ascending();
    return group->sortType();
}

void DemoGroups::imageListView_setSortType(DupImageListView *, std::int32_t type)
{
    const auto group = currentGroup();
    if (!group)
        return;
    if (type == group->sortType())
        group->setAscending(!group->ascending());
    else
        group->setSortType(type);
}

void DemoGroups::imageListViewCheckedStateChanged(DupImageListView *)
{
    _views.groupList->reloadData();
}
