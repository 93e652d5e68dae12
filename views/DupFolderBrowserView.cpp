/*
 * Lays out the delegate's folders as a row of fixed-size tiles, draws them, and turns clicks,
 * right clicks and drops into calls back to the delegate. Folder count, paths, selection and marks
 * are not stored here but asked for again at each use, so a change shows up only after a repaint,
 * and a changed count needs reloadData to resize the strip. The width follows from the folder
 * count and the parent's width, and decides whether the scroller is needed. Y grows upwards, so
 * captions have the smaller y and sit below their icons.
 */
#include "DupFolderBrowserView.h"

#include "views/DupFolderBrowserViewDelegate.h"
#include "views/DupScrollView.h"
#include "views/ListSelection.h"

#include "platform/Canvas.h"
#include "platform/DesktopServices.h"
#include "platform/FileSystem.h"
#include "platform/FolderDrop.h"
#include "platform/NamedColors.h"


namespace {

// Distance from one tile's left edge to the next: the icon's 120 plus a gap of 8.
constexpr double kTilePitch = 128;
constexpr double kIconSide = 120;
constexpr double kCaptionHeight = 20;
constexpr double kMargin = 16;
constexpr double kIconBottom = 44; // the caption, then a gap of 8, then the icon
// Icons end at 44 + 120 = 164, which leaves the same 16 above them as kMargin leaves below the
// captions.
constexpr double kStripHeight = 180;
constexpr double kCornerRadius = 4;
constexpr double kCaptionFontSize = 16;
constexpr double kSelectionAlpha = 0.1;
// A preferred folder's tile carries a star in its icon's top right corner.
constexpr double kPreferredMarkSide = 28;
constexpr double kPreferredMarkFontSize = 24;
const QString kPreferredMark = QStringLiteral("\u2605");
const QColor kPreferredMarkColour = QColor::fromRgb(0xf5, 0xc2, 0x11);

// A protected folder's tile carries a cross, the same size, in the other corner.
const QString kProtectedMark = QStringLiteral("\u2716");
const QColor kProtectedMarkColour = QColor::fromRgb(0xe0, 0x1b, 0x24);

// Both marks share one font size and differ only in colour, which keeps star and cross alike in
// size.
platform::TextAttributes attributesForMark(const QColor &colour)
{
    return {kPreferredMarkFontSize, colour, Qt::AlignHCenter, platform::TextAttributes::LineBreak::TruncateTail};
}
// Margins on both sides less the gap after the last tile.
constexpr double kContentExtra = 2 * kMargin - (kTilePitch - kIconSide);

} // namespace

// The scroller's place is passed as a function because it depends on the visible area, which moves
// as the strip scrolls.
DupFolderBrowserView::DupFolderBrowserView(QWidget *parent)
    : View(parent),
      _hScrollView(*this, *this, FloatingScroller::Axis::Horizontal, [this] { return rectForHScrollView(); })
{
    setFocusPolicy(Qt::StrongFocus);
}

std::uint64_t DupFolderBrowserView::numberOfFloders() const
{
    return delegateOrDefault().numberOfFoldersForBrowser(this);
}

std::optional<QString> DupFolderBrowserView::folderAtIndex(std::int64_t index) const
{
    return delegateOrDefault().folderBrowserView_atIndex(this, index);
}

platform::IndexSet DupFolderBrowserView::selectionIndexes() const
{
    return delegateOrDefault().folderBrowserViewSelection(this);
}

// Only passes the selection on. Nothing is repainted here, so callers follow it with
// setNeedsDisplay.
void DupFolderBrowserView::setSelectionIndexes(const platform::IndexSet &selection)
{
    delegateOrDefault().folderBrowserView_setSelectionAtIndexset(this, selection);
}

// Three folders need 3 * 128 + 24 = 408: two margins of 16, three icons of 120 and two gaps of 8.
// With few or no folders the parent's width wins, so the background still fills the viewport.
double DupFolderBrowserView::widthForContents() const
{
    const double tiles = kTilePitch * double(numberOfFloders()) + kContentExtra;
    return std::max(tiles, parentBounds().width());
}

platform::Size DupFolderBrowserView::size() const
{
    return {widthForContents(), kStripHeight};
}

// widthForContents is at least the parent's width, so this is true only when the tiles really
// exceed it; tiles that fit exactly need no scroller.
bool DupFolderBrowserView::needHScroll() const
{
    return widthForContents() > parentBounds().width();
}

