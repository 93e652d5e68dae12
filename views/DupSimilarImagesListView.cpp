#include "DupSimilarImagesListView.h"

#include "views/DupScrollView.h"
#include "views/DupSimilarImagesListViewDelegate.h"
#include "views/ListSelection.h"

#include "engine/EngSimilarImages.h"

#include "platform/ByteSizeText.h"
#include "platform/Canvas.h"
#include "platform/IconTheme.h"
#include "platform/LinePath.h"
#include "platform/NamedColors.h"

#include <algorithm>
#include <cmath>

using platform::Rect;

namespace {

constexpr double kRowHeight = 70;
constexpr double kIconInset = 8;
// Text lines are this high, one above and one below the middle of the row.
constexpr double kLineHeight = 24;
// The right column holds the count and the size, inset from its edges. It
// is at least this wide, and wide enough for the longest count text.
constexpr double kRightColumnMinimumWidth = 120;
constexpr double kRightColumnInset = 8;
// Groups of thousands of copies are rare; a longer count is cut in the middle.
constexpr int kWidestCountShown = 9999;
constexpr double kMinimumTitleWidth = 32;
constexpr double kFontSize = 13;
constexpr double kTipsHeight = 48;
constexpr double kTipsFontSize = 20;
constexpr double kSelectionAlpha = 0.5;
// Pictures read in the background for the rows whose record no longer has
// a thumbnail at hand: a row's picture is small, and few are in sight.
constexpr std::size_t kRowPictureBudget = std::size_t(8) << 20;

// Both the drawn count and the column measurement use this text, so a change of wording also
// changes the column width.
QString countText(std::uint64_t count)
{
    return QStringLiteral("%1 similar images").arg(count);
}

// Measured once in the list's font, whatever the desktop's font family is.
double rightColumnWidth()
{
    // The text is rounded up and the inset added on both sides, because rectForCountInRect takes
    // the insets off again. A text 118.3 wide gives 119 + 16 = 135, leaving 119 for the text; one
    // 90 wide gives 106, so the minimum of 120 applies.
    static const double width = std::max(
        kRightColumnMinimumWidth,
        std::ceil(DupSimilarImagesListView::attributeForText_selected(false, false)
                      .widthOfText(countText(kWidestCountShown)))
            + 2 * kRightColumnInset);
    return width;
}

double titleWidthIn(const Rect &row)
{
    // The icon's square, as wide as the row is high, and the right column come off first: a row of
    // 400 by 70 with a column of 120 leaves 210.
    return std::max(row.width() - row.height() - rightColumnWidth(), kMinimumTitleWidth);
}

} // namespace

DupSimilarImagesListView::DupSimilarImagesListView(QWidget *parent)
    : View(parent),
      _vScrollView(*this, *this, FloatingScroller::Axis::Vertical, [this] { return rectForVScrollView(); }),
      _rowPictures(kRowPictureBudget, [this] { setNeedsDisplay(); })
{
    setFocusPolicy(Qt::StrongFocus);
}

QString DupSimilarImagesListView::formatSize(std::uint64_t size)
{
    return platform::byteSizeText(size);
}

// ------------------------------------------------------------ delegate

std::uint64_t DupSimilarImagesListView::numberOfItems() const
{
    return delegateOrDefault().numberOfSimilarImages(this);
}

std::shared_ptr<EngSimilarImages> DupSimilarImagesListView::itemAtIndex(std::uint64_t index) const
{
    return delegateOrDefault().similarImagesListView_atIndex(this, index);
}

platform::IndexSet DupSimilarImagesListView::indexsetOfSelected() const
{
    return delegateOrDefault().similarImagesListViewSelection(this);
}

// Does not redraw; callers follow it with setNeedsDisplay.
void DupSimilarImagesListView::setSelectedIndexset(const platform::IndexSet &selection)
{
    delegateOrDefault().similarImagesListView_setSelection(this, selection);
}

DupSimilarImagesListViewDelegate &DupSimilarImagesListView::delegateOrDefault() const
{
    // Stands in while no delegate is set and is shared by all lists, so callers need no null test.
    static DupSimilarImagesListViewDelegate fallback;
    return _delegate ? *_delegate : fallback;
}

// ------------------------------------------------------------ size

Rect DupSimilarImagesListView::frameOfItemAtIndex(std::uint64_t index) const
{
    const Rect b = bounds();
    // In bounds from 0 to 700, row 0 spans 630 to 700 and row 9 spans 0 to 70. The index is not
    // checked against the number of groups.
    return {{b.minX(), b.maxY() - kRowHeight * double(index + 1)}, {b.width(), kRowHeight}};
}

