#pragma once

#include "views/DupScrollViewDelegate.h"
#include "views/FloatingScroller.h"

#include "platform/IndexSet.h"
#include "platform/NamedImage.h"
#include "platform/PictureCache.h"
#include "platform/TextAttributes.h"
#include "platform/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class DupImageListViewDelegate;
class DupScrollView;
class EngImageSignature;

// The pictures of the current group, in one of two modes: a detail list (a
// 20-unit row per picture with check box, path, the reason of its check
// mark, date taken, format, resolution and size under a header of sortable
// columns and a check-all box) or an icon list (a square tile per picture, in one row).
// Two buttons in the lower right corner of the visible area switch the mode.
// It keeps no data: counts, pictures, reasons, dates, formats, selection and
// sort order come from the delegate on every use, and check marks are the pictures' own.
//
// It sizes itself to its content in a clipping viewport and floats a
// knob-only scroller along the visible edge the content outgrows.
class DupImageListView : public platform::View, public DupScrollViewDelegate {
public:
    enum ListMode : std::int32_t { IconListMode = 0, DetailListMode = 1 };
    enum SortType : std::int32_t {
        SortBySize = 0,
        SortByPathFile = 1,
        SortByResolution = 2,
        SortNone = 3,
        SortByDateTaken = 4,
        SortByFormat = 5,
    };
    enum HeadCheckState : std::int32_t { AllChecked = 0, NoneChecked = 1, SomeChecked = 2 };

    explicit DupImageListView(QWidget *parent = nullptr);

    // Not owned.
    DupImageListViewDelegate *delegate() const { return _delegate; }
    void setDelegate(DupImageListViewDelegate *delegate) { _delegate = delegate; }

    // Detail at first; afterwards only the mode buttons change it.
    std::int32_t listMode() const { return _listMode; }

    std::uint64_t numberOfImages() const;
    std::shared_ptr<EngImageSignature> imageSignatureAtIndex(std::uint64_t index) const;
    platform::IndexSet selection() const;
    void setSelectionAtIndexset(const platform::IndexSet &selection);
    // The sort column; the direction goes to *ascending when the delegate
    // tells one.
    std::int32_t sortTypeAscending(bool *ascending) const;
    void setSortType(std::int32_t type);
    void notifyCheckedStateChanged();
    QString keepReasonAtIndex(std::uint64_t index) const;
    QString dateTakenAtIndex(std::uint64_t index) const;
    QString formatAtIndex(std::uint64_t index) const;

    // Sizes the view to the delegate's pictures and redraws it; the owner
    // calls it whenever the current group changes.
    void reloadData();
    // Whatever size is asked for, the view takes the size of its content and
    // then shows or hides its scrollers.
    void setFrameSize(const platform::Size &size) override;
    platform::Size sizeOfContents() const;
    // Detail list: the viewport's width. Icon list: the tiles, square at the
    // viewport's height, never narrower than the viewport.
    double widthOfContents() const;
    // Detail list: the header band, the rows and the band of the mode
    // buttons, never lower than the viewport. Icon list: the viewport's
    // height.
    double heightOfContents() const;
    double heightOfRows() const;

    HeadCheckState stateForHeadCheck() const;
    platform::NamedImage imageForHeadCheck() const;

    // The 13-unit system font with middle truncation: white when
    // highlighted, dark grey otherwise.
    static platform::TextAttributes attributeForText_highlight(Qt::Alignment alignment, bool highlight);
    // With centerWhenSmall a picture that fits keeps its natural size,
    // centred; otherwise it is scaled to fit, enlarged or reduced.
    static platform::Rect fitSize_inRect_centerWhenSmall(platform::Size size, const platform::Rect &rect,
                                                         bool centerWhenSmall);

    // The header band, which floats at the top of the visible area, and its
    // parts, in the view's coordinates.
    platform::Rect rectForHeadList() const;
    platform::Rect rectForHeadCheck() const;
    platform::Rect rectForHeadCaption() const;
    platform::Rect rectForHeadDateTaken() const;
    platform::Rect rectForHeadFormat() const;
    platform::Rect rectForHeadResolution() const;
    platform::Rect rectForHeadSize() const;

    // Rows are numbered from the top, under a 20-unit band; tiles from the
    // left.
    platform::Rect rectForDetailItemAtIndex(std::uint64_t index) const;
    platform::Rect rectForIconItemAtIndex(std::uint64_t index) const;
    // The row or the tile, by mode; the parts below also follow the mode,
    // and those a mode lacks are the zero rectangle.
    platform::Rect rectForItemAtIndex(std::uint64_t index) const;
    platform::Rect rectForItemCheckAtIndex(std::uint64_t index) const;
    platform::Rect rectForItemCaptionAtIndex(std::uint64_t index) const;
    // A row's keep reason, at the caption's right end (none without one),
    // and the rest of the caption, for the path and its reveal button.
    platform::Rect rectForItemReasonAtIndex(std::uint64_t index) const;
    platform::Rect rectForItemPathAtIndex(std::uint64_t index) const;
    platform::Rect rectForItemDateTakenAtIndex(std::uint64_t index) const;
    platform::Rect rectForItemFormatAtIndex(std::uint64_t index) const;
    platform::Rect rectForItemResolutionAtIndex(std::uint64_t index) const;
    platform::Rect rectForItemSizeAtIndex(std::uint64_t index) const;
    platform::Rect rectForItemIconAtIndex(std::uint64_t index) const;
    // The reveal ("eye") button. In a row it follows the end of the path
    // text, or sits at the right end of the path's part of the caption when
    // the path does not fit there; in a tile it is the thumbnail's upper left corner.
    platform::Rect rectForItemCaption_finderAtIndex(const QString &path, std::uint64_t index) const;