// Keeps the requested origin, which is what scrolling changes, and replaces the requested size
// with the strip's own.
void DupFolderBrowserView::setFrame(const platform::Rect &frame)
{
    View::setFrame({frame.origin, size()});
}

void DupFolderBrowserView::setFrameSize(const platform::Size &)
{
    // The frame is set before the scroller is configured, because configureScroll reads the
    // visible area, which depends on the frame.
    View::setFrame({frame().origin, size()});
    configureScroll();
}

void DupFolderBrowserView::reloadData()
{
    // The empty size is a placeholder: setFrameSize ignores its argument and works the size out
    // from the current folder count.
    setFrameSize({});
    setNeedsDisplay();
}

// The index is not checked against the folder count. Tile 2 starts at 16 + 2 * 128 = 272.
platform::Rect DupFolderBrowserView::rectForFolderAtIndex(std::int64_t index) const
{
    const platform::Rect b = bounds();
    return {{b.minX() + kMargin + kTilePitch * double(index), b.minY() + kIconBottom}, {kIconSide, kIconSide}};
}

// Same left edge and width as the icon, from y 16 to 36, which leaves 8 free below the icon at 44.
platform::Rect DupFolderBrowserView::rectForFolderCaptionAtIndex(std::int64_t index) const
{
    const platform::Rect b = bounds();
    return {{b.minX() + kMargin + kTilePitch * double(index), b.minY() + kMargin}, {kIconSide, kCaptionHeight}};
}

platform::TextAttributes DupFolderBrowserView::attributesForFolderCaption()
{
    return {kCaptionFontSize, platform::colors::lightGray(), Qt::AlignHCenter,
            platform::TextAttributes::LineBreak::TruncateTail};
}

DupScrollView *DupFolderBrowserView::HScrollView()
{
    return _hScrollView.scroller();
}

// Shown for the first time, it starts at the first tile; afterwards the
// scroll position stays where it was.
void DupFolderBrowserView::configureScroll()
{
    _hScrollView.configure(needHScroll(), widthForContents(), visibleRect().width(),
                           FloatingScroller::FirstShow::AtStart);
}

void DupFolderBrowserView::scrollViewPositionDidChanged(DupScrollView *)
{
    _hScrollView.scrollerDidMove();
}

void DupFolderBrowserView::scrollWheel(const platform::WheelEvent &event)
{
    _hScrollView.scrollWheel(event);
}

platform::Rect DupFolderBrowserView::rectForHScrollView() const
{
    const platform::Rect visible = visibleRect();
    // The left edge follows the visible area, so the scroller stays put on screen while the tiles
    // move past it.
    return {{visible.minX(), 0}, {visible.width(), FloatingScroller::kThickness}};
}

void DupFolderBrowserView::drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect)
{
    // The visible area, not the bounds, so the rounded corners stay at the
    // edges of what is shown while the strip scrolls.
    canvas.fillRoundedRect(visibleRect(), kCornerRadius, platform::colors::darkGray());
    // Selection and count are fetched once per paint; paths and marks are asked for only for tiles
    // that need drawing.
    const platform::IndexSet selection = selectionIndexes();
    const std::uint64_t count = numberOfFloders();
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto index = std::int64_t(i);
        const platform::Rect icon = rectForFolderAtIndex(index);
        const platform::Rect caption = rectForFolderCaptionAtIndex(index);
        // The marks lie inside the icon's rectangle, so testing icon and caption covers the whole
        // tile.
        if (!icon.intersects(dirtyRect) && !caption.intersects(dirtyRect))
            continue;
        // Painted before the icon so that it shows behind it.
        if (selection.contains(i))
            canvas.fillRoundedRect(icon, kCornerRadius, platform::colors::whiteHighlight(kSelectionAlpha));
        // A folder the delegate cannot name leaves its tile without icon, caption or marks, though
        // a selected one keeps its highlight.
        const auto path = folderAtIndex(index);
        if (!path)
            continue;
        const QIcon folderIcon = platform::DesktopServices::instance().iconForFile(*path);
        if (!folderIcon.isNull())
            canvas.drawIcon(folderIcon, icon.integral());
        const QString name = platform::FileSystem::lastPathComponent(*path);
        if (!name.isEmpty())
            canvas.drawText(name, caption, attributesForFolderCaption());
        // The marks come last so that they lie on top of the icon. They use different corners, so
        // a folder can show both.
        if (delegateOrDefault().folderBrowserView_isPreferredAtIndex(this, index))
            canvas.drawText(kPreferredMark, rectForPreferredMarkAtIndex(index), attributesForMark(kPreferredMarkColour));
        if (delegateOrDefault().folderBrowserView_isProtectedAtIndex(this, index))
            canvas.drawText(kProtectedMark, rectForProtectedMarkAtIndex(index), attributesForMark(kProtectedMarkColour));
    }
}

