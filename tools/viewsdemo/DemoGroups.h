#pragma once

#include "views/DupImageListViewDelegate.h"
#include "views/DupSimilarImagesListViewDelegate.h"

#include <QStringList>

#include <memory>
#include <vector>

class DupBookmarkView;
class DupCompareView;
class DupImageListView;
class DupSimilarImagesListView;
class EngSimilarContext;
class EngSimilarImages;

// The groups of the demo's browser part, answering the group list and the
// picture list as the results browser will: the first selected group is the
// current one, and its pictures fill the picture list and the bookmark strip.
class DemoGroups : public DupSimilarImagesListViewDelegate, public DupImageListViewDelegate {
public:
    struct Views {
        DupSimilarImagesListView *groupList;
        DupImageListView *imageList;
        DupBookmarkView *bookmarks;
        DupCompareView *compare;
    };

    // Records made from the picture files, as a scan makes them; in every
    // group the pictures after the first start checked.
    DemoGroups(const std::vector<QStringList> &groups, Views views);
    ~DemoGroups() override;

    std::uint64_t numberOfSimilarImages(const DupSimilarImagesListView *) override;
    std::shared_ptr<EngSimilarImages> similarImagesListView_atIndex(const DupSimilarImagesListView *,
                                                                  std::uint64_t index) override;
    platform::IndexSet similarImagesListViewSelection(const DupSimilarImagesListView *) override;
    void similarImagesListView_setSelection(DupSimilarImagesListView *, const platform::IndexSet &selection) override;

    std::uint64_t numberOfImages(const DupImageListView *) override;
    std::shared_ptr<EngImageSignature> imageListView_signatureAtIndex(const DupImageListView *,
                                                                     std::uint64_t index) override;
    platform::IndexSet imageListViewSelection(const DupImageListView *) override;
    void imageListView_setSelection(DupImageListView *, const platform::IndexSet &selection) override;
    std::int32_t imageListViewSortType_ascending(const DupImageListView *, bool *ascending) override;
    void imageListView_setSortType(DupImageListView *, std::int32_t type) override;
    void imageListViewCheckedStateChanged(DupImageListView *) override;

private:
    std::shared_ptr<EngSimilarImages> currentGroup() const;
    void showCurrentGroup();

    Views _views;
    std::unique_ptr<EngSimilarContext> _context; // outlives the records
    std::vector<std::shared_ptr<EngSimilarImages>> _groups;
    platform::IndexSet _selection;
};
