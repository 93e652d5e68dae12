#include "DupImageListView.h"

#include "views/DupImageListViewDelegate.h"
#include "views/DupScrollView.h"
#include "views/ListSelection.h"

#include "engine/EngImageSignature.h"

#include "platform/Canvas.h"
#include "platform/DesktopServices.h"
#include "platform/LinePath.h"
#include "platform/NamedColors.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

using platform::Rect;

namespace {

const QString kCaptionTitle = QStringLiteral("Path file");
const QString kCheckedImage = QStringLiteral("checked");
const QString kUncheckedImage = QStringLiteral("unchecked");
// The box of a protected picture, shown disabled.
const QString kUncheckableImage = QStringLiteral("uncheckable");
const QString kMixCheckedImage = QStringLiteral("mixchecked");
const QString kRevealImage = QStringLiteral("eye");

// The header band and every row are this high.
constexpr double kRowHeight = 20;
// Column layout of the header and the rows: a margin at both ends, the check
// box, a gap, the caption taking what is left, then the fixed columns.
constexpr double kColumnMargin = 8;
constexpr double kCheckGap = 4;
constexpr double kBoxInset = 2;
// A tile is inset from its square; its bottom strip holds the check box and
// the file name; the reveal button sits in the thumbnail's corner.
constexpr double kTileInset = 8;
constexpr double kTileStrip = 21;
constexpr double kTileRevealSide = 20;
constexpr double kModeButtonSide = 23;
constexpr double kModeButtonMargin = 16;
// The mode buttons float in a band along the bottom of the visible area,
// above the horizontal scroller: the tiles stand on it and the rows can be
// scrolled above it, so the buttons never cover a caption or a size.
constexpr double kModeButtonBottom = FloatingScroller::kThickness + 2;
constexpr double kModeBarHeight = kModeButtonBottom + kModeButtonSide + 2;
constexpr double kGlyphInset = 4;
constexpr double kGlyphGap = 4;
constexpr double kFontSize = 13;
// A picture's keep reason ends its row's caption in a smaller grey type, as
// wide as its text up to a share of the caption, the path keeping the rest;
// its box is lowered so the two texts share their baseline.
constexpr double kReasonFontSize = 11;
constexpr double kReasonShare = 0.4;
constexpr double kReasonGap = 8;
constexpr double kReasonDrop = kFontSize - kReasonFontSize;
constexpr double kHighlightAlpha = 0.2;
constexpr double kCornerRadius = 2;
// Tiles in sight are drawn from pictures read at their size: a few viewports
// of large tiles fit in this.
constexpr std::size_t kTilePictureBudget = std::size_t(64) << 20;

// The parts of the header band or of a row, which line up.
Rect checkBoxIn(const Rect &band)
{
    // The box is a square as high as the band, so a band of 20 gives a box of 16 after the inset.
    return Rect{{band.minX() + kColumnMargin, band.minY()}, {band.height(), band.height()}}.insetBy(kBoxInset);
}

// The columns after the caption, left to right.
enum class Column { DateTaken, Format, Resolution, Size };

struct FixedColumn {
    Column column;
    const char *title;
    double width;
    std::int32_t sortType;
};

// A date and time in the short format of the common locales ("1/2/27 3:04 PM",
// "31 Dec 2027 23:59:59") fits its width, and every title with the sort
// chevron beside it.
constexpr FixedColumn kFixedColumns[] = {
    {Column::DateTaken, "Date Taken", 150, DupImageListView::SortByDateTaken},
    {Column::Format, "Format", 84, DupImageListView::SortByFormat},
    {Column::Resolution, "Resolution", 120, DupImageListView::SortByResolution},
    {Column::Size, "Size", 70, DupImageListView::SortBySize},
};

constexpr bool fixedColumnsInTheirOrder()
{
    for (std::size_t i = 0; i < std::size(kFixedColumns); ++i)
        if (kFixedColumns[i].column != Column(i))
            return false;
    return true;
}
static_assert(fixedColumnsInTheirOrder(), "a column's place in the table is its value");

constexpr double widthOfFixedColumnsFrom(std::size_t first)
{
    double width = 0;
    for (std::size_t i = first; i < std::size(kFixedColumns); ++i)
        width += kFixedColumns[i].width;
    return width;
}

Rect captionColumnIn(const Rect &band)
{
    const double fixed = 2 * kColumnMargin + kCheckGap + band.height() + widthOfFixedColumnsFrom(0);
    return {{band.minX() + kColumnMargin + band.height() + kCheckGap, band.minY()},
            {band.width() - fixed, band.height()}};
}

Rect fixedColumnIn(const Rect &band, Column column)
{
    const auto at = std::size_t(column);
    return {{band.maxX() - kColumnMargin - widthOfFixedColumnsFrom(at), band.minY()},
            {kFixedColumns[at].width, band.height()}};
}

// The part of a tile above its bottom strip.
Rect aboveStripOf(const Rect &tile)
{
    // The strip lies at the low y end of the tile, hence the raised origin.
    return {{tile.minX(), tile.minY() + kTileStrip}, {tile.width(), tile.height() - kTileStrip}};
}

double widthOfPath(const QString &path)
{
    // Measured with the attributes that the row's path is drawn with; otherwise the reveal button
    // would not sit at the end of the text.
    return DupImageListView::attributeForText_highlight(Qt::AlignLeft, true).widthOfText(path);
}

// Whether the path, followed by a square reveal button, fits in the caption.
bool pathFitsBeforeReveal(double pathWidth, const Rect &caption)
{
    return pathWidth <= caption.width() - caption.height();
}

// The reveal button of a row: right after a path that leaves room for it,
// else at the caption's right end.
Rect revealBoxIn(const Rect &caption, double pathWidth)
{
    // With a caption 370 wide and 20 high the limit is 350: a path of 100 puts the button 100 from
    // the left, a path of 400 puts it in the last 20.
    const double x = pathFitsBeforeReveal(pathWidth, caption) ? caption.minX() + pathWidth
                                                               : caption.maxX() - caption.height();
    return Rect{{x, caption.minY()}, {caption.height(), caption.height()}}.insetBy(kBoxInset);
}

platform::TextAttributes reasonAttributes()
{
    return {kReasonFontSize, platform::colors::lightGray(), Qt::AlignRight,
            platform::TextAttributes::LineBreak::TruncateTail};
}

// None for no reason.
Rect reasonBoxIn(const Rect &caption, const QString &reason)
{
    if (reason.isEmpty())
        return {};
    const double width = std::min(reasonAttributes().widthOfText(reason), kReasonShare * caption.width());
    return {{caption.maxX() - width, caption.minY()}, {width, caption.height() - kReasonDrop}};
}

// What the caption leaves the path and its reveal button.
Rect pathAreaIn(Rect caption, const Rect &reasonBox)
{
    if (!reasonBox.isEmpty())
        caption.size.width -= reasonBox.width() + kReasonGap;
    return caption;
}

void drawNamedImage(platform::Canvas &canvas, const QString &name, const Rect &box, bool centerWhenSmall)
{
    const platform::NamedImage image = platform::NamedImage::named(name);
    if (!image.isNull())
        canvas.drawImage(image, DupImageListView::fitSize_inRect_centerWhenSmall(image.size(), box, centerWhenSmall)
                                    .integral());
}

const QString &checkImageFor(const EngImageSignature &picture)
{
    if (picture.flagProtected())
        return kUncheckableImage;
    return picture.flagSelected() ? kCheckedImage : kUncheckedImage;
}

} // namespace