// For tile 0 the icon spans x 16 to 136 and y 44 to 164, so the star's square starts at (108,
// 136).
platform::Rect DupFolderBrowserView::rectForPreferredMarkAtIndex(std::int64_t index) const
{
    const platform::Rect icon = rectForFolderAtIndex(index);
    return {icon.maxX() - kPreferredMarkSide, icon.maxY() - kPreferredMarkSide, kPreferredMarkSide,
            kPreferredMarkSide};
}

// Same height as the star but flush with the icon's left edge: (16, 136) for tile 0.
platform::Rect DupFolderBrowserView::rectForProtectedMarkAtIndex(std::int64_t index) const
{
    const platform::Rect icon = rectForFolderAtIndex(index);
    return {icon.minX(), icon.maxY() - kPreferredMarkSide, kPreferredMarkSide, kPreferredMarkSide};
}

std::optional<std::size_t> DupFolderBrowserView::tileAtPoint(platform::Point p) const
{
    const std::uint64_t count = numberOfFloders();
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto index = std::int64_t(i);
        // Neighbouring tiles do not overlap, so at most one can match: tile 0 ends at x 136 and
        // tile 1 starts at 144, and a point at 140 hits neither.
        if (rectForFolderAtIndex(index).contains(p) || rectForFolderCaptionAtIndex(index).contains(p))
            return i;
    }
    return std::nullopt;
}

// Unlike the group list, a plain click on a selected tile makes it the only
// one, and a Ctrl-click on a selected tile keeps it selected.
platform::IndexSet DupFolderBrowserView::selectionAfterClick(platform::IndexSet selection,
                                                             std::optional<std::size_t> tile,
                                                             const platform::MouseEvent &event) const
{
    // The old selection survives only a Shift or Ctrl click that hits a tile. A click in a gap
    // clears it even with a modifier held.
    if ((!event.shift && !event.command) || !tile)
        selection.clear();
    if (!tile)
        return selection;
    // Shift is tested first, so it decides when both keys are held.
    if (event.shift)
        extendSelectionTo(selection, *tile);
    else
        selection.add(*tile);
    return selection;
}

void DupFolderBrowserView::mouseDown(const platform::MouseEvent &event)
{
    // The new selection is worked out on a copy and handed to the delegate in one call, even when
    // nothing changed.
    setSelectionIndexes(selectionAfterClick(selectionIndexes(), tileAtPoint(event.location), event));
    setNeedsDisplay();
}

QString DupFolderBrowserView::stringForToolTip(platform::Point location)
{
    const auto tile = tileAtPoint(location);
    return tile ? folderAtIndex(std::int64_t(*tile)).value_or(QString()) : QString();
}

QList<QAction *> DupFolderBrowserView::actionsForContextMenu(platform::Point location)
{
    const auto tile = tileAtPoint(location);
    if (!tile)
        return {};
    // A right click on a selected tile leaves a multiple selection alone, while one on another
    // tile selects just that tile. This happens before the delegate is asked for its actions, so
    // it sees the selection the menu is opened on.
    if (!selectionIndexes().contains(*tile)) {
        setSelectionIndexes({*tile});
        setNeedsDisplay();
    }
    return delegateOrDefault().folderBrowserView_actionsForItemAtIndex(this, std::int64_t(*tile));
}

platform::DragOperation DupFolderBrowserView::draggingEntered(const QMimeData &dragged)
{
    return platform::FolderDrop::operationFor(dragged);
}

bool DupFolderBrowserView::performDragOperation(const QMimeData &dragged)
{
    // No folder list means the drop is refused and the delegate hears nothing. After an accepted
    // drop the strip does not resize itself; that waits for reloadData.
    const auto folders = platform::FolderDrop::folders(dragged);
    if (!folders)
        return false;
    delegateOrDefault().folderBrowserView_dropFolders(this, *folders);
    return true;
}

DupFolderBrowserViewDelegate &DupFolderBrowserView::delegateOrDefault() const
{
    // Stands in when no delegate is set, so the methods above can call it without a null check. It
    // is shared by all strips.
    static DupFolderBrowserViewDelegate fallback;
    return _delegate ? *_delegate : fallback;
}
