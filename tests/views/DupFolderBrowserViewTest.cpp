/*
 * Checks a horizontal strip of folder tiles inside a clipping viewport: its layout, scrolling,
 * selection, tooltips, context menu and drops. The delegate is the strip's model: it supplies the
 * folder names and the current selection, and records what the strip sends back. load() changes
 * the folders and makes the strip lay itself out again, after which tests read its rectangles or
 * send it mouse, wheel, tooltip and drop events. Tests that send mouse or wheel input show the
 * viewport first. Coordinates are unflipped, so y grows upwards and a caption has smaller y values
 * than its icon.
 */
#include "views/DupFolderBrowserView.h"
#include "views/DupFolderBrowserViewDelegate.h"
#include "views/DupScrollView.h"

#include "platform/ClippingViewport.h"
#include "platform/FileUrl.h"

#include "tests/support/RecordingDesktop.h"
#include "tests/support/ViewInput.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <vector>

namespace ts = testsupport;
using platform::IndexSet;
using platform::Point;
using platform::Rect;

namespace {

// Holds the selection on the strip's behalf: a test seeds `selection` directly, and a click's
// result is both stored there and appended to `selections`, so repeated reports can be counted.
class RecordingFolderBrowserDelegate : public DupFolderBrowserViewDelegate {
public:
    QStringList folders;
    IndexSet selection;
    std::vector<IndexSet> selections;
    std::vector<QStringList> drops;

    std::uint64_t numberOfFoldersForBrowser(const DupFolderBrowserView *) override { return folders.size(); }
    std::optional<QString> folderBrowserView_atIndex(const DupFolderBrowserView *, std::int64_t index) override
    {
        // QList::value() gives an empty string for an index out of range, so the optional returned
        // here always holds a value.
        return folders.value(index);
    }
    IndexSet folderBrowserViewSelection(const DupFolderBrowserView *) override { return selection; }
    void folderBrowserView_setSelectionAtIndexset(DupFolderBrowserView *, const IndexSet &indexes) override
    {
        selection = indexes;
        selections.push_back(indexes);
    }
    void folderBrowserView_dropFolders(DupFolderBrowserView *, const QStringList &dropped) override
    {
        drops.push_back(dropped);
    }

    QList<QAction *> actions;
    std::vector<std::int64_t> menuItems;
    QList<QAction *> folderBrowserView_actionsForItemAtIndex(DupFolderBrowserView *, std::int64_t index) override
    {
        // Logged even when `actions` is empty, so a test can tell that the strip asked, and for
        // which tile.
        menuItems.push_back(index);
        return actions;
    }
};

QStringList folderNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("/photos/folder %1").arg(i));
    return names;
}

class DupFolderBrowserViewTest : public ::testing::Test {
protected:
    // The delegate is set before the strip enters the viewport, so it can already answer when the
    // strip is placed there.
    void SetUp() override
    {
        viewport.resize(500, 180);
        strip = new DupFolderBrowserView;
        strip->setDelegate(&delegate);
        viewport.setDocumentView(strip);
    }

    // The viewport's size and the folder list are both settled before reloadData(), which lays the
    // strip out from them. A later call without a width sets the viewport back to 500.
    void load(int count, int viewportWidth = 500)
    {
        viewport.resize(viewportWidth, 180);
        delegate.folders = folderNames(count);
        strip->reloadData();
    }

    // The scroller object exists even when the tiles fit; being shown means being attached to the
    // strip.
    bool scrollerShown() const { return strip->HScrollView()->superview() == strip; }

    ts::RecordingDesktop desktop;
    RecordingFolderBrowserDelegate delegate;
    platform::ClippingViewport viewport;
    // Created in SetUp() and handed to the viewport; the fixture does not delete it. The viewport
    // is declared after the delegate, so it is destroyed first.
    DupFolderBrowserView *strip = nullptr;
};

TEST_F(DupFolderBrowserViewTest, TileAndCaptionGeometry)
{
    // Tiles are 120 wide with 8 between them, after a margin of 16: tile 2 starts at 16 + 2 * 128
    // = 272. The caption spans y 16 to 36, which leaves a gap of 8 below the icon at 44.
    EXPECT_EQ(strip->rectForFolderAtIndex(0), (Rect{{16, 44}, {120, 120}}));
    EXPECT_EQ(strip->rectForFolderAtIndex(2), (Rect{{272, 44}, {120, 120}}));
    EXPECT_EQ(strip->rectForFolderCaptionAtIndex(2), (Rect{{272, 16}, {120, 20}}));
}

