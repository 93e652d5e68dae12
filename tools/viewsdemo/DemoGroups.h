#pragma once

#include "app/CurrentGroupPictures.h"

#include "views/DupSimilarImagesListViewDelegate.h"

#include <QStringList>

#include <memory>
#include <vector>

class DupSimilarImagesListView;
class EngSimilarContext;

// The groups of the demo's browser part, answering the group list and the
// picture list as the results browser does: the first selected group is the
// current one, and its pictures fill the picture list and the bookmark strip.
class DemoGroups : public DupSimilarImagesListViewDelegate, public CurrentGroupPictures {
public:
    // Records made from the picture files, as a scan makes them; in every
    // group the pictures after the first start checked.
    DemoGroups(const std::vector<QStringList> &groups, DupSimilarImagesListView *groupList,
               const CurrentGroupPictures::Views &pictureViews);
    ~DemoGroups() override;

    std::uint64_t numberOfSimilarImages(const DupSimilarImagesListView *) override;
    std::shared_ptr<EngSimilarImages> similarImagesListView_atIndex(const DupSimilarImagesListView *,
                                                                  std::uint64_t index) override;
    platform::IndexSet similarImagesListViewSelection(const DupSimilarImagesListView *) override;
    void similarImagesListView_setSelection(DupSimilarImagesListView *, const platform::IndexSet &selection) override;

    std::shared_ptr<EngSimilarImages> currentSimilarImage() override;
    void imageListViewCheckedStateChanged(DupImageListView *) override;

private:
    DupSimilarImagesListView *_groupList;
    std::unique_ptr<EngSimilarContext> _context; // outlives the records
    std::vector<std::shared_ptr<EngSimilarImages>> _groups;
    platform::IndexSet _selection;
};