// The scrollers get functions instead of fixed rectangles, because their place follows the visible
// area. The picture store gets a byte budget and a callback that redraws the view.
DupImageListView::DupImageListView(QWidget *parent)
    : View(parent),
      _vScrollView(*this, *this, FloatingScroller::Axis::Vertical, [this] { return rectForVScrollView(); }),
      _hScrollView(*this, *this, FloatingScroller::Axis::Horizontal, [this] { return rectForHScrollView(); }),
      _tilePictures(kTilePictureBudget, [this] { setNeedsDisplay(); })
{
    // Keyboard focus by click and by Tab; without it the Space key would not reach
    // keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
}

// ------------------------------------------------------------ delegate

std::uint64_t DupImageListView::numberOfImages() const
{
    return delegateOrDefault().numberOfImages(this);
}

// The result may be null, and the callers here test it before use.
std::shared_ptr<EngImageSignature> DupImageListView::imageSignatureAtIndex(std::uint64_t index) const
{
    return delegateOrDefault().imageListView_signatureAtIndex(this, index);
}

platform::IndexSet DupImageListView::selection() const
{
    return delegateOrDefault().imageListViewSelection(this);
}

void DupImageListView::setSelectionAtIndexset(const platform::IndexSet &selection)
{
    delegateOrDefault().imageListView_setSelection(this, selection);
}

// The column is the return value and the direction comes back through the pointer; drawHeader()
// sets its variable to false beforehand.
std::int32_t DupImageListView::sortTypeAscending(bool *ascending) const
{
    return delegateOrDefault().imageListViewSortType_ascending(this, ascending);
}

void DupImageListView::setSortType(std::int32_t type)
{
    delegateOrDefault().imageListView_setSortType(this, type);
}

void DupImageListView::notifyCheckedStateChanged()
{
    delegateOrDefault().imageListViewCheckedStateChanged(this);
}

QString DupImageListView::keepReasonAtIndex(std::uint64_t index) const
{
    return delegateOrDefault().imageListView_keepReasonAtIndex(this, index);
}

QString DupImageListView::dateTakenAtIndex(std::uint64_t index) const
{
    return delegateOrDefault().imageListView_dateTakenAtIndex(this, index);
}

QString DupImageListView::formatAtIndex(std::uint64_t index) const
{
    return delegateOrDefault().imageListView_formatAtIndex(this, index);
}

DupImageListViewDelegate &DupImageListView::delegateOrDefault() const
{
    // One default object serves every view without a delegate, so the forwarding methods above
    // need no null check.
    static DupImageListViewDelegate fallback;
    return _delegate ? *_delegate : fallback;
}

// ------------------------------------------------------------ size

void DupImageListView::reloadData()
{
    // The size passed is ignored by setFrameSize(), which works out its own, so an empty one will
    // do.
    setFrameSize({});
    setNeedsDisplay();
}

// Whatever size is asked for, the view takes the size of its contents, at least that of the
// viewport. The scrollers are set up afterwards because their rectangles are derived from the
// visible area of the resized view.
void DupImageListView::setFrameSize(const platform::Size &)
{
    View::setFrameSize(sizeOfContents());
    configureScroll();
}