TEST_F(DupFolderBrowserViewTest, NoFoldersFillTheViewportWithoutAScroller)
{
    load(0);
    // Without tiles the strip still takes the viewport's whole size.
    EXPECT_EQ(strip->bounds(), (Rect{{0, 0}, {500, 180}}));
    EXPECT_FALSE(strip->needHScroll());
    EXPECT_FALSE(scrollerShown());
}

TEST_F(DupFolderBrowserViewTest, FiveFoldersOutgrowAFiveHundredUnitViewport)
{
    load(5);
    // Two margins of 16, five tiles of 120 and four gaps of 8: 32 + 600 + 32 = 664, which is more
    // than 500.
    EXPECT_DOUBLE_EQ(strip->widthForContents(), 664);
    EXPECT_EQ(strip->bounds(), (Rect{{0, 0}, {664, 180}}));
    ASSERT_TRUE(scrollerShown());
    const DupScrollView *scroller = strip->HScrollView();
    EXPECT_DOUBLE_EQ(scroller->position(), 0);
    EXPECT_DOUBLE_EQ(scroller->totalSize(), 664);
    EXPECT_DOUBLE_EQ(scroller->visibleSize(), 500);
    EXPECT_EQ(scroller->frame(), (Rect{{0, 0}, {500, 10}}));
    EXPECT_EQ(strip->visibleRect(), (Rect{{0, 0}, {500, 180}}));
}

TEST_F(DupFolderBrowserViewTest, ReloadKeepsTheScrollPositionAndFitRemovesTheScroller)
{
    load(5);
    strip->scrollPoint({100, 0});
    load(6);
    // Six folders need 792 units, so an offset of 100 is still in range and is kept. The scroller
    // is a child of the strip, so its frame has to move to x = 100 to stay in place on screen.
    EXPECT_DOUBLE_EQ(strip->visibleRect().minX(), 100);
    EXPECT_DOUBLE_EQ(strip->HScrollView()->position(), 100);
    EXPECT_EQ(strip->HScrollView()->frame(), (Rect{{100, 0}, {500, 10}}));

    // Three folders need only 408 units, so the strip shrinks to the viewport and the old offset
    // goes.
    load(3);
    EXPECT_FALSE(scrollerShown());
    EXPECT_EQ(strip->bounds(), (Rect{{0, 0}, {500, 180}}));
}

TEST_F(DupFolderBrowserViewTest, WideningTheViewportUntilTheTilesFitRemovesTheScroller)
{
    load(5);
    ts::showAndWait(viewport);
    // No reload follows, so the strip itself has to react to the new width; 700 is enough for its
    // 664 units.
    viewport.resize(700, 180);
    EXPECT_EQ(strip->bounds(), (Rect{{0, 0}, {700, 180}}));
    EXPECT_FALSE(scrollerShown());
}

TEST_F(DupFolderBrowserViewTest, DraggingTheKnobScrollsTheStripAndTheScrollerFollows)
{
    load(5);
    ts::showAndWait(viewport);
    DupScrollView *scroller = strip->HScrollView();
    // 480 units of scroller for 664 of content.
    ts::drag(*scroller, {10, 5}, {10 + 480.0 * 100 / 664, 5});
    // The knob is dragged about 72.3 units, worth 100 of content. One pixel of knob travel is
    // worth about 1.4 units of content, hence the tolerance.
    EXPECT_NEAR(strip->visibleRect().minX(), 100, 1);
    EXPECT_DOUBLE_EQ(scroller->frame().minX(), strip->visibleRect().minX());
}

// Where a click lands: on a tile's icon, its caption, or in a gap.
enum class Spot { Icon, Caption, GapBetweenTiles, GapUnderIcon, Background };

// `before` is put in the delegate, the click lands on `spot` of tile number `tile`, and `after` is
// the selection the strip must report. `tile` may lie one past the last folder.
struct SelectionCase {
    const char *name;
    IndexSet before;
    Spot spot;
    std::size_t tile;
    Qt::KeyboardModifiers modifiers;
    IndexSet after;
};

