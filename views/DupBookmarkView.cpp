/*
 * Draws two slots side by side, each holding an index into one shared list of paths, and lets the
 * user change either one through a single popup menu. No menu can open until setItemsForSelected
 * has run, since that creates and fills it. A release over a slot's icon or name records which
 * slot was hit and opens the menu; the later choice writes its index into that slot and then calls
 * the delegate. Drawing, clicks and tooltips share the same rectFor methods, so what is drawn and
 * what responds stay aligned.
 */
#include "DupBookmarkView.h"

#include "views/DupBookmarkViewDelegate.h"

#include "platform/Canvas.h"
#include "platform/DesktopServices.h"
#include "platform/FileSystem.h"
#include "platform/LinePath.h"
#include "platform/NamedColors.h"
#include "platform/NamedImage.h"

#include <QMenu>

#include <cmath>

namespace {

const QString kNoSelectionText = QStringLiteral("No Selection");
const QString kRevealImage = QStringLiteral("finder-icon");

// From the left edge of its half a slot runs margin 10, mark 15, gap 4, icon 19, gap 4, title 150,
// which adds up to 202. The rectFor methods below chain these values, so changing one moves
// everything to its right.
constexpr double kSlotMargin = 10;
constexpr double kMarkSide = 15;
constexpr double kIconSide = 19;
constexpr double kTitleWidth = 150;
constexpr double kSpacing = 4;
constexpr double kFontSize = 12;

// Menus would take "&" for a shortcut mark.
// The name first, then its folder: copies often share their names, and only
// the folder tells them apart.
QString menuItemTitle(const QString &path)
{
    QString title = platform::FileSystem::lastPathComponent(path) + QStringLiteral(" — ")
        + platform::FileSystem::deletingLastPathComponent(path);
    // Done on the finished title, so a "&" in the folder is doubled as well as one in the name:
    // "R&D" is stored as "R&&D" and the menu shows "R&D".
    return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

DupBookmarkView::DupBookmarkView(QWidget *parent) : View(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

// The indexes are reset without a look at the length of the list. With one path, index 1 is past
// the end and the second slot is empty; with no paths both are. The delegate is not called.
void DupBookmarkView::setItemsForSelected(const QStringList &paths)
{
    _itemsForSelected = paths;
    fillMenu();
    _firstIndexSelected = 0;
    _secondIndexSelected = 1;
    setNeedsDisplay();
}

void DupBookmarkView::fillMenu()
{
    // The menu is made once and refilled afterwards, so triggered is connected once and a choice
    // is handled once.
    if (!_popupMenu) {
        _popupMenu = new QMenu(this);
        connect(_popupMenu, &QMenu::triggered, this, [this](QAction *item) { menuItemSelected(item); });
    }
    // Clearing deletes the actions the menu owns, so a QAction pointer from an earlier list must
    // not be kept.
    _popupMenu->clear();
    for (qsizetype k = 0; k < _itemsForSelected.size(); ++k) {
        QAction *item = _popupMenu->addAction(menuItemTitle(_itemsForSelected[k]));
        // The index travels with the action because the title cannot be turned back into a path,
        // and equal paths still need separate rows.
        item->setData(qlonglong(k));
    }
}

std::optional<QString> DupBookmarkView::itemSelected(bool first) const
{
    // Both ends are checked here because setFirstIndexSelected and setSecondIndexSelected store
    // whatever they are given.
    const std::int64_t index = indexOfSlot(first);
    if (index < 0 || index >= _itemsForSelected.size())
        return std::nullopt;
    return _itemsForSelected[index];
}

std::int64_t DupBookmarkView::indexOfPath(const QString &path) const
{
    const qsizetype found = _itemsForSelected.indexOf(path);
    // Not found reads as past the end, which empties the slot.
    return found < 0 ? _itemsForSelected.size() : found;
}

void DupBookmarkView::setFirstSelected(const QString &path)
{
    _firstIndexSelected = indexOfPath(path);
    setNeedsDisplay();
}

void DupBookmarkView::setSecondSelected(const QString &path)
{
    _secondIndexSelected = indexOfPath(path);
    setNeedsDisplay();
}

void DupBookmarkView::menuItemSelected(QAction *item)
{
    // The action carries only an index; the slot it belongs to comes from _firstMarkSelected,
    // which mouseUp sets before it opens the menu.
    const std::int64_t k = item->data().toLongLong();
    indexOfSlot(_firstMarkSelected) = k;
    // The slot already holds the new index when the delegate is called, so firstSelected or
    // secondSelected gives the new path there. `path` is a copy and stays valid if the delegate
    // sets another list during the call.
    if (const auto path = itemSelected(_firstMarkSelected))
        delegateOrDefault().bookmarkView_selectionChanged_atFirst(this, *path, _firstMarkSelected);
    setNeedsDisplay();
}

// The second slot is the first one shifted by half the width: in a view 600 wide starting at 0,
// the contents begin at 10 and 310.
double DupBookmarkView::slotContentLeft(bool first) const
{
    const platform::Rect b = bounds();
    return first ? b.minX() + kSlotMargin : b.minX() + kSlotMargin + b.width() * 0.5;
}

platform::Rect DupBookmarkView::rectForMark(bool first) const
{
    const platform::Rect b = bounds();
    return {{slotContentLeft(first), b.minY() + (b.height() - kMarkSide) * 0.5}, {kMarkSide, kMarkSide}};
}

platform::Rect DupBookmarkView::rectForIcon(bool first) const
{
    const platform::Rect b = bounds();
    return {{slotContentLeft(first) + kMarkSide + kSpacing, b.minY() + (b.height() - kIconSide) * 0.5},
            {kIconSide, kIconSide}};
}

platform::Rect DupBookmarkView::rectForTitle(bool first) const
{
    const platform::Rect icon = rectForIcon(first);
    return {{icon.maxX() + kSpacing, icon.minY()}, {kTitleWidth, kIconSide}};
}

// The width is 19 + 4 + 150 = 173, so the gap between icon and title belongs to the click area
// too.
platform::Rect DupBookmarkView::rectForIconAndTitle(bool first) const
{
    const platform::Rect icon = rectForIcon(first);
    return {icon.origin, {kIconSide + kSpacing + kTitleWidth, kIconSide}};
}

// Measured from the right end of the half, unlike the other rectangles: at width 600 the buttons
// start at 300 - 19 - 4 = 277 and 600 - 19 - 4 = 577.
platform::Rect DupBookmarkView::rectForFinder(bool first) const
{
    const platform::Rect b = bounds();
    const double halfRight = first ? b.minX() + b.width() * 0.5 : b.maxX();
    return {{halfRight - kIconSide - kSpacing, b.minY()}, {kIconSide, kIconSide}};
}

platform::TextAttributes DupBookmarkView::attributesForBookmark()
{
    return {kFontSize, platform::colors::black(), Qt::AlignLeft, platform::TextAttributes::LineBreak::TruncateTail};
}

platform::Rect DupBookmarkView::fitSize_toRect(platform::Size size, const platform::Rect &rect)
{
    return platform::aspectFit(size, rect);
}

void DupBookmarkView::drawRect(platform::Canvas &canvas, const platform::Rect &dirtyRect)
{
    // The background goes first; the slots and then the lines are painted over it.
    canvas.fillRect(dirtyRect, platform::colors::white());
    drawSlot(canvas, true);
    drawSlot(canvas, false);

    const platform::Rect b = bounds();
    // Half a unit left of the centre: at width 400 the divider runs at 199.5, through the middle
    // of a unit column instead of along the border between two.
    const double middle = b.minX() + b.width() * 0.5 - 0.5;
    platform::LinePath lines;
    lines.moveTo({middle, b.minY()});
    lines.lineTo({middle, b.maxY()});
    lines.moveTo({b.minX(), b.minY()});
    lines.lineTo({b.maxX(), b.minY()});
    canvas.stroke(lines, platform::colors::lightGray());
}

void DupBookmarkView::drawSlot(platform::Canvas &canvas, bool first)
{
    drawMarkInRect(canvas, rectForMark(first));
    if (const auto path = itemSelected(first)) {
        const QIcon icon = platform::DesktopServices::instance().iconForFile(*path);
        if (!icon.isNull()) {
            // An icon may have no picture as large as the one asked for, so the size it really
            // offers is what gets fitted into the square.
            const QSize natural = icon.actualSize(QSize(int(kIconSide), int(kIconSide)));
            const platform::Size size{double(natural.width()), double(natural.height())};
            canvas.drawIcon(icon, fitSize_toRect(size, rectForIcon(first)).integral());
        }
        canvas.drawText(platform::FileSystem::lastPathComponent(*path), rectForTitle(first).integral(),
                        attributesForBookmark());
    } else {
        // An empty slot has no icon, so the text starts where the icon would.
        canvas.drawText(kNoSelectionText, rectForIconAndTitle(first).integral(), attributesForBookmark());
    }
    // Drawn for an empty slot as well; mouseDown ignores a press there because it finds no path.
    const platform::NamedImage reveal = platform::NamedImage::named(kRevealImage);
    if (!reveal.isNull())
        canvas.drawImage(reveal, fitSize_toRect(reveal.size(), rectForFinder(first)).integral());
}

// A right-pointing arrowhead in the right half of the rectangle.
void DupBookmarkView::drawMarkInRect(platform::Canvas &canvas, const platform::Rect &r)
{
    // Corners are floored to whole coordinates. For a mark at (10, 12.5) with side 15 the points
    // are (17, 27), (25, 20) and (17, 12), from top to tip to bottom.
    platform::LinePath chevron;
    chevron.moveTo({std::floor(r.minX() + r.width() / 2), std::floor(r.maxY())});
    chevron.lineTo({std::floor(r.maxX()), std::floor(r.minY() + r.height() / 2)});
    chevron.lineTo({std::floor(r.minX() + r.width() / 2), std::floor(r.minY())});
    canvas.stroke(chevron, platform::colors::lightGray());
}

// The result has three states: true for the first slot, false for the second, none for a miss.
// Callers must test that it holds a value before they read it, since a hit on the second slot is a
// plain false.
std::optional<bool> DupBookmarkView::slotAt(platform::Point p,
                                            platform::Rect (DupBookmarkView::*rectFor)(bool) const) const
{
    if ((this->*rectFor)(true).contains(p))
        return true;
    if ((this->*rectFor)(false).contains(p))
        return false;
    return std::nullopt;
}

void DupBookmarkView::mouseDown(const platform::MouseEvent &event)
{
    const auto first = slotAt(event.location, &DupBookmarkView::rectForFinder);
    if (!first)
        return;
    if (const auto path = itemSelected(*first))
        platform::DesktopServices::instance().revealFile(*path);
}

void DupBookmarkView::mouseUp(const platform::MouseEvent &event)
{
    const auto first = slotAt(event.location, &DupBookmarkView::rectForIconAndTitle);
    if (!first)
        return;
    // Must be set before the menu opens, because menuItemSelected reads it to know which slot to
    // change.
    _firstMarkSelected = *first;
    if (!_popupMenu)
        return;
    const std::int64_t index = indexOfSlot(*first);
    const QList<QAction *> items = _popupMenu->actions();
    // fillMenu adds one action per path in list order, so a slot's index is also its row in the
    // menu. An empty slot has no row and passes null.
    QAction *positioned = index >= 0 && index < items.size() ? items[index] : nullptr;
    popUpMenu(*_popupMenu, positioned, rectForIconAndTitle(*first).origin);
}

QString DupBookmarkView::stringForToolTip(platform::Point location)
{
    if (const auto first = slotAt(location, &DupBookmarkView::rectForIconAndTitle))
        return itemSelected(*first).value_or(QString());
    if (slotAt(location, &DupBookmarkView::rectForFinder))
        return platform::DesktopServices::kRevealTitle;
    return {};
}

DupBookmarkViewDelegate &DupBookmarkView::delegateOrDefault() const
{
    // One do-nothing delegate shared by all views, so callers need no null check.
    static DupBookmarkViewDelegate fallback;
    return _delegate ? *_delegate : fallback;
}