platform::Size DupImageListView::sizeOfContents() const
{
    return {widthOfContents(), heightOfContents()};
}

// Rows are as wide as the viewport and grow only downwards. Tiles grow only sideways, and a short
// row still fills the viewport, so the background covers it.
double DupImageListView::widthOfContents() const
{
    const double viewport = parentBounds().width();
    if (isDetailMode())
        return viewport;
    return std::max(viewport, widthOfTiles());
}

// The tiles are squares as high as the view is about to be, less the band
// of the mode buttons: measured by its current height, a taller viewport
// would leave the last tiles past the end.
double DupImageListView::widthOfTiles() const
{
    // Meaningful in tile mode only, where heightOfContents() is the viewport's height. If that
    // leaves 200 above the button band, 10 pictures need a width of 2000.
    return double(numberOfImages()) * (heightOfContents() - kModeBarHeight);
}

double DupImageListView::heightOfContents() const
{
    const double viewport = parentBounds().height();
    if (!isDetailMode())
        return viewport;
    return std::max(viewport, heightOfRows());
}

// The header band, the rows and the band of the mode buttons.
double DupImageListView::heightOfRows() const
{
    // For 10 pictures this is 200 + 20 plus the button band. The room at the end lets the last row
    // be scrolled clear of the mode buttons.
    return kRowHeight * double(numberOfImages()) + kRowHeight + kModeBarHeight;
}

void DupImageListView::setListMode(std::int32_t mode)
{
    // The mode must be stored before the reload, since the size and the choice of scroller both
    // depend on it.
    _listMode = mode;
    reloadData();
}

// ------------------------------------------------------------ check marks

// Among the pictures that can be checked: a protected one never is.
DupImageListView::HeadCheckState DupImageListView::stateForHeadCheck() const
{
    const std::uint64_t count = numberOfImages();
    std::uint64_t checkable = 0;
    std::uint64_t checked = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto picture = imageSignatureAtIndex(i);
        if (!picture || picture->flagProtected())
            continue;
        ++checkable;
        if (picture->flagSelected())
            ++checked;
    }
    if (checked == 0)
        return NoneChecked;
    return checked == checkable ? AllChecked : SomeChecked;
}

platform::NamedImage DupImageListView::imageForHeadCheck() const
{
    switch (stateForHeadCheck()) {
    case AllChecked: return platform::NamedImage::named(kCheckedImage);
    case SomeChecked: return platform::NamedImage::named(kMixCheckedImage);
    case NoneChecked: break;
    }
    return platform::NamedImage::named(kUncheckedImage);
}

// Sends no notice and asks for no redraw; clickedHeader() does both once after the whole loop.
void DupImageListView::checkedAllItems(bool checked)
{
    // The count is asked again for every picture.
    for (std::uint64_t i = 0; i < numberOfImages(); ++i) {
        if (const auto picture = imageSignatureAtIndex(i))
            picture->setFlagSelected(checked);
    }
}

// ------------------------------------------------------------ geometry

platform::TextAttributes DupImageListView::attributeForText_highlight(Qt::Alignment alignment, bool highlight)
{
    return {kFontSize, highlight ? platform::colors::white() : platform::colors::darkGray(), alignment,
            platform::TextAttributes::LineBreak::TruncateMiddle};
}

Rect DupImageListView::fitSize_inRect_centerWhenSmall(platform::Size size, const Rect &rect, bool centerWhenSmall)
{
    return centerWhenSmall ? platform::aspectFitCenteringSmall(size, rect) : platform::aspectFit(size, rect);
}

// Taken from the visible rectangle, not the bounds, so the header stays at the top while the rows
// scroll beneath it.
Rect DupImageListView::rectForHeadList() const
{
    const Rect v = visibleRect();
    return {{v.minX(), v.maxY() - kRowHeight}, {v.width(), kRowHeight}};
}

Rect DupImageListView::rectForHeadCheck() const
{
    return checkBoxIn(rectForHeadList());
}

Rect DupImageListView::rectForHeadCaption() const
{
    return captionColumnIn(rectForHeadList());
}

Rect DupImageListView::rectForHeadDateTaken() const
{
    return fixedColumnIn(rectForHeadList(), Column::DateTaken);
}

Rect DupImageListView::rectForHeadFormat() const
{
    return fixedColumnIn(rectForHeadList(), Column::Format);
}

Rect DupImageListView::rectForHeadResolution() const
{
    return fixedColumnIn(rectForHeadList(), Column::Resolution);
}

Rect DupImageListView::rectForHeadSize() const
{
    return fixedColumnIn(rectForHeadList(), Column::Size);
}

Rect DupImageListView::rectForDetailItemAtIndex(std::uint64_t index) const
{
    const Rect b = bounds();
    // Row 0 lies directly under the header's place at the top of the bounds. With bounds 400 high
    // starting at 0, row 0 has its lower edge at 360 and row 2 at 320.
    return {{b.minX(), b.maxY() - kRowHeight - kRowHeight * double(index + 1)}, {b.width(), kRowHeight}};
}