class DupFolderBrowserViewSelection : public DupFolderBrowserViewTest,
                                      public ::testing::WithParamInterface<SelectionCase> {
protected:
    // Turns a spot into strip coordinates from the strip's own rectangles. For tile 1, whose icon
    // spans x 144 to 264 and y 44 to 164, the gap between tiles is hit at x = 268 and the gap
    // under the icon at y = 40, each in the middle of its 8 units.
    Point pointAt(Spot spot, std::size_t tile) const
    {
        const Rect icon = strip->rectForFolderAtIndex(std::int64_t(tile));
        const Rect caption = strip->rectForFolderCaptionAtIndex(std::int64_t(tile));
        switch (spot) {
        case Spot::Icon: return {icon.minX() + 60, icon.minY() + 60};
        case Spot::Caption: return {caption.minX() + 60, caption.minY() + 10};
        case Spot::GapBetweenTiles: return {icon.maxX() + 4, icon.minY() + 60};
        case Spot::GapUnderIcon: return {icon.minX() + 60, icon.minY() - 4};
        case Spot::Background: break;
        }
        // Above the icons, which end at y = 164, and still inside the height of 180.
        return {icon.minX() + 60, 170};
    }
};

TEST_P(DupFolderBrowserViewSelection, ClickGivesTheDelegateTheNewSelection)
{
    // Seven tiles need 920 units, so nothing scrolls at a width of 1000, and the place where tile
    // 7 would be, clicked at x = 972, is visible but empty.
    load(7, 1000);
    ts::showAndWait(viewport);
    delegate.selection = GetParam().before;
    ts::click(*strip, pointAt(GetParam().spot, GetParam().tile), GetParam().modifiers);
    // Sent even when nothing changed.
    EXPECT_EQ(delegate.selections, std::vector<IndexSet>{GetParam().after});
}

