#pragma once

#include "app/PictureContextActions.h"

#include "views/DupBookmarkViewDelegate.h"
#include "views/DupCompareViewDelegate.h"
#include "views/DupImageListViewDelegate.h"

#include <memory>

class DupCompareView;
class EngSimilarImages;

// The pictures of the current group behind the picture list, the bookmark
// strip and the compare view: the list shows them in the group's sort order
// with the group's selection, the strip offers them for both halves of the
// compare view, and selecting a picture in the list puts it in the first
// half. What a change of check marks means is left to the owner, as is which
// group is current.
class CurrentGroupPictures : public DupImageListViewDelegate,
                             public DupBookmarkViewDelegate,
                             public DupCompareViewDelegate {
public:
    struct Views {
        DupImageListView *pictures = nullptr;
        DupBookmarkView *bookmarks = nullptr;
        DupCompareView *compare = nullptr;
    };

    // The group the views show; none when no group is selected.
    virtual std::shared_ptr<EngSimilarImages> currentSimilarImage() = 0;

    std::uint64_t numberOfImages(const DupImageListView *) override;
    std::shared_ptr<EngImageSignature> imageListView_signatureAtIndex(const DupImageListView *,
                                                                     std::uint64_t index) override;
    platform::IndexSet imageListViewSelection(const DupImageListView *) override;
    void imageListView_setSelection(DupImageListView *, const platform::IndexSet &selection) override;
    std::int32_t imageListViewSortType_ascending(const DupImageListView *, bool *ascending) override;
    void imageListView_setSortType(DupImageListView *, std::int32_t type) override;
    // The reason the marks after the scan noted for the picture.
    QString imageListView_keepReasonAtIndex(const DupImageListView *view, std::uint64_t index) override;
    // What the picture's record tells (see EngShownFacts).
    QString imageListView_dateTakenAtIndex(const DupImageListView *view, std::uint64_t index) override;
    QString imageListView_formatAtIndex(const DupImageListView *view, std::uint64_t index) override;
    // A check from the menu is a check in the list: the list redraws and
    // the owner hears of it as of a click on the box.
    QList<QAction *> imageListView_actionsForItemAtIndex(DupImageListView *view, std::uint64_t index) override;
    // The commands of a picture row's menu; others may join them.
    PictureContextActions &pictureContextActions() { return _pictureActions; }

    void bookmarkView_selectionChanged_atFirst(DupBookmarkView *, const QString &path, bool atFirst) override;

    // The picture at 100 % in a window of its own.
    void compareView_openImageFile(DupCompareView *, const QString &path) override;

protected:
    // Once the views exist; makes this their delegate.
    void setGroupPictureViews(const Views &views);
    // Shows the group's pictures in the three views; none empties them.
    void showPicturesOfGroup(const std::shared_ptr<EngSimilarImages> &group);

private:
    Views _views;
    PictureContextActions _pictureActions;
};