double DupSimilarImagesListView::heightOfContents() const
{
    // Five rows need 350, so in a viewport 400 high the view is 400 high and the rows still begin
    // at its top; six rows make it 420, and only then does needVScroll hold.
    return std::max(kRowHeight * double(numberOfItems()), parentBounds().height());
}

platform::Size DupSimilarImagesListView::size() const
{
    return {parentBounds().width(), heightOfContents()};
}

bool DupSimilarImagesListView::needVScroll() const
{
    return heightOfContents() > parentBounds().height();
}

// The height asked for is ignored in favour of the content's. Unlike setFrameSize, this leaves the
// scroller as it was.
void DupSimilarImagesListView::setFrame(const Rect &frame)
{
    View::setFrame({frame.origin, {frame.width(), heightOfContents()}});
}

void DupSimilarImagesListView::setFrameSize(const platform::Size &size)
{
    View::setFrame({frame().origin, {size.width, heightOfContents()}});
    // Comes after the new frame is set, since the scroller's extents and place are read from the
    // resized view.
    configureVScroll();
}

void DupSimilarImagesListView::reloadData()
{
    setFrameSize(size());
    setNeedsDisplay();
}

// ------------------------------------------------------------ geometry

// A square at the left end of the row.
Rect DupSimilarImagesListView::rectForIconInRect(const Rect &row)
{
    // A row 70 high gives a square of 54, which ends 8 units before the text begins at 70.
    const double side = row.height() - 2 * kIconInset;
    return {{row.minX() + kIconInset, row.minY() + kIconInset}, {side, side}};
}

Rect DupSimilarImagesListView::rectForTitleInRect(const Rect &row)
{
    // The title starts at the middle of the row and goes up, from 35 to 59 in a row 70 high; the
    // checked count takes 11 to 35 below it.
    return {{row.minX() + row.height(), row.minY() + row.height() / 2}, {titleWidthIn(row), kLineHeight}};
}

Rect DupSimilarImagesListView::rectForSelectInfoInRect(const Rect &row)
{
    return {{row.minX() + row.height(), row.minY() + row.height() / 2 - kLineHeight}, {titleWidthIn(row), kLineHeight}};
}

Rect DupSimilarImagesListView::rectForCountInRect(const Rect &row)
{
    const double width = rightColumnWidth();
    return {{row.maxX() - width + kRightColumnInset, row.minY() + row.height() / 2},
            {width - 2 * kRightColumnInset, kLineHeight}};
}

Rect DupSimilarImagesListView::rectForSizeInRect(const Rect &row)
{
    const Rect count = rectForCountInRect(row);
    return {{count.minX(), count.minY() - kLineHeight}, count.size};
}

Rect DupSimilarImagesListView::rectForNoSimilarImagesTips() const
{
    const Rect b = bounds();
    return {{b.minX(), b.minY() + (b.height() - kTipsHeight) / 2}, {b.width(), kTipsHeight}};
}

Rect DupSimilarImagesListView::fitSize_toRect(platform::Size size, const Rect &rect)
{
    return platform::aspectFit(size, rect);
}

// rightColumnWidth measures with these attributes, so a larger font here widens the right column
// too.
platform::TextAttributes DupSimilarImagesListView::attributeForText_selected(bool alignLeft, bool selected)
{
    return {kFontSize, selected ? platform::colors::white() : platform::colors::darkGray(),
            alignLeft ? Qt::AlignLeft : Qt::AlignRight, platform::TextAttributes::LineBreak::TruncateMiddle};
}

platform::TextAttributes DupSimilarImagesListView::attributeForNoSimilarImagesTips()
{
    return {kTipsFontSize, platform::colors::gray(), Qt::AlignHCenter, platform::TextAttributes::LineBreak::WordWrap};
}

// The row whose rectangle holds the point, lower edge included, so a click
// on a row's bottom line (the pixels the row draws there) hits that row.
// Both side edges count as inside.
std::int64_t DupSimilarImagesListView::indexAtPoint(platform::Point point) const
{
    const Rect b = bounds();
    if (point.x < b.minX() || point.x > b.maxX())
        return -1;
    const double fromTop = b.maxY() - point.y;
    // The top edge itself belongs to no row, as the rounding below would make it row -1.
    if (fromTop <= 0)
        return -1;
    // A point 70 below the top gives ceil(1) - 1 = 0, the bottom line of row 0, while 70.5 gives
    // row 1. The result is compared with the count before it is converted, so the space under the
    // last row gives -1.
    const double row = std::ceil(fromTop / kRowHeight) - 1;
    return row < double(numberOfItems()) ? std::int64_t(row) : -1;
}

// ------------------------------------------------------------ drawing

