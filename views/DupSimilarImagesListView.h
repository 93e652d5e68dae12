#pragma once

#include "views/DupScrollViewDelegate.h"
#include "views/FloatingScroller.h"

#include "platform/IndexSet.h"
#include "platform/PictureCache.h"
#include "platform/TextAttributes.h"
#include "platform/View.h"

#include <cstdint>
#include <memory>

class DupScrollView;
class DupSimilarImagesListViewDelegate;
class EngImageSignature;
class EngSimilarImages;

// The groups of similar pictures, one 70-unit row each: the thumbnail of the
// group's first picture, its title, how many pictures it holds, how many are
// checked and their total size. Rows are selected with the mouse (Shift and
// Ctrl extend the selection), the Up and Down keys, Home and End, and Page Up
// and Page Down, a visible area's rows at a time. It keeps no data:
// groups and selection come from the delegate on every use.
//
// Only the rows inside the visible area are drawn, so a list of ten thousand
// groups redraws as fast as a list of ten. It sizes itself to its rows in a
// clipping viewport and floats a knob-only scroller along the right edge of
// the visible area when they outgrow it.
class DupSimilarImagesListView : public platform::View, public DupScrollViewDelegate {
public:
    explicit DupSimilarImagesListView(QWidget *parent = nullptr);

    // Not owned.
    DupSimilarImagesListViewDelegate *delegate() const { return _delegate; }
    void setDelegate(DupSimilarImagesListViewDelegate *delegate) { _delegate = delegate; }

    // A byte count as the program writes sizes: "1023B", "1.00KiB", ...
    static QString formatSize(std::uint64_t size);

    std::uint64_t numberOfItems() const;
    std::shared_ptr<EngSimilarImages> itemAtIndex(std::uint64_t index) const;
    platform::IndexSet indexsetOfSelected() const;
    void setSelectedIndexset(const platform::IndexSet &selection);

    // Row 0 touches the top edge of the view.
    platform::Rect frameOfItemAtIndex(std::uint64_t index) const;
    // The rows, never lower than the viewport.
    double heightOfContents() const;
    // The viewport's width by the content height. (Hides QWidget::size,
    // which stays reachable through the base.)
    platform::Size size() const;
    bool needVScroll() const;

    // The height asked for is ignored: the view is always as high as its
    // content. A new size also shows or hides the scroller.
    void setFrame(const platform::Rect &frame) override;
    void setFrameSize(const platform::Size &size) override;
    // Sizes the list to the delegate's groups and redraws it; the owner calls
    // it after every change of the groups, their check marks or the
    // selection made elsewhere.
    void reloadData();

    // The parts of a row, from its rectangle.
    static platform::Rect rectForIconInRect(const platform::Rect &row);
    static platform::Rect rectForTitleInRect(const platform::Rect &row);
    static platform::Rect rectForSelectInfoInRect(const platform::Rect &row);
    static platform::Rect rectForCountInRect(const platform::Rect &row);
    static platform::Rect rectForSizeInRect(const platform::Rect &row);
    // Where the tip of an empty list goes: a band across the middle.
    platform::Rect rectForNoSimilarImagesTips() const;

    static platform::Rect fitSize_toRect(platform::Size size, const platform::Rect &rect);
    // Left or right aligned; white on a selected row, dark grey otherwise.
    static platform::TextAttributes attributeForText_selected(bool alignLeft, bool selected);
    static platform::TextAttributes attributeForNoSimilarImagesTips();

    // The row under the point; -1 outside the rows.
    std::int64_t indexAtPoint(platform::Point point) const;
    // Makes the row the only one selected, without scrolling to it.
    void selecteItemAtIndex(std::uint64_t index);
    // Scrolls just enough to show the row.
    void scrollItemToVisible(std::uint64_t index);

    // Made on first request, hidden until needed, then kept.
    DupScrollView *VScrollView();
    void configureVScroll();
    void scrollViewPositionDidChanged(DupScrollView *scroller) override;

protected:
    void drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect) override;
    void drawItem_inRect(platform::Canvas &canvas, std::uint64_t index, const platform::Rect &row);
    void mouseDown(const platform::MouseEvent &event) override;
    void moveUp() override;
    void moveDown() override;
    void moveToBeginningOfDocument() override;
    void moveToEndOfDocument() override;
    void pageUp() override;
    void pageDown() override;
    void scrollWheel(const platform::WheelEvent &event) override;
    QList<QAction *> actionsForContextMenu(platform::Point location) override;

private:
    DupSimilarImagesListViewDelegate &delegateOrDefault() const;
    void drawGroup(platform::Canvas &canvas, EngSimilarImages &group, const platform::Rect &row, bool selected);
    void drawPicture(platform::Canvas &canvas, const EngImageSignature &picture, const platform::Rect &box);
    // Along the right edge of the visible area.
    platform::Rect rectForVScrollView() const;
    // Makes the row the only one selected and brings it into sight.
    void selectAndShowItemAtIndex(std::uint64_t index);
    // How many rows the visible area holds, at least one.
    std::uint64_t rowsPerPage() const;

    FloatingScroller _vScrollView;
    platform::PictureCache _rowPictures;
    DupSimilarImagesListViewDelegate *_delegate = nullptr;
};