Rect DupImageListView::rectForIconItemAtIndex(std::uint64_t index) const
{
    const Rect b = bounds();
    // The same side as in widthOfTiles(), so the last tile ends at the width worked out there.
    // With a side of 200, tile 3 takes x from 600 to 800 and, after the inset, is drawn from 608
    // to 792.
    const double side = b.height() - kModeBarHeight;
    return Rect{{b.minX() + double(index) * side, b.minY() + kModeBarHeight}, {side, side}}.insetBy(kTileInset);
}

Rect DupImageListView::rectForItemAtIndex(std::uint64_t index) const
{
    return isDetailMode() ? rectForDetailItemAtIndex(index) : rectForIconItemAtIndex(index);
}

Rect DupImageListView::rectForItemCheckAtIndex(std::uint64_t index) const
{
    if (isDetailMode())
        return checkBoxIn(rectForDetailItemAtIndex(index));
    const Rect tile = rectForIconItemAtIndex(index);
    // The tile's origin is its lower left corner, so this is the left end of the bottom strip: 21
    // square, 17 after the inset.
    return Rect{tile.origin, {kTileStrip, kTileStrip}}.insetBy(kBoxInset);
}

Rect DupImageListView::rectForItemCaptionAtIndex(std::uint64_t index) const
{
    if (isDetailMode())
        return captionColumnIn(rectForDetailItemAtIndex(index));
    const Rect tile = rectForIconItemAtIndex(index);
    // The rest of the bottom strip, to the right of the check box.
    return Rect{{tile.minX() + kTileStrip, tile.minY()}, {tile.width() - kTileStrip, kTileStrip}}.insetBy(kBoxInset);
}

Rect DupImageListView::rectForItemReasonAtIndex(std::uint64_t index) const
{
    return isDetailMode() ? reasonBoxIn(rectForItemCaptionAtIndex(index), keepReasonAtIndex(index)) : Rect{};
}

Rect DupImageListView::rectForItemPathAtIndex(std::uint64_t index) const
{
    return pathAreaIn(rectForItemCaptionAtIndex(index), rectForItemReasonAtIndex(index));
}

Rect DupImageListView::rectForItemDateTakenAtIndex(std::uint64_t index) const
{
    return isDetailMode() ? fixedColumnIn(rectForDetailItemAtIndex(index), Column::DateTaken) : Rect{};
}

Rect DupImageListView::rectForItemFormatAtIndex(std::uint64_t index) const
{
    return isDetailMode() ? fixedColumnIn(rectForDetailItemAtIndex(index), Column::Format) : Rect{};
}

Rect DupImageListView::rectForItemResolutionAtIndex(std::uint64_t index) const
{
    return isDetailMode() ? fixedColumnIn(rectForDetailItemAtIndex(index), Column::Resolution) : Rect{};
}

Rect DupImageListView::rectForItemSizeAtIndex(std::uint64_t index) const
{
    return isDetailMode() ? fixedColumnIn(rectForDetailItemAtIndex(index), Column::Size) : Rect{};
}

Rect DupImageListView::rectForItemIconAtIndex(std::uint64_t index) const
{
    // The counterpart of the two column rectangles above: rows have no thumbnail and get an empty
    // rectangle.
    return isDetailMode() ? Rect{} : aboveStripOf(rectForIconItemAtIndex(index)).insetBy(kBoxInset);
}

Rect DupImageListView::rectForItemCaption_finderAtIndex(const QString &path, std::uint64_t index) const
{
    if (!isDetailMode()) {
        const Rect thumbnail = rectForItemIconAtIndex(index);
        return Rect{{thumbnail.minX(), thumbnail.maxY() - kTileRevealSide}, {kTileRevealSide, kTileRevealSide}}
            .insetBy(kBoxInset);
    }
    return revealBoxIn(rectForItemPathAtIndex(index), widthOfPath(path));
}

// The two buttons touch: this one runs from 62 to 39 short of the right edge, the one for rows
// from 39 to 16.
Rect DupImageListView::rectForIconListMode() const
{
    const Rect v = visibleRect();
    return {{v.maxX() - 2 * kModeButtonSide - kModeButtonMargin, v.minY() + kModeButtonBottom},
            {kModeButtonSide, kModeButtonSide}};
}

Rect DupImageListView::rectForDetailListMode() const
{
    const Rect v = visibleRect();
    return {{v.maxX() - kModeButtonSide - kModeButtonMargin, v.minY() + kModeButtonBottom},
            {kModeButtonSide, kModeButtonSide}};
}

// Returns -1 when no item holds the point, as in the margins between tiles. The test knows nothing
// of the header: a row scrolled under it still matches, so actionsForContextMenu() tests the
// header band itself.
std::int64_t DupImageListView::pointAtItem(platform::Point point) const
{
    const std::uint64_t count = numberOfImages();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (rectForItemAtIndex(i).contains(point))
            return std::int64_t(i);
    }
    return -1;
}

// ------------------------------------------------------------ drawing

void DupImageListView::drawRect(platform::Canvas &canvas, const Rect &dirtyRect)
{
    canvas.fillRect(dirtyRect, platform::colors::darkGray());
    if (isDetailMode())
        drawDetailListMode(canvas, dirtyRect);
    else
        drawIconListMode(canvas, dirtyRect);
    // Last, because the buttons float above the items.
    drawModeButtons(canvas);
}