// Rows are tested against the visible area, not against the area to redraw,
// and only the few that can be visible are considered at all.
void DupSimilarImagesListView::drawRect(platform::Canvas &canvas, const Rect &dirtyRect)
{
    canvas.fillRect(dirtyRect, platform::colors::darkGray());
    const std::uint64_t count = numberOfItems();
    // Returning here also protects the count - 1 below, which would wrap round to a huge number
    // for an empty list.
    if (count == 0) {
        canvas.drawText(delegateOrDefault().similarImagesListViewEmptyText(this), rectForNoSimilarImagesTips(),
                        attributeForNoSimilarImagesTips());
        return;
    }
    const Rect b = bounds();
    const Rect visible = visibleRect();
    const auto first = std::uint64_t(std::floor((b.maxY() - visible.maxY()) / kRowHeight));
    // Reaches a little too far on purpose, and the intersection test drops the surplus. With ten
    // rows and 150 to 350 below the top in sight, first is 2 and last is 6, but rows 5 and 6 start
    // at 350 and 420 and are skipped.
    const auto last = std::min(count - 1, std::uint64_t(std::floor((b.maxY() - visible.minY()) / kRowHeight + 1)));
    for (std::uint64_t i = first; i <= last; ++i) {
        const Rect row = frameOfItemAtIndex(i);
        if (row.intersects(visible))
            drawItem_inRect(canvas, i, row);
    }
}

void DupSimilarImagesListView::drawItem_inRect(platform::Canvas &canvas, std::uint64_t index, const Rect &row)
{
    // The layers depend on this order: white, then the half transparent blue that tints it, then
    // the group, then the edge lines on top.
    canvas.fillRect(row, platform::colors::white());
    const bool selected = indexsetOfSelected().contains(index);
    if (selected)
        canvas.fillRect(row, QColor::fromRgbF(0, 0, 1, kSelectionAlpha));
    // Without a group the row keeps its background and edge lines, so the rows below do not shift.
    if (const auto group = itemAtIndex(index))
        drawGroup(canvas, *group, row, selected);

    // A line along the left and bottom edges, inside the row, sets it off
    // from its neighbour below.
    platform::LinePath edges;
    edges.moveTo({row.minX(), row.maxY() - 1});
    edges.lineTo(row.origin);
    edges.lineTo({row.maxX() - 1, row.minY()});
    canvas.stroke(edges, platform::colors::lightGray());
}

void DupSimilarImagesListView::drawGroup(platform::Canvas &canvas, EngSimilarImages &group, const Rect &row,
                                         bool selected)
{
    // The group's first picture stands for the whole group; if there is none the icon square stays
    // blank.
    if (const auto picture = group.imageAtIndex(0))
        drawPicture(canvas, *picture, rectForIconInRect(row));
    const QString title = group.description();
    if (!title.isEmpty())
        canvas.drawText(title, rectForTitleInRect(row).integral(), attributeForText_selected(true, selected));
    canvas.drawText(countText(group.numberOfImages()),
                    rectForCountInRect(row).integral(), attributeForText_selected(false, selected));
    canvas.drawText(QStringLiteral("%1 checked").arg(group.numberOfFlagSelected()),
                    rectForSelectInfoInRect(row).integral(), attributeForText_selected(true, selected));
    canvas.drawText(formatSize(group.totalSize()), rectForSizeInRect(row), attributeForText_selected(false, selected));
}

// The picture itself, so rows tell groups apart: the record's thumbnail from
// memory or the store, else (once the store has let it go) the picture read
// in the background, never decoded while painting; its file's icon until
// then, or when it cannot be read.
void DupSimilarImagesListView::drawPicture(platform::Canvas &canvas, const EngImageSignature &picture,
                                           const Rect &box)
{
    QImage thumbnail = picture.thumbnailFromMemoryOrStore();
    if (thumbnail.isNull()) {
        const double scale = devicePixelRatioF();
        thumbnail = _rowPictures.picture(
            picture.pathfile(), QSize(int(std::ceil(box.width() * scale)), int(std::ceil(box.height() * scale))));
    }
    if (!thumbnail.isNull()) {
        canvas.drawImage(thumbnail,
                         fitSize_toRect({double(thumbnail.width()), double(thumbnail.height())}, box).integral());
        return;
    }
    const QIcon icon = platform::IconTheme::icon(picture.icon());
    const QSize natural = icon.actualSize(QSize(int(box.width()), int(box.height())));
    if (!natural.isEmpty())
        canvas.drawIcon(icon, fitSize_toRect({double(natural.width()), double(natural.height())}, box).integral());
}

// ------------------------------------------------------------ input

