/*
 * Answers the three views from the group that currentSimilarImage() returns at each call, keeping
 * no copy of it. Selection and sort order are read from and written to that group. A picture
 * selected in the list goes to the bookmark strip first and from there to the compare view, while
 * a change in the strip goes straight to the compare view. setGroupPictureViews() has to come
 * first, since the view pointers are used unchecked.
 */
#include "CurrentGroupPictures.h"

#include "views/DupBookmarkView.h"
#include "views/DupCompareView.h"
#include "views/DupImageListView.h"

#include "app/KeepChoices.h"
#include "app/PictureViewerWindow.h"

#include "engine/EngShownFacts.h"
#include "engine/EngSimilarImages.h"

void CurrentGroupPictures::setGroupPictureViews(const Views &views)
{
    _views = views;
    _views.pictures->setDelegate(this);
    _views.bookmarks->setDelegate(this);
    _views.compare->setDelegate(this);
    // A check made from the menu bypasses the list's own click handling, so the redraw and the
    // notice to the owner are made here.
    _pictureActions.setCheckedStateChanged([this] {
        _views.pictures->setNeedsDisplay();
        imageListViewCheckedStateChanged(_views.pictures);
    });
}

// The argument feeds only the strip. The list asks currentSimilarImage() for its pictures, so the
// owner must have made the group current before this call.
void CurrentGroupPictures::showPicturesOfGroup(const std::shared_ptr<EngSimilarImages> &group)
{
    _views.pictures->reloadData();
    DupBookmarkView *bookmarks = _views.bookmarks;
    bookmarks->setItemsForSelected(group ? group->pathfilesOfImageSign() : QStringList());
    // Read back from the strip, which settles the two halves once it has its items.
    _views.compare->setImageFile1(bookmarks->firstSelected());
    _views.compare->setImageFile2(bookmarks->secondSelected());
}

std::uint64_t CurrentGroupPictures::numberOfImages(const DupImageListView *)
{
    const auto group = currentSimilarImage();
    return group ? group->numberOfImages() : 0;
}

// Null when no group is current, which the callers below test for before reading the picture.
std::shared_ptr<EngImageSignature> CurrentGroupPictures::imageListView_signatureAtIndex(const DupImageListView *,
                                                                                       std::uint64_t index)
{
    const auto group = currentSimilarImage();
    return group ? group->sortedImageAtIndex(index) : nullptr;
}

platform::IndexSet CurrentGroupPictures::imageListViewSelection(const DupImageListView *)
{
    const auto group = currentSimilarImage();
    return group ? group->selection() : platform::IndexSet();
}

void CurrentGroupPictures::imageListView_setSelection(DupImageListView *view, const platform::IndexSet &selection)
{
    const auto group = currentSimilarImage();
    if (!group)
        return;
    group->setSelection(selection);
    // Clearing the selection is stored in the group, but the compare view keeps its picture. The
    // return also guards the dereference of first() below.
    if (selection.empty())
        return;
    // With several pictures selected, the first index alone decides what is compared.
    if (const auto picture = imageListView_signatureAtIndex(view, *selection.first()))
        _views.bookmarks->setFirstSelected(picture->pathfile());
    _views.compare->setImageFile1(_views.bookmarks->firstSelected());
}

// Without a group *ascending is left as the caller set it; a null pointer is accepted.
std::int32_t CurrentGroupPictures::imageListViewSortType_ascending(const DupImageListView *, bool *ascending)
{
    const auto group = currentSimilarImage();
    if (!group)
        return EngSimilarImages::SortNone;
    if (ascending)
        *ascending = group->ascending();
    return group->sortType();
}

void CurrentGroupPictures::imageListView_setSortType(DupImageListView *, std::int32_t type)
{
    const auto group = currentSimilarImage();
    if (!group)
        return;
    // Asking for the type already in use flips the direction; another type only replaces the type.
    if (type == group->sortType())
        group->setAscending(!group->ascending());
    else
        group->setSortType(type);
}

// A picture in a preferred folder says so, whether or not a tile shows the
// folder now and whether or not the preference decided its check mark; a
// protected picture says why its box cannot be checked.
QString CurrentGroupPictures::imageListView_keepReasonAtIndex(const DupImageListView *view, std::uint64_t index)
{
    const auto group = currentSimilarImage();
    const auto picture = imageListView_signatureAtIndex(view, index);
    if (!group || !picture)
        return QString();
    // Appends a fact unless the reason already contains its text. With no reason noted, a picture
    // in both kinds of folder yields "in a preferred folder; in a protected folder".
    const auto withFact = [](const QString &reason, const QString &fact) {
        if (reason.contains(fact))
            return reason;
        return reason.isEmpty() ? fact : reason + QStringLiteral("; ") + fact;
    };
    QString reason = group->keepReason(*picture);
    if (KeepChoices::bestCopy().isInPreferredFolder(picture->pathfile()))
        reason = withFact(reason, QStringLiteral("in a preferred folder"));
    if (picture->flagProtected())
        reason = withFact(reason, QStringLiteral("in a protected folder"));
    return reason;
}

QString CurrentGroupPictures::imageListView_dateTakenAtIndex(const DupImageListView *view, std::uint64_t index)
{
    const auto picture = imageListView_signatureAtIndex(view, index);
    return picture ? EngShownFacts::dateTakenText(*picture) : QString();
}

QString CurrentGroupPictures::imageListView_formatAtIndex(const DupImageListView *view, std::uint64_t index)
{
    const auto picture = imageListView_signatureAtIndex(view, index);
    return picture ? EngShownFacts::formatName(*picture) : QString();
}

QList<QAction *> CurrentGroupPictures::imageListView_actionsForItemAtIndex(DupImageListView *view,
                                                                          std::uint64_t index)
{
    return _pictureActions.actionsForPicture(imageListView_signatureAtIndex(view, index));
}

void CurrentGroupPictures::bookmarkView_selectionChanged_atFirst(DupBookmarkView *, const QString &path, bool atFirst)
{
    if (atFirst)
        _views.compare->setImageFile1(path);
    else
        _views.compare->setImageFile2(path);
}

void CurrentGroupPictures::compareView_openImageFile(DupCompareView *, const QString &path)
{
    PictureViewerWindow::open(path);
}