void DupImageListView::drawModeButtons(platform::Canvas &canvas)
{
    // The highlight marks the button of the mode now shown, and has to be filled before the
    // glyphs.
    const Rect current = isDetailMode() ? rectForDetailListMode() : rectForIconListMode();
    canvas.fillRoundedRect(current, kCornerRadius, platform::colors::whiteHighlight(kHighlightAlpha));
    drawIconListModeInRect(canvas, rectForIconListMode().insetBy(kGlyphInset));
    drawDetailListModeInRect(canvas, rectForDetailListMode().insetBy(kGlyphInset));
}

// A 2 x 2 grid of squares.
void DupImageListView::drawIconListModeInRect(platform::Canvas &canvas, const Rect &r)
{
    // What is left after the gap is halved: the glyph area is 23 - 8 = 15 wide, so each square
    // gets (15 - 4) / 2 = 5.5 before it is rounded to whole coordinates.
    const platform::Size side{(r.width() - kGlyphGap) * 0.5, (r.height() - kGlyphGap) * 0.5};
    platform::LinePath squares;
    for (const double x : {r.minX(), r.maxX() - side.width}) {
        for (const double y : {r.minY(), r.maxY() - side.height}) {
            const Rect square = Rect{{x, y}, side}.integral();
            squares.moveTo(square.origin);
            squares.lineTo({square.maxX(), square.minY()});
            squares.lineTo({square.maxX(), square.maxY()});
            squares.lineTo({square.minX(), square.maxY()});
            squares.lineTo(square.origin);
        }
    }
    canvas.stroke(squares, platform::colors::black());
}

// Four lines, as rows of a list.
void DupImageListView::drawDetailListModeInRect(platform::Canvas &canvas, const Rect &r)
{
    platform::LinePath lines;
    // The lines are a third of the height apart, at 0, 5, 10 and 15 in a glyph area 15 high;
    // rounding down then puts them on whole coordinates.
    for (const double y : {r.minY(), r.minY() + r.height() / 3, r.minY() + 2 * r.height() / 3, r.maxY()}) {
        lines.moveTo({std::floor(r.minX()), std::floor(y)});
        lines.lineTo({std::floor(r.maxX()), std::floor(y)});
    }
    canvas.stroke(lines, platform::colors::black());
}

// Only the rows that meet the area being redrawn are drawn, not every row
// of the list: a group of 20,000 pictures redraws the few rows in sight, and
// scrolling redraws the rows that come into it. A row draws nothing outside
// its rectangle, so the others are skipped before their pictures and texts
// are asked for. The header is drawn last, over any rows scrolled under it.
void DupImageListView::drawDetailListMode(platform::Canvas &canvas, const Rect &dirtyRect)
{
    drawItemsMeeting(dirtyRect, [&](std::uint64_t i, bool selected) {
        drawDetailItemAtIndex_selected(canvas, i, selected);
    });
    drawHeader(canvas);
}

void DupImageListView::drawItemsMeeting(const Rect &dirtyRect,
                                        const std::function<void(std::uint64_t, bool)> &drawItem)
{
    // Fetched once for the whole pass, so the items of one redraw are judged by the same
    // selection.
    const platform::IndexSet selected = selection();
    const std::uint64_t count = numberOfImages();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (rectForItemAtIndex(i).intersects(dirtyRect))
            drawItem(i, selected.contains(i));
    }
}

void DupImageListView::drawHeader(platform::Canvas &canvas)
{
    const Rect band = rectForHeadList();
    canvas.fillRect(band, platform::colors::white());
    const platform::NamedImage check = imageForHeadCheck();
    if (!check.isNull())
        canvas.drawImage(check, fitSize_inRect_centerWhenSmall(check.size(), rectForHeadCheck(), true).integral());

    bool ascending = false;
    const std::int32_t sortType = sortTypeAscending(&ascending);

    const Rect caption = rectForHeadCaption();
    drawColumnTitle(canvas, kCaptionTitle, caption, Qt::AlignLeft, sortType == SortByPathFile, ascending);
    // A line ends every column but the last.
    platform::LinePath separators;
    const auto separatorAt = [&](double x) {
        separators.moveTo({std::floor(x), std::floor(band.minY())});
        separators.lineTo({std::floor(x), std::floor(band.maxY())});
    };
    separatorAt(caption.maxX());
    for (const FixedColumn &fixed : kFixedColumns) {
        const Rect column = fixedColumnIn(band, fixed.column);
        drawColumnTitle(canvas, QString::fromLatin1(fixed.title), column, Qt::AlignHCenter,
                        sortType == fixed.sortType, ascending);
        if (fixed.column != Column::Size)
            separatorAt(column.maxX());
    }
    separators.moveTo({std::floor(band.minX()), std::floor(band.minY())});
    separators.lineTo({std::floor(band.maxX()), std::floor(band.minY())});
    canvas.stroke(separators, platform::colors::lightGray());
}

// The sort column shows its chevron at its right end, and its title keeps
// clear of it.
void DupImageListView::drawColumnTitle(platform::Canvas &canvas, const QString &title, Rect column,
                                       Qt::Alignment alignment, bool sortColumn, bool ascending)
{
    if (sortColumn) {
        // A square as high as the column. The column is a copy, so narrowing it for the title
        // leaves the caller's rectangle alone: the size column keeps 50 of its 70 for the text.
        const Rect chevron{{column.maxX() - column.height(), column.minY()}, {column.height(), column.height()}};
        drawSortIconInRect_ascending(canvas, chevron.insetBy(kBoxInset), ascending);
        column.size.width -= column.height();
    }
    canvas.drawText(title, column, attributeForText_highlight(alignment, false));
}