// Shift adds the range between the last selected tile and the clicked one: {2, 5} with a click on
// 0 gives 0 to 5, and {1, 4} with a click on 4 adds nothing. Ctrl adds a tile but does not take a
// selected one out. A click that hits no tile clears the selection.
INSTANTIATE_TEST_SUITE_P(
    Clicks, DupFolderBrowserViewSelection,
    ::testing::Values(
        SelectionCase{"PlainClickSelectsTheTileAlone", {1, 3}, Spot::Icon, 2, {}, {2}},
        SelectionCase{"PlainClickOnOneOfSeveralSelected", {1, 2, 3}, Spot::Icon, 2, {}, {2}},
        SelectionCase{"CaptionHitsItsTile", {}, Spot::Caption, 4, {}, {4}},
        SelectionCase{"ShiftExtendsUpToTheClick", {1}, Spot::Icon, 4, Qt::ShiftModifier, {1, 2, 3, 4}},
        SelectionCase{"ShiftBackwardsFromTheLast", {2, 5}, Spot::Icon, 0, Qt::ShiftModifier, {0, 1, 2, 3, 4, 5}},
        SelectionCase{"ShiftWithNothingSelected", {}, Spot::Icon, 3, Qt::ShiftModifier, {3}},
        SelectionCase{"ShiftOnTheLastAddsNothing", {1, 4}, Spot::Icon, 4, Qt::ShiftModifier, {1, 4}},
        SelectionCase{"CtrlAddsTheTile", {0}, Spot::Icon, 3, Qt::ControlModifier, {0, 3}},
        SelectionCase{"CtrlOnASelectedTileKeepsIt", {0, 3}, Spot::Icon, 3, Qt::ControlModifier, {0, 3}},
        SelectionCase{"ShiftWinsOverCtrl", {1}, Spot::Icon, 3, Qt::ShiftModifier | Qt::ControlModifier, {1, 2, 3}},
        SelectionCase{"GapBetweenTilesClears", {1}, Spot::GapBetweenTiles, 1, {}, {}},
        SelectionCase{"GapUnderTheIconClears", {1}, Spot::GapUnderIcon, 1, {}, {}},
        SelectionCase{"BackgroundClearsWhateverTheModifiers", {1, 2}, Spot::Background, 1, Qt::ControlModifier, {}},
        SelectionCase{"PastTheLastTileClears", {1}, Spot::Icon, 7, {}, {}}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(DupFolderBrowserViewTest, WheelScrollsTheStripAndTheScrollerFollows)
{
    load(5); // 664 units in a 500-unit viewport
    ts::showAndWait(viewport);
    ts::wheel(*strip, {0, -40}); // turned down: towards the later folders
    EXPECT_DOUBLE_EQ(strip->visibleRect().minX(), 40);
    EXPECT_DOUBLE_EQ(strip->HScrollView()->position(), 40);
    EXPECT_EQ(strip->HScrollView()->frame(), (Rect{{40, 0}, {500, 10}}));
    ts::wheel(*strip, {0, -400}); // past the end
    // The offset stops at 664 - 500 = 164 instead of reaching 440.
    EXPECT_DOUBLE_EQ(strip->visibleRect().minX(), 164);
    ts::wheel(*strip, {60, 0}); // sideways, as the desktop reports it
    // A positive sideways turn goes back towards the first folders: 164 - 60 = 104.
    EXPECT_DOUBLE_EQ(strip->visibleRect().minX(), 104);
}

TEST_F(DupFolderBrowserViewTest, TilesTellTheirFullPath)
{
    load(2);
    ts::showAndWait(viewport);
    // Returns the tip shown at a strip point, or an empty string when there is none. EXPECT_ is
    // used inside because ASSERT_ cannot stand in a lambda that returns a value.
    const auto tipAt = [this](Point point) {
        const QPoint at = ts::pixelAt(*strip, point);
        QHelpEvent event(QEvent::ToolTip, at, strip->mapToGlobal(at));
        QApplication::sendEvent(strip, &event);
        const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
        // Without the wait, the next call could still see this tip and take it for its own.
        QToolTip::hideText(); // after a short delay
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        return tip;
    };
    const Rect icon = strip->rectForFolderAtIndex(1);
    EXPECT_EQ(tipAt({icon.minX() + 60, icon.minY() + 60}), QStringLiteral("/photos/folder 1"));
    EXPECT_EQ(tipAt({icon.minX() + 60, icon.minY() - 4}), QString()) << "the gap above the caption";
}

TEST_F(DupFolderBrowserViewTest, RightClickSelectsTheTileAndShowsTheDelegatesCommands)
{
    load(3);
    QAction remove(QStringLiteral("Remove"));
    delegate.actions = {&remove};
    ts::showAndWait(viewport);
    const Rect icon = strip->rectForFolderAtIndex(2);
    ts::rightClick(*strip, {icon.minX() + 60, icon.minY() + 60});
    EXPECT_EQ(delegate.menuItems, std::vector<std::int64_t>{2});
    // The right click selects the tile as well as asking for its commands.
    EXPECT_EQ(delegate.selections, std::vector<IndexSet>{{2}});
    QMenu *menu = ts::popUpMenu();
    ASSERT_NE(menu, nullptr);
    // The pointers are compared, so the menu must hold the delegate's own actions rather than
    // copies.
    EXPECT_EQ(menu->actions(), QList<QAction *>{&remove});
    // An open pop-up takes the mouse input, so it is closed before the strip is clicked again.
    ts::closePopUp();

    ts::rightClick(*strip, {icon.minX() + 60, icon.minY() - 4});
    EXPECT_EQ(delegate.menuItems.size(), 1u) << "no tile, no menu";
}

TEST_F(DupFolderBrowserViewTest, DroppedFoldersReachTheDelegate)
{
    QTemporaryDir folder;
    // Qt offers drags only to widgets that accept drops.
    strip->setAcceptDrops(true); // as its owner registers it
    const QByteArray url = platform::fileUrlFromPath(folder.path());
    // The temporary uriList() result lives until the end of this statement, so the data outlasts
    // the whole drag.
    const auto outcome = ts::dragAndDrop(*strip, *ts::uriList({url}));
    EXPECT_TRUE(outcome.enterAccepted && outcome.dropAccepted);
    // One drop arrives as one list, with the URL turned back into a plain path.
    EXPECT_EQ(delegate.drops, std::vector<QStringList>{{folder.path()}});
}

} // namespace