// A click on a selected row changes nothing and tells no one.
void DupSimilarImagesListView::mouseDown(const platform::MouseEvent &event)
{
    const std::int64_t row = indexAtPoint(event.location);
    const platform::IndexSet selection = indexsetOfSelected();
    // A click outside the rows, for instance below the last one in a short list, clears the
    // selection and tells the delegate even if nothing was selected.
    if (row < 0) {
        setSelectedIndexset({});
        setNeedsDisplay();
        return;
    }
    // No result means the selection stands, so the delegate is not told and nothing is redrawn.
    if (const auto after = selectionAfterClickOnItem(selection, std::uint64_t(row), event)) {
        setSelectedIndexset(*after);
        setNeedsDisplay();
    }
}

// The newly selected row comes into sight.
void DupSimilarImagesListView::selectAndShowItemAtIndex(std::uint64_t index)
{
    selecteItemAtIndex(index);
    scrollItemToVisible(index);
}

void DupSimilarImagesListView::scrollItemToVisible(std::uint64_t index)
{
    _vScrollView.scrollToShow(frameOfItemAtIndex(index));
}

std::uint64_t DupSimilarImagesListView::rowsPerPage() const
{
    return std::max<std::uint64_t>(1, std::uint64_t(std::floor(visibleRect().height() / kRowHeight)));
}

void DupSimilarImagesListView::moveUp()
{
    const platform::IndexSet selection = indexsetOfSelected();
    if (selection.empty() || *selection.first() == 0)
        return;
    selectAndShowItemAtIndex(*selection.first() - 1);
}

void DupSimilarImagesListView::moveDown()
{
    const platform::IndexSet selection = indexsetOfSelected();
    if (selection.empty() || *selection.last() + 1 >= numberOfItems())
        return;
    selectAndShowItemAtIndex(*selection.last() + 1);
}

void DupSimilarImagesListView::moveToBeginningOfDocument()
{
    if (numberOfItems() != 0)
        selectAndShowItemAtIndex(0);
}

void DupSimilarImagesListView::moveToEndOfDocument()
{
    if (numberOfItems() != 0)
        selectAndShowItemAtIndex(numberOfItems() - 1);
}

void DupSimilarImagesListView::pageUp()
{
    const platform::IndexSet selection = indexsetOfSelected();
    if (numberOfItems() == 0)
        return;
    const std::uint64_t first = selection.empty() ? 0 : *selection.first();
    selectAndShowItemAtIndex(first > rowsPerPage() ? first - rowsPerPage() : 0);
}

void DupSimilarImagesListView::pageDown()
{
    const platform::IndexSet selection = indexsetOfSelected();
    if (numberOfItems() == 0)
        return;
    const std::uint64_t last = selection.empty() ? 0 : *selection.last();
    selectAndShowItemAtIndex(std::min(last + rowsPerPage(), numberOfItems() - 1));
}

QList<QAction *> DupSimilarImagesListView::actionsForContextMenu(platform::Point location)
{
    const std::int64_t row = indexAtPoint(location);
    if (row < 0)
        return {};
    // A row that is already selected keeps the whole selection, so a menu can be opened on several
    // groups. Any other row becomes the selection before the delegate is asked for its actions.
    if (!indexsetOfSelected().contains(std::uint64_t(row)))
        selecteItemAtIndex(std::uint64_t(row));
    return delegateOrDefault().similarImagesListView_actionsForItemAtIndex(this, std::uint64_t(row));
}

void DupSimilarImagesListView::selecteItemAtIndex(std::uint64_t index)
{
    setSelectedIndexset({index});
    setNeedsDisplay();
}

void DupSimilarImagesListView::scrollWheel(const platform::WheelEvent &event)
{
    _vScrollView.scrollWheel(event);
}

// ------------------------------------------------------------ scroller

DupScrollView *DupSimilarImagesListView::VScrollView()
{
    return _vScrollView.scroller();
}

// Shown for the first time, it shows the top row.
void DupSimilarImagesListView::configureVScroll()
{
    // The top row lies at the far end of the axis because coordinates grow upward, hence AtEnd.
    _vScrollView.configure(needVScroll(), heightOfContents(), visibleRect().height(),
                           FloatingScroller::FirstShow::AtEnd);
}

// There is just one scroller, so the argument is not needed to tell which one moved.
void DupSimilarImagesListView::scrollViewPositionDidChanged(DupScrollView *)
{
    _vScrollView.scrollerDidMove();
}

Rect DupSimilarImagesListView::rectForVScrollView() const
{
    // Taken from the visible area rather than the bounds, so the result changes with every scroll
    // and must not be kept.
    const Rect visible = visibleRect();
    return {{visible.maxX() - FloatingScroller::kThickness, visible.minY()},
            {FloatingScroller::kThickness, visible.height()}};
}