void DupImageListView::drawSortIconInRect_ascending(platform::Canvas &canvas, const Rect &r, bool ascending)
{
    // As y grows upwards, ascending puts the middle point above both ends and the chevron points
    // up; descending swaps the two heights.
    const double low = r.minY() + r.height() / 3;
    const double high = r.minY() + 2 * r.height() / 3;
    const double ends = ascending ? low : high;
    const double middle = ascending ? high : low;
    platform::LinePath chevron;
    chevron.moveTo({std::floor(r.minX()), std::floor(ends)});
    chevron.lineTo({std::floor(r.minX() + r.width() / 2), std::floor(middle)});
    chevron.lineTo({std::floor(r.maxX()), std::floor(ends)});
    canvas.stroke(chevron, platform::colors::gray());
}

void DupImageListView::drawDetailItemAtIndex_selected(platform::Canvas &canvas, std::uint64_t index, bool selected)
{
    if (selected)
        canvas.fillRect(rectForDetailItemAtIndex(index), platform::colors::whiteHighlight(kHighlightAlpha),
                        platform::Canvas::Blend::SourceAtop);
    const auto picture = imageSignatureAtIndex(index);
    if (!picture)
        return;
    drawNamedImage(canvas, checkImageFor(*picture), rectForItemCheckAtIndex(index), true);

    const QString reason = keepReasonAtIndex(index);
    const Rect reasonBox = reasonBoxIn(rectForItemCaptionAtIndex(index), reason);
    if (!reason.isEmpty())
        canvas.drawText(reason, reasonBox, reasonAttributes());
    const QString &path = picture->pathfile();
    Rect caption = pathAreaIn(rectForItemCaptionAtIndex(index), reasonBox);
    if (!platform::NamedImage::named(kRevealImage).isNull()) {
        const double pathWidth = widthOfPath(path);
        drawNamedImage(canvas, kRevealImage, revealBoxIn(caption, pathWidth), false);
        // A path too long for the caption makes room for the button.
        if (!pathFitsBeforeReveal(pathWidth, caption))
            caption.size.width -= caption.height();
    }
    canvas.drawText(path, caption, attributeForText_highlight(Qt::AlignLeft, true));
    const QString columnTexts[] = {dateTakenAtIndex(index), formatAtIndex(index), picture->resolutionText(),
                                   picture->sizeText()};
    for (const FixedColumn &fixed : kFixedColumns)
        canvas.drawText(columnTexts[std::size_t(fixed.column)],
                        fixedColumnIn(rectForDetailItemAtIndex(index), fixed.column),
                        attributeForText_highlight(Qt::AlignHCenter, true));
}

void DupImageListView::drawIconListMode(platform::Canvas &canvas, const Rect &dirtyRect)
{
    drawItemsMeeting(dirtyRect, [&](std::uint64_t i, bool selected) {
        drawIconItemAtIndex_selected(canvas, i, selected);
    });
}

void DupImageListView::drawIconItemAtIndex_selected(platform::Canvas &canvas, std::uint64_t index, bool selected)
{
    // Marks only the part above the strip, leaving the check box and the name unlit. As with rows,
    // a missing picture does not hide the selection.
    if (selected)
        canvas.fillRoundedRect(aboveStripOf(rectForIconItemAtIndex(index)), kCornerRadius,
                               platform::colors::whiteHighlight(kHighlightAlpha));
    const auto picture = imageSignatureAtIndex(index);
    if (!picture)
        return;
    const Rect box = rectForItemIconAtIndex(index);
    const QImage shown = pictureForTile(*picture, box);
    // Without any image the tile still gets its button, check box and name, so it stays usable.
    if (!shown.isNull()) {
        const platform::Size size{double(shown.width()), double(shown.height())};
        canvas.drawImage(shown, fitSize_inRect_centerWhenSmall(size, box, false).integral());
    }
    drawNamedImage(canvas, kRevealImage, rectForItemCaption_finderAtIndex(picture->pathfile(), index), false);
    drawNamedImage(canvas, checkImageFor(*picture), rectForItemCheckAtIndex(index), false);
    const QString name = picture->filename();
    if (!name.isEmpty())
        canvas.drawText(name, rectForItemCaptionAtIndex(index).integral(),
                        attributeForText_highlight(Qt::AlignHCenter, true));
}

// A tile in sight shows the picture read in the background at the tile's
// size; until it lands, and out of sight, the record's thumbnail from memory
// or the store. Painting never decodes a whole picture: once the store has
// let the thumbnail go, the background reading alone brings the picture.
QImage DupImageListView::pictureForTile(const EngImageSignature &picture, const Rect &box)
{
    if (box.intersects(visibleRect())) {
        const double scale = devicePixelRatioF();
        const QSize bound(int(std::ceil(box.width() * scale)), int(std::ceil(box.height() * scale)));
        const QImage sharp = _tilePictures.picture(picture.pathfile(), bound);
        if (!sharp.isNull())
            return sharp;
    }
    return picture.thumbnailFromMemoryOrStore();
}

// ------------------------------------------------------------ input