    // The mode buttons, side by side near the lower right corner of the
    // visible area.
    platform::Rect rectForIconListMode() const;
    platform::Rect rectForDetailListMode() const;

    // The first item whose row or tile holds the point; -1 for none.
    std::int64_t pointAtItem(platform::Point point) const;
    // Checks or unchecks every picture; tells no one and does not redraw.
    void checkedAllItems(bool checked);
    // Selects the single neighbour before the selection's first item or
    // after its last one, staying on the first or last item of the list.
    void selectNextItemWithArrow(bool towardsStart);
    // Selects the single item `steps` before the selection's first item (a
    // negative count) or after its last one, stopping at either end; from
    // the first item when nothing is selected. Home, End, Page Up and Page
    // Down move so, a visible area's rows or tiles a page.
    void selectItemBySteps(std::int64_t steps);
    std::int64_t itemsPerPage() const;

    bool needHScroll() const;
    double widthOfTiles() const;
    bool needVScroll() const;
    void configureScroll();
    // Made on first request, hidden until needed, then kept.
    DupScrollView *HScrollView();
    DupScrollView *VScrollView();
    // Along the bottom of the visible area, and along its right edge below
    // the header band.
    platform::Rect rectForHScrollView() const;
    platform::Rect rectForVScrollView() const;
    void scrollViewPositionDidChanged(DupScrollView *scroller) override;

protected:
    void drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect) override;
    void drawDetailListMode(platform::Canvas &canvas, const platform::Rect &dirtyRect);
    void drawDetailItemAtIndex_selected(platform::Canvas &canvas, std::uint64_t index, bool selected);
    void drawIconListMode(platform::Canvas &canvas, const platform::Rect &dirtyRect);
    // Calls drawItem with the index and selection of every item whose
    // rectangle meets the area.
    void drawItemsMeeting(const platform::Rect &dirtyRect, const std::function<void(std::uint64_t, bool)> &drawItem);
    void drawSortIconInRect_ascending(platform::Canvas &canvas, const platform::Rect &rect, bool ascending);
    void drawIconListModeInRect(platform::Canvas &canvas, const platform::Rect &rect);
    void drawDetailListModeInRect(platform::Canvas &canvas, const platform::Rect &rect);

    void mouseDown(const platform::MouseEvent &event) override;
    // Up and Down move through the rows, Left and Right through the tiles.
    void moveUp() override;
    void moveDown() override;
    void moveLeft() override;
    void moveRight() override;
    void moveToBeginningOfDocument() override;
    void moveToEndOfDocument() override;
    void pageUp() override;
    void pageDown() override;
    void scrollWheel(const platform::WheelEvent &event) override;
    // Space checks the selected pictures, or unchecks them when all are checked.
    void keyPressEvent(QKeyEvent *event) override;
    void toggleCheckOfSelection();
    // The reveal buttons name what they do; a row's reason tells itself in
    // full, and a tile tells its path and its reason.
    QString stringForToolTip(platform::Point location) override;
    QList<QAction *> actionsForContextMenu(platform::Point location) override;

private:
    DupImageListViewDelegate &delegateOrDefault() const;
    bool isDetailMode() const { return _listMode == DetailListMode; }
    void setListMode(std::int32_t mode);
    bool clickedModeButton(platform::Point p);
    bool clickedHeader(platform::Point p);
    // The sort type of the column after the caption whose title holds the point.
    std::optional<std::int32_t> sortTypeOfFixedColumnAt(platform::Point p) const;
    void clickedItem(std::uint64_t index, const platform::MouseEvent &event);
    void drawHeader(platform::Canvas &canvas);
    void drawColumnTitle(platform::Canvas &canvas, const QString &title, platform::Rect column, Qt::Alignment alignment,
                         bool sortColumn, bool ascending);
    void drawIconItemAtIndex_selected(platform::Canvas &canvas, std::uint64_t index, bool selected);
    // The picture of a tile in sight, read at the size it is drawn once it
    // has arrived; the record's small thumbnail until then and elsewhere.
    QImage pictureForTile(const EngImageSignature &picture, const platform::Rect &box);
    void drawModeButtons(platform::Canvas &canvas);
    // Scrolls as little as needed for the item to be in sight, clear of the
    // header band in the detail list.
    void scrollItemToVisible(std::uint64_t index);

    FloatingScroller _vScrollView;
    FloatingScroller _hScrollView;
    platform::PictureCache _tilePictures;
    std::int32_t _listMode = DetailListMode;
    DupImageListViewDelegate *_delegate = nullptr;
};