void DupImageListView::mouseDown(const platform::MouseEvent &event)
{
    // What floats on top is tested first: the mode buttons, then the header, then the items
    // beneath. In another order a click on a button could go to the tile or row behind it.
    if (clickedModeButton(event.location))
        return;
    if (isDetailMode() && clickedHeader(event.location))
        return;
    const std::int64_t item = pointAtItem(event.location);
    if (item < 0) {
        // A click that hits no item clears the selection.
        setSelectionAtIndexset({});
        setNeedsDisplay();
        return;
    }
    clickedItem(std::uint64_t(item), event);
}

// A click on the button of the mode already shown is a click on the content.
bool DupImageListView::clickedModeButton(platform::Point p)
{
    if (isDetailMode() && rectForIconListMode().contains(p)) {
        setListMode(IconListMode);
        return true;
    }
    if (!isDetailMode() && rectForDetailListMode().contains(p)) {
        setListMode(DetailListMode);
        return true;
    }
    return false;
}

// The view never flips the sort direction itself: the delegate does when
// the column is already the sort column.
bool DupImageListView::clickedHeader(platform::Point p)
{
    if (rectForHeadCheck().contains(p)) {
        checkedAllItems(stateForHeadCheck() != AllChecked);
        notifyCheckedStateChanged();
    } else if (rectForHeadCaption().contains(p)) {
        setSortType(SortByPathFile);
    } else if (const std::optional<std::int32_t> type = sortTypeOfFixedColumnAt(p)) {
        setSortType(*type);
    } else {
        return false;
    }
    setNeedsDisplay();
    return true;
}

std::optional<std::int32_t> DupImageListView::sortTypeOfFixedColumnAt(platform::Point p) const
{
    const Rect band = rectForHeadList();
    for (const FixedColumn &fixed : kFixedColumns)
        if (fixedColumnIn(band, fixed.column).contains(p))
            return fixed.sortType;
    return std::nullopt;
}

// The check box and the reveal button lie inside the item, so they are tested before the
// selection. Both return early and leave the selection as it was, so pictures can be checked while
// others stay selected.
void DupImageListView::clickedItem(std::uint64_t index, const platform::MouseEvent &event)
{
    const auto picture = imageSignatureAtIndex(index);
    if (picture && rectForItemCheckAtIndex(index).contains(event.location)) {
        picture->setFlagSelected(!picture->flagSelected());
        notifyCheckedStateChanged();
        setNeedsDisplay();
        return;
    }
    // Asks for the rectangle with this picture's path, because in a row the button's place depends
    // on the length of the text.
    if (picture && rectForItemCaption_finderAtIndex(picture->pathfile(), index).contains(event.location)) {
        platform::DesktopServices::instance().revealFile(picture->pathfile());
        return;
    }
    // No value means that the click leaves the selection alone, and then neither the delegate call
    // nor the redraw is needed.
    if (const auto after = selectionAfterClickOnItem(selection(), index, event)) {
        setSelectionAtIndexset(*after);
        setNeedsDisplay();
    }
    // The first click of a double click has selected the item already.
    if (picture && event.clickCount >= 2)
        platform::DesktopServices::instance().openFile(picture->pathfile());
}

void DupImageListView::selectNextItemWithArrow(bool towardsStart)
{
    if (!selection().empty())
        selectItemBySteps(towardsStart ? -1 : 1);
}

void DupImageListView::selectItemBySteps(std::int64_t steps)
{
    const std::uint64_t count = numberOfImages();
    if (count == 0)
        return;
    const platform::IndexSet selected = selection();
    const std::uint64_t from = selected.empty() ? 0 : steps < 0 ? *selected.first() : *selected.last();
    const auto distance = std::uint64_t(steps < 0 ? -steps : steps);
    const std::uint64_t next = steps < 0 ? (from > distance ? from - distance : 0)
                                         : std::min(from + std::min(distance, count), count - 1);
    setSelectionAtIndexset({next});
    scrollItemToVisible(next);
    setNeedsDisplay();
}

// A page is what the visible area holds: rows in the list, tiles in the strip.
std::int64_t DupImageListView::itemsPerPage() const
{
    const platform::Rect visible = visibleRect();
    const double item = isDetailMode() ? kRowHeight : rectForIconItemAtIndex(0).width();
    const double room = isDetailMode() ? visible.height() : visible.width();
    return std::max<std::int64_t>(1, std::int64_t(std::floor(room / item)));
}

void DupImageListView::moveToBeginningOfDocument()
{
    selectItemBySteps(-std::int64_t(numberOfImages()));
}

void DupImageListView::moveToEndOfDocument()
{
    selectItemBySteps(std::int64_t(numberOfImages()));
}

void DupImageListView::pageUp()
{
    selectItemBySteps(-itemsPerPage());
}

void DupImageListView::pageDown()
{
    selectItemBySteps(itemsPerPage());
}

void DupImageListView::keyPressEvent(QKeyEvent *event)
{
    // Space with a modifier is not taken here and goes to the base class with the other keys.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        toggleCheckOfSelection();
        return;
    }
    platform::View::keyPressEvent(event);
}

// A mixed selection becomes all checked, as the header box does; the
// protected pictures of the selection are passed by.
void DupImageListView::toggleCheckOfSelection()
{
    std::vector<std::shared_ptr<EngImageSignature>> pictures;
    for (const std::size_t index : selection())
        if (auto picture = imageSignatureAtIndex(index); picture && !picture->flagProtected())
            pictures.push_back(std::move(picture));
    if (pictures.empty())
        return;
    const bool allChecked =
        std::all_of(pictures.begin(), pictures.end(), [](const auto &picture) { return picture->flagSelected(); });
    for (const auto &picture : pictures)
        picture->setFlagSelected(!allChecked);
    notifyCheckedStateChanged();
    setNeedsDisplay();
}

// Widening the tile by its inset gives back the full square, so 184 becomes 200 and the margins at
// its sides are included. For a row, the second argument equals the height of the header, which
// covers the top of the visible area.
void DupImageListView::scrollItemToVisible(std::uint64_t index)
{
    if (isDetailMode())
        _vScrollView.scrollToShow(rectForDetailItemAtIndex(index), kRowHeight);
    else
        _hScrollView.scrollToShow(rectForIconItemAtIndex(index).insetBy(-kTileInset, 0));
}

QString DupImageListView::stringForToolTip(platform::Point location)
{
    const std::int64_t item = pointAtItem(location);
    if (item < 0)
        return {};
    const auto index = std::uint64_t(item);
    const auto picture = imageSignatureAtIndex(index);
    if (!picture)
        return {};
    if (rectForItemCaption_finderAtIndex(picture->pathfile(), index).contains(location))
        return platform::DesktopServices::kRevealTitle;
    if (isDetailMode())
        return rectForItemReasonAtIndex(index).contains(location) ? keepReasonAtIndex(index) : QString();
    // A tile shows a file name that may be cut short, and no reason.
    const QString reason = keepReasonAtIndex(index);
    return reason.isEmpty() ? picture->pathfile() : picture->pathfile() + QLatin1Char('\n') + reason;
}

QList<QAction *> DupImageListView::actionsForContextMenu(platform::Point location)
{
    const std::int64_t item = pointAtItem(location);
    // The header hides the rows scrolled under it, so a hit there must not open the menu of an
    // unseen row.
    if (item < 0 || (isDetailMode() && rectForHeadList().contains(location)))
        return {};
    const auto index = std::uint64_t(item);
    // An item that is already selected keeps the whole selection, so the menu can serve several
    // items. Otherwise the item is selected before the delegate is asked for actions, so that it
    // sees the selection the menu is meant for.
    if (!selection().contains(index)) {
        setSelectionAtIndexset({index});
        setNeedsDisplay();
    }
    return delegateOrDefault().imageListView_actionsForItemAtIndex(this, index);
}

// Up and down step through rows, left and right through tiles; in the other mode each of these
// four does nothing.
void DupImageListView::moveUp()
{
    if (isDetailMode())
        selectNextItemWithArrow(true);
}

void DupImageListView::moveDown()
{
    if (isDetailMode())
        selectNextItemWithArrow(false);
}

void DupImageListView::moveLeft()
{
    if (!isDetailMode())
        selectNextItemWithArrow(true);
}

void DupImageListView::moveRight()
{
    if (!isDetailMode())
        selectNextItemWithArrow(false);
}

// The wheel goes to the scroller of the direction in which the current mode can grow.
void DupImageListView::scrollWheel(const platform::WheelEvent &event)
{
    (isDetailMode() ? _vScrollView : _hScrollView).scrollWheel(event);
}

// ------------------------------------------------------------ scrollers

bool DupImageListView::needHScroll() const
{
    // Measured against the viewport, not the view's own frame, which has already been stretched to
    // its contents. Contents exactly as wide as the viewport need no scroller.
    return !isDetailMode() && widthOfTiles() > parentBounds().width();
}

bool DupImageListView::needVScroll() const
{
    // False in tile mode, so at most one of the two scrollers is needed at a time.
    return isDetailMode() && heightOfRows() > parentBounds().height();
}

Rect DupImageListView::rectForHScrollView() const
{
    const Rect v = visibleRect();
    return {v.origin, {v.width(), FloatingScroller::kThickness}};
}

Rect DupImageListView::rectForVScrollView() const
{
    const Rect v = visibleRect();
    // Begins at the bottom and stops one row height short of the top, leaving the header free.
    return {{v.maxX() - FloatingScroller::kThickness, v.minY()}, {FloatingScroller::kThickness, v.height() - kRowHeight}};
}

DupScrollView *DupImageListView::HScrollView()
{
    return _hScrollView.scroller();
}

DupScrollView *DupImageListView::VScrollView()
{
    return _vScrollView.scroller();
}

// The row of tiles shows the first tiles when its scroller appears (the
// content stays); the list of rows shows its first row.
void DupImageListView::configureScroll()
{
    // Both scrollers are configured on every call: after a change of mode, the one no longer
    // needed has to be told so.
    const Rect viewport = parentBounds();
    _hScrollView.configure(needHScroll(), widthOfContents(), viewport.width(),
                           FloatingScroller::FirstShow::KeepContent);
    _vScrollView.configure(needVScroll(), heightOfContents(), viewport.height(), FloatingScroller::FirstShow::AtEnd);
}

// A scroller that is not the horizontal one is taken to be the vertical one, so a further scroller
// would need its own test here.
void DupImageListView::scrollViewPositionDidChanged(DupScrollView *scroller)
{
    (_hScrollView.owns(scroller) ? _hScrollView : _vScrollView).scrollerDidMove();
}
