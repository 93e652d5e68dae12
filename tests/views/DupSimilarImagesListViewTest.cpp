/*
 * Tests a list of 70-unit rows, numbered from the top in coordinates that grow upwards, as it
 * stands in a clipping viewport. A recording delegate supplies the row count, groups, selection,
 * commands and empty text, and notes what it is asked and told. A test sets those answers, calls
 * load() so that the list takes up the row count, then sends input or renders the viewport, and
 * compares rectangles, pixels or the delegate's records. The selection lives in the delegate, so
 * tests put it there directly and the list has to ask for it.
 */
#include "views/DupScrollView.h"
#include "views/DupSimilarImagesListView.h"
#include "views/DupSimilarImagesListViewDelegate.h"

#include "platform/Canvas.h"
#include "platform/ClippingViewport.h"

#include "tests/support/ViewInput.h"
#include "tests/support/PictureRecords.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace ts = testsupport;
using platform::IndexSet;
using platform::Point;
using platform::Rect;

namespace {

// Answers `count` rows, every one with the same group.
class RecordingGroupsDelegate : public DupSimilarImagesListViewDelegate {
public:
    std::uint64_t count = 0;
    std::shared_ptr<EngSimilarImages> group;
    IndexSet selection;

    // One entry for each call that sets a selection, in order. A test that assigns the selection
    // field itself adds nothing here, so the entries come from the list alone.
    std::vector<IndexSet> selections;
    // A multiset, so that asking twice for the same row shows up as a difference and not just
    // asking for a wrong row.
    std::multiset<std::uint64_t> groupsAsked;
    int selectionsAsked = 0;
    QList<QAction *> actions;
    std::vector<std::uint64_t> menuItems;
    QString emptyText = QStringLiteral("No Similar Image Found");

    std::uint64_t numberOfSimilarImages(const DupSimilarImagesListView *) override { return count; }
    std::shared_ptr<EngSimilarImages> similarImagesListView_atIndex(const DupSimilarImagesListView *,
                                                                  std::uint64_t index) override
    {
        groupsAsked.insert(index);
        return group;
    }
    IndexSet similarImagesListViewSelection(const DupSimilarImagesListView *) override
    {
        ++selectionsAsked;
        return selection;
    }
    void similarImagesListView_setSelection(DupSimilarImagesListView *, const IndexSet &indexes) override
    {
        // Stored as well as logged, so the list gets the new selection back the next time it asks,
        // as it would from a real owner of the selection.
        selection = indexes;
        selections.push_back(indexes);
    }
    QList<QAction *> similarImagesListView_actionsForItemAtIndex(DupSimilarImagesListView *,
                                                                 std::uint64_t index) override
    {
        menuItems.push_back(index);
        return actions;
    }
    QString similarImagesListViewEmptyText(const DupSimilarImagesListView *) override { return emptyText; }
};

Point centreOf(const Rect &r)
{
    return {r.minX() + r.width() / 2, r.minY() + r.height() / 2};
}

// Both ends are included and each index occurs once, so comparing this with groupsAsked demands
// exactly one question per row. The first index must not exceed the last, or the result is empty.
std::multiset<std::uint64_t> rows(std::uint64_t first, std::uint64_t last)
{
    std::multiset<std::uint64_t> indexes;
    for (std::uint64_t i = first; i <= last; ++i)
        indexes.insert(i);
    return indexes;
}

class DupSimilarImagesListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected numbers in most tests rest on this size: with 70-unit rows, four fit whole
        // into 300 units and a fifth shows in part.
        viewport.resize(400, 300);
        list = new DupSimilarImagesListView;
        list->setDelegate(&delegate);
        viewport.setDocumentView(list);
    }

    // The count has to be in place before the reload, since the reload is where the list fits its
    // height and its scroller to the number of rows.
    void load(std::uint64_t count)
    {
        delegate.count = count;
        list->reloadData();
    }

    // Negative values move towards the later rows, which lowers the visible area's lower edge:
    // -100 takes it from 400 to 300. The event is delivered before sendEvent returns, so a test
    // can check the result at once.
    void wheel(int pixels)
    {
        const QPointF at(200, 150);
        QWheelEvent event(at, list->mapToGlobal(at), QPoint(0, pixels), QPoint(0, pixels * 3), Qt::NoButton,
                          Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(list, &event);
    }

    // The scroller object exists whether or not it is shown; being shown means being a subview of
    // the list. Tests can therefore read its position even while this is false.
    bool scrollerShown() const { return list->VScrollView()->superview() == list; }

    // Declared before the viewport and so destroyed after it, which keeps the delegate alive while
    // the viewport is being torn down.
    RecordingGroupsDelegate delegate;
    platform::ClippingViewport viewport;
    DupSimilarImagesListView *list = nullptr;
};

// ------------------------------------------------------------ geometry

TEST_F(DupSimilarImagesListViewTest, RowsFromTheTopAndTheirParts)
{
    load(3);
    EXPECT_EQ(list->bounds(), (Rect{{0, 0}, {400, 300}}));
    // Row i starts at 300 - 70 * (i + 1): 230 for row 0 and 90 for row 2. The 90 units left below
    // the last row are background.
    EXPECT_EQ(list->frameOfItemAtIndex(0), (Rect{{0, 230}, {400, 70}}));
    EXPECT_EQ(list->frameOfItemAtIndex(2), (Rect{{0, 90}, {400, 70}}));

    const Rect row{{0, 0}, {400, 70}};
    // The icon is the 70-unit row less 8 on each side, a square of 54. The texts begin 8 further
    // on, at 8 + 54 + 8 = 70.
    EXPECT_EQ(DupSimilarImagesListView::rectForIconInRect(row), (Rect{{8, 8}, {54, 54}}));
    // The right column, inset by 8, ends the row; the title takes the rest.
    const Rect count = DupSimilarImagesListView::rectForCountInRect(row);
    EXPECT_EQ(count.maxX(), 392);
    EXPECT_EQ(count.minY(), 35);
    EXPECT_EQ(count.height(), 24);
    EXPECT_GE(count.width(), 104);
    // The two text lines are 24 high and stacked, from 11 to 35 and from 35 to 59, which leaves 11
    // units above and below them in the row.
    EXPECT_EQ(DupSimilarImagesListView::rectForSizeInRect(row), (Rect{{count.minX(), 11}, count.size}));
    const double titleWidth = count.minX() - 8 - 70;
    EXPECT_EQ(DupSimilarImagesListView::rectForTitleInRect(row), (Rect{{70, 35}, {titleWidth, 24}}));
    EXPECT_EQ(DupSimilarImagesListView::rectForSelectInfoInRect(row), (Rect{{70, 11}, {titleWidth, 24}}));

    const Rect narrow{{0, 0}, {200, 70}};
    // A count column at least 104 wide that ends at 192 would leave the title 88 - 8 - 70 = 10
    // units or less. The width stops shrinking at 32 instead, and the title then runs into the
    // right column.
    EXPECT_EQ(DupSimilarImagesListView::rectForTitleInRect(narrow).width(), 32);
    EXPECT_EQ(DupSimilarImagesListView::rectForSelectInfoInRect(narrow).width(), 32);
}

TEST_F(DupSimilarImagesListViewTest, SizesAsTheSizeTextOfTheProgram)
{
    // One byte short of a MiB: 1048575 / 1024 is 1023.999, which rounds to 1024.00. The unit is
    // thus chosen from the size before rounding, not from the rounded number.
    EXPECT_EQ(DupSimilarImagesListView::formatSize(1048575), QStringLiteral("1024.00KiB"));
}

struct HitCase {
    const char *name;
    Point point;
    // The index expected from indexAtPoint, or -1 where the point lies in no row. The type is
    // signed for that reason, unlike the row numbers the delegate receives.
    std::int64_t row;
};

class DupSimilarImagesListViewHits : public DupSimilarImagesListViewTest,
                                     public ::testing::WithParamInterface<HitCase> {};

// Three rows cover y 90 to 300; a click lands on the lower-left corner of
// its pixel.
TEST_P(DupSimilarImagesListViewHits, RowWhoseRectangleHoldsThePoint)
{
    load(3);
    EXPECT_EQ(list->indexAtPoint(GetParam().point), GetParam().row);
}

// The line y = 230 is both the bottom of row 0 and the top of row 1, and it counts for row 0; row
// 1 begins at 229. Across the row both edges are inside, so x = 400 still hits while 400.5 misses.
INSTANTIATE_TEST_SUITE_P(Points, DupSimilarImagesListViewHits,
                         ::testing::Values(HitCase{"TopPixelOfTheFirstRow", {10, 299}, 0},
                                           HitCase{"BottomLineOfTheFirstRow", {10, 230}, 0},
                                           HitCase{"TopPixelOfTheSecondRow", {10, 229}, 1},
                                           HitCase{"BottomLineOfTheLastRow", {10, 90}, 2},
                                           HitCase{"BackgroundBelowTheRows", {10, 89}, -1},
                                           HitCase{"RightEdgeCountsInside", {400, 250}, 0},
                                           HitCase{"PastTheRightEdge", {400.5, 250}, -1},
                                           HitCase{"LeftOfTheView", {-0.5, 250}, -1}),
                         [](const auto &instance) { return std::string(instance.param.name); });

// ------------------------------------------------------------ size and scroller

TEST_F(DupSimilarImagesListViewTest, FewRowsFillTheViewportWithoutAScroller)
{
    load(0);
    EXPECT_EQ(list->bounds(), (Rect{{0, 0}, {400, 300}}));
    // Three rows need only 210 units, but the list keeps the viewport's full 300, so that the
    // background below the rows belongs to it and can take clicks.
    load(3);
    EXPECT_EQ(list->bounds(), (Rect{{0, 0}, {400, 300}}));
    EXPECT_FALSE(list->needVScroll());
    EXPECT_FALSE(scrollerShown());
}

TEST_F(DupSimilarImagesListViewTest, ManyRowsShowTheirTopWithTheScrollerOnTheRight)
{
    load(10);
    EXPECT_EQ(list->bounds(), (Rect{{0, 0}, {400, 700}}));
    ASSERT_TRUE(scrollerShown());
    // The content is 10 * 70 = 700 high, so its top 300 units start at 400. A list left at 0 would
    // open on its last rows.
    EXPECT_EQ(list->visibleRect(), (Rect{{0, 400}, {400, 300}}));
    const DupScrollView *scroller = list->VScrollView();
    EXPECT_DOUBLE_EQ(scroller->position(), 400);
    EXPECT_DOUBLE_EQ(scroller->totalSize(), 700);
    EXPECT_DOUBLE_EQ(scroller->visibleSize(), 300);
    // The scroller's frame is in the list's own coordinates, so its y has to equal the lower edge
    // of the visible area for it to stay in sight.
    EXPECT_EQ(scroller->frame(), (Rect{{390, 400}, {10, 300}}));
}

TEST_F(DupSimilarImagesListViewTest, ReloadKeepsTheScrollPositionAndFitRemovesTheScroller)
{
    load(10);
    list->scrollPoint({0, 100});
    // What is kept is the distance from the bottom, not the rows in sight. The height grows from
    // 700 to 770, so the visible top goes from 300 to 370 units below the first row's top, one row
    // further down.
    load(11);
    EXPECT_DOUBLE_EQ(list->visibleRect().minY(), 100);
    EXPECT_DOUBLE_EQ(list->VScrollView()->position(), 100);
    EXPECT_EQ(list->VScrollView()->frame(), (Rect{{390, 100}, {10, 300}}));
    // Four rows take 280 units and fit into 300, so the scroller has to leave the list.
    load(4);
    EXPECT_FALSE(scrollerShown());
}

TEST_F(DupSimilarImagesListViewTest, RowsFollowTheViewportsWidth)
{
    load(3);
    // Qt holds back the resize event of a hidden widget until it is shown, so the viewport must be
    // on screen before it is resized for the list to follow.
    ts::showAndWait(viewport);
    viewport.resize(500, 300);
    EXPECT_EQ(list->frameOfItemAtIndex(0), (Rect{{0, 230}, {500, 70}}));
}

TEST_F(DupSimilarImagesListViewTest, WheelScrollsAndTheScrollerFollowsEvenWhenHidden)
{
    load(10);
    wheel(-100);
    EXPECT_DOUBLE_EQ(list->visibleRect().minY(), 300);
    EXPECT_DOUBLE_EQ(list->VScrollView()->position(), 300);
    EXPECT_EQ(list->VScrollView()->frame(), (Rect{{390, 300}, {10, 300}}));
    // Asks for 1300, far past the top; the limit is 700 - 300 = 400.
    wheel(1000);
    EXPECT_DOUBLE_EQ(list->visibleRect().minY(), 400);

    // With three rows there is nothing to scroll, so the wheel leaves the visible area at 0. The
    // scroller's position must agree although it is no longer in the list; a stale 400 would be
    // wrong when it comes back.
    load(3);
    wheel(-100);
    EXPECT_DOUBLE_EQ(list->visibleRect().minY(), 0);
    EXPECT_DOUBLE_EQ(list->VScrollView()->position(), 0);
    EXPECT_FALSE(scrollerShown());
}

TEST_F(DupSimilarImagesListViewTest, DraggingTheKnobScrollsTheRows)
{
    load(10);
    ts::showAndWait(viewport);
    DupScrollView *scroller = list->VScrollView();
    const Point grip = centreOf(scroller->rectForKnob());
    // 280 units of scroller for 700 of content: 28 units move 70.
    ts::drag(*scroller, grip, {grip.x, grip.y - 28});
    EXPECT_NEAR(list->visibleRect().minY(), 330, 1);
    // The drag moves the rows under the viewport, and the scroller lies among them. It has to be
    // moved along by the same amount, or it would slide out of sight during its own drag.
    EXPECT_DOUBLE_EQ(scroller->frame().minY(), list->visibleRect().minY());
}

// ------------------------------------------------------------ selection

struct SelectionCase {
    const char *name;
    IndexSet before;
    std::int64_t row; // -1: the background below the rows
    Qt::KeyboardModifiers modifiers;
    // An empty vector means that no call was made, whereas a vector holding one empty set means a
    // single call that clears the selection. The two look alike in the cases below, as {} and
    // {{}}.
    std::vector<IndexSet> sent;
};

class DupSimilarImagesListViewSelection : public DupSimilarImagesListViewTest,
                                          public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(DupSimilarImagesListViewSelection, ClickSendsTheNewSelectionOrNothing)
{
    const SelectionCase &c = GetParam();
    viewport.resize(400, 600); // eight rows over 40 units of background
    load(8);
    ts::showAndWait(viewport);
    // Set after the load and without another one, so the click can only give the right result if
    // the list asks the delegate for the current selection. Nothing is logged by this assignment.
    delegate.selection = c.before;
    const Point at = c.row < 0 ? Point{200, 20} : centreOf(list->frameOfItemAtIndex(std::uint64_t(c.row)));
    ts::click(*list, at, c.modifiers);
    EXPECT_EQ(delegate.selections, c.sent);
}

// A Shift range joins the clicked row to the last selected one: from {3, 6} a click on row 1 gives
// 1 to 6, not 1 to 3. With nothing selected there is no row to start from and the clicked row
// stands alone. Ctrl only adds, so a click on a selected row leaves it selected and sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Clicks, DupSimilarImagesListViewSelection,
    ::testing::Values(
        SelectionCase{"PlainClickSelectsTheRowAlone", {1, 3}, 2, {}, {{2}}},
        SelectionCase{"ClickOnASelectedRowSendsNothing", {2}, 2, {}, {}},
        SelectionCase{"CtrlClickOnASelectedRowSendsNothing", {1, 4}, 4, Qt::ControlModifier, {}},
        SelectionCase{"ShiftDownFromTheLast", {2}, 5, Qt::ShiftModifier, {{2, 3, 4, 5}}},
        SelectionCase{"ShiftUpToTheLast", {3, 6}, 1, Qt::ShiftModifier, {{1, 2, 3, 4, 5, 6}}},
        SelectionCase{"ShiftWithNothingSelected", {}, 3, Qt::ShiftModifier, {{3}}},
        SelectionCase{"CtrlAddsTheRow", {1}, 4, Qt::ControlModifier, {{1, 4}}},
        SelectionCase{"ShiftAndCtrlActAsShift", {2}, 5, Qt::ShiftModifier | Qt::ControlModifier, {{2, 3, 4, 5}}},
        SelectionCase{"BackgroundClears", {1}, -1, {}, {{}}}),
    [](const auto &instance) { return std::string(instance.param.name); });

struct ArrowCase {
    const char *name;
    Qt::Key key;
    IndexSet before;
    double scrolledTo; // the lower edge of the visible area
    std::vector<IndexSet> sent;
    // Compared with the visible area as well as with the scroller's position and frame, so a key
    // that scrolls the rows but forgets the scroller fails.
    double lowerEdgeAfter;
};

class DupSimilarImagesListViewArrows : public DupSimilarImagesListViewTest,
                                       public ::testing::WithParamInterface<ArrowCase> {};

// Ten rows make 700 units: the top rows show from 400 up. The newly selected
// row comes into sight, scrolled no further than needed, and the scroller
// follows.
TEST_P(DupSimilarImagesListViewArrows, MoveASingleSelectionIntoSight)
{
    const ArrowCase &c = GetParam();
    load(10);
    ts::showAndWait(viewport);
    // Chooses which rows are in sight before the key: 400 shows the top of the 700 units, 0 the
    // bottom. The selection set next is independent of it and may lie out of sight.
    list->scrollPoint({0, c.scrolledTo});
    delegate.selection = c.before;
    QTest::keyClick(list, c.key);
    EXPECT_EQ(delegate.selections, c.sent);
    EXPECT_DOUBLE_EQ(list->visibleRect().minY(), c.lowerEdgeAfter);
    EXPECT_DOUBLE_EQ(list->VScrollView()->position(), c.lowerEdgeAfter);
    EXPECT_DOUBLE_EQ(list->VScrollView()->frame().minY(), c.lowerEdgeAfter);
}

// Row i spans 700 - 70 * (i + 1) to 700 - 70 * i. Going down to row 5 shows its bottom, 280, at
// the lower edge. Going up to row 2 from the bottom puts its top, 560, at the upper edge, so the
// lower one is 560 - 300 = 260. At either end, a key that cannot move the selection sends nothing,
// and an arrow with nothing selected does the same, while Home still picks row 0.
INSTANTIATE_TEST_SUITE_P(Keys, DupSimilarImagesListViewArrows,
                         ::testing::Values(ArrowCase{"UpFromTheFirstOfSeveral", Qt::Key_Up, {2, 4}, 400, {{1}}, 400},
                                           ArrowCase{"DownFromTheLastOfSeveral", Qt::Key_Down, {2, 4}, 400, {{5}}, 280},
                                           ArrowCase{"DownOutOfSight", Qt::Key_Down, {5}, 400, {{6}}, 210},
                                           ArrowCase{"DownInSight", Qt::Key_Down, {1}, 400, {{2}}, 400},
                                           ArrowCase{"UpOutOfSight", Qt::Key_Up, {3}, 0, {{2}}, 260},
                                           ArrowCase{"UpAtTheFirstRow", Qt::Key_Up, {0}, 400, {}, 400},
                                           ArrowCase{"DownAtTheLastRow", Qt::Key_Down, {9}, 400, {}, 400},
                                           ArrowCase{"NothingSelected", Qt::Key_Down, {}, 400, {}, 400},
                                           // Home and End go to either end; a page is the
                                           // four rows the 300 units in sight hold.
                                           ArrowCase{"HomeToTheFirstRow", Qt::Key_Home, {5}, 0, {{0}}, 400},
                                           ArrowCase{"EndToTheLastRow", Qt::Key_End, {1}, 400, {{9}}, 0},
                                           ArrowCase{"PageDownByTheRowsInSight", Qt::Key_PageDown, {1}, 400, {{5}}, 280},
                                           ArrowCase{"PageUpStopsAtTheFirstRow", Qt::Key_PageUp, {2}, 400, {{0}}, 400},
                                           ArrowCase{"PageDownStopsAtTheLastRow", Qt::Key_PageDown, {8}, 400, {{9}}, 0},
                                           ArrowCase{"HomeWithNothingSelected", Qt::Key_Home, {}, 400, {{0}}, 400}),
                         [](const auto &instance) { return std::string(instance.param.name); });

// ------------------------------------------------------------ drawing

class DupSimilarImagesListViewDrawing : public DupSimilarImagesListViewTest {
protected:
    // The view as the viewport shows it.
    QImage shown() { return ts::render(viewport, Qt::black); }
    // The point is in the list's coordinates, the image in the viewport's. Going through mapTo
    // takes the scroll offset into account; without it a scrolled list would be read at the wrong
    // pixel.
    QColor pixelOf(const QImage &image, Point point) const
    {
        return image.pixelColor(list->mapTo(&viewport, ts::pixelAt(*list, point)));
    }

    ts::PictureRecords records;
};

TEST_F(DupSimilarImagesListViewDrawing, SelectedRowIsLightBlueAndRowsHaveGreyLeftAndBottomLines)
{
    delegate.group = ts::PictureRecords::groupOf(records.makeMany(2));
    delegate.selection = {1};
    load(3);
    const QImage image = shown();
    // Between the icon and the texts.
    const auto gap = [this](std::uint64_t row) { return Point{66, list->frameOfItemAtIndex(row).minY() + 35}; };
    EXPECT_EQ(pixelOf(image, gap(0)), QColor(Qt::white));
    const QColor selected = pixelOf(image, gap(1));
    // Half-strength blue over white leaves red and green at one half and blue at full. The
    // tolerance allows for rounding to 8 bits.
    EXPECT_NEAR(selected.redF(), 0.5, 0.01);
    EXPECT_NEAR(selected.greenF(), 0.5, 0.01);
    EXPECT_EQ(selected.blue(), 255);

    const QColor lightGrey(170, 170, 170);
    const Rect second = list->frameOfItemAtIndex(1);
    EXPECT_EQ(pixelOf(image, {200, second.minY()}), lightGrey);
    EXPECT_EQ(pixelOf(image, {0, second.minY() + 35}), lightGrey);
    // One unit above the bottom line the row has its own colour again, so the line is a single
    // unit thick.
    EXPECT_EQ(pixelOf(image, {200, second.minY() + 1}), selected);
    EXPECT_EQ(pixelOf(image, {200, 40}), QColor(85, 85, 85)) << "background below the rows";
}

TEST_F(DupSimilarImagesListViewDrawing, PaintAsksOnlyForTheRowsInSight)
{
    delegate.group = ts::PictureRecords::groupOf(records.makeMany(2));
    load(10000);
    shown();
    // The records also cover the load, so this shows that reloading asks for no group. Row 4 spans
    // 280 to 350 units from the top and is cut at 300, but still has to be painted.
    EXPECT_EQ(delegate.groupsAsked, rows(0, 4));
    EXPECT_EQ(delegate.selectionsAsked, 5);

    // Half of row 5000 at the top, down to part of row 5004.
    const double top = list->bounds().maxY() - 70 * 5000 - 35;
    // scrollPoint takes the lower edge, hence the viewport's height is subtracted. The visible
    // part then runs from 350035 to 350335 units below the top, and row 5004, from 350280 to
    // 350350, is the last to reach into it.
    list->scrollPoint({0, top - 300});
    // The record accumulates over paints, so the rows of the first one must go before the second
    // is checked.
    delegate.groupsAsked.clear();
    shown();
    EXPECT_EQ(delegate.groupsAsked, rows(5000, 5004));
}

TEST_F(DupSimilarImagesListViewDrawing, RowsAreTestedAgainstTheVisibleAreaNotTheAreaToRedraw)
{
    load(10);
    // The list is 700 units high but its visible area is still the top 300. Row 5 starts 350 units
    // down, so it is left out although the painted area includes it.
    ts::render(*list, Qt::black); // redraws the whole list
    // Row 5 is a candidate by its position but lies just out of sight.
    EXPECT_EQ(delegate.groupsAsked, rows(0, 4));
}

TEST_F(DupSimilarImagesListViewDrawing, EmptyListShowsItsTipInTheMiddleAndAClickClears)
{
    load(0);
    QImage expected(viewport.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor(85, 85, 85));
    QPainter painter(&expected);
    platform::Canvas canvas(painter, expected.height());
    // The box is 48 high and centred in the viewport: 126 + 48 + 126 = 300. Drawing the expected
    // text with the list's own attributes keeps the comparison free of the fonts installed.
    canvas.drawText(QStringLiteral("No Similar Image Found"), {{0, 126}, {400, 48}},
                    DupSimilarImagesListView::attributeForNoSimilarImagesTips());
    painter.end();
    EXPECT_EQ(shown(), expected);
    delegate.emptyText = QStringLiteral("No Group Matches");
    // No reload comes between the two renderings, so the words have to be asked for again when the
    // list paints.
    EXPECT_NE(shown(), expected) << "the delegate's words";

    ts::showAndWait(viewport);
    delegate.selection = {0};
    ts::click(*list, {200, 150});
    // One call with an empty set. The same click with a list of no calls would leave the old
    // selection {0} in the delegate.
    EXPECT_EQ(delegate.selections, std::vector<IndexSet>{{}});
}

// The count is drawn whole, for small and large groups, in the list's font
// whatever the desktop's font family: it matches the text drawn in a box
// wide enough for anything, right-aligned to the same edge.
TEST_F(DupSimilarImagesListViewDrawing, CountsAreNeverCut)
{
    const Rect row{{0, 0}, {400, 70}};
    const Rect box = DupSimilarImagesListView::rectForCountInRect(row).integral();
    const auto attributes = DupSimilarImagesListView::attributeForText_selected(false, false);
    for (const int count : {9, 360, 9999}) {
        const QString text = QStringLiteral("%1 similar images").arg(count);
        EXPECT_LE(attributes.widthOfText(text), box.width()) << count;
    }

    delegate.group = ts::PictureRecords::groupOf(records.makeMany(9));
    load(1);
    const QImage image = shown();
    QImage expected(viewport.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    platform::Canvas canvas(painter, expected.height());
    const Rect drawnRow = list->frameOfItemAtIndex(0);
    const Rect drawn = DupSimilarImagesListView::rectForCountInRect(drawnRow).integral();
    // The box starts at 0 instead of at the column's left edge, so the text has room to spare,
    // while its right edge stays where the list puts it.
    canvas.drawText(QStringLiteral("9 similar images"), {{0, drawn.minY()}, {drawn.maxX(), drawn.height()}}, attributes);
    painter.end();
    const QRect pixels = ts::pixelsOf(viewport, drawn);
    // Only the count's own rectangle is compared, since the rest of the row holds an icon and
    // other texts that the expected image lacks.
    EXPECT_EQ(image.copy(pixels), expected.copy(pixels));
}

TEST_F(DupSimilarImagesListViewDrawing, RowsShowTheirFirstPicture)
{
    const auto red = records.makePainted("red.png", 60, 40, ts::Format::Png, ts::solid({255, 0, 0}));
    ASSERT_NE(red, nullptr);
    // The red picture comes first in a group of two, so red at the icon's centre tells that the
    // first member was chosen.
    delegate.group = ts::PictureRecords::groupOf({red, records.make("other.png")});
    load(1);
    const QImage image = shown();
    const Rect icon = DupSimilarImagesListView::rectForIconInRect(list->frameOfItemAtIndex(0));
    // The thumbnail is stored compressed: red within a shade.
    const QColor centre = pixelOf(image, {icon.minX() + icon.width() / 2, icon.minY() + icon.height() / 2});
    EXPECT_GE(centre.red(), 245);
    EXPECT_LE(centre.green(), 10);
    EXPECT_LE(centre.blue(), 10);
}

// A first picture whose thumbnail the store no longer has: painting decodes
// nothing, the row shows the file's icon, then the picture once it is read
// in the background.
TEST_F(DupSimilarImagesListViewDrawing, RowWhoseThumbnailIsGoneShowsThePictureReadInTheBackground)
{
    const auto red = records.makePainted("red.png", 60, 40, ts::Format::Png, ts::solid({255, 0, 0}));
    ASSERT_NE(red, nullptr);
    EngSimilarContext context;
    context.setContextOptions();
    // The record keeps the red picture's stored data and its file, but looks for its thumbnail in
    // a store that does not hold it. The file itself is still there to be read.
    const auto gone = std::make_shared<EngStoredPictures>(QString::fromStdString(records.folder() + "/none.sqlite"));
    const auto stored = EngImageSignature::initWithPictureFile_storedPicture(
        EngPictureFile{red->pathfile(), {}, std::nullopt}, context.context(), red->storedPicture(),
        EngImageSignature::StoredRow{gone, {}});
    ASSERT_NE(stored, nullptr);
    delegate.group = ts::PictureRecords::groupOf({stored, records.make("other.png")});
    load(1);
    const Rect icon = DupSimilarImagesListView::rectForIconInRect(list->frameOfItemAtIndex(0));
    const Point centre{icon.minX() + icon.width() / 2, icon.minY() + icon.height() / 2};
    // Paints the viewport anew at each call, so polling it sees the change as soon as the list can
    // draw the picture.
    const auto redAtCentre = [&] {
        const QColor shade = pixelOf(shown(), centre);
        return shade.red() >= 245 && shade.green() <= 10 && shade.blue() <= 10;
    };
    EXPECT_FALSE(redAtCentre());
    constexpr int kReadingTimeoutMs = 10000;
    // qWaitFor handles events between its calls, which lets the result of the background reading
    // arrive. It returns once red appears, so the timeout is spent in full only on failure.
    EXPECT_TRUE(QTest::qWaitFor(redAtCentre, kReadingTimeoutMs));
}

TEST_F(DupSimilarImagesListViewTest, RightClickSelectsTheRowAndShowsTheDelegatesCommands)
{
    load(3);
    QAction uncheck(QStringLiteral("Uncheck All"));
    delegate.actions = {&uncheck};
    ts::showAndWait(viewport);
    ts::rightClick(*list, centreOf(list->frameOfItemAtIndex(1)));
    // The delegate is asked for the commands of the clicked row, and the row is selected by the
    // same click, so the commands and the highlighted row agree.
    EXPECT_EQ(delegate.menuItems, std::vector<std::uint64_t>{1});
    EXPECT_EQ(delegate.selections, std::vector<IndexSet>{{1}});
    QMenu *menu = ts::popUpMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions(), QList<QAction *>{&uncheck});
    // The first menu has to be gone before the next click, or the check for no menu would find
    // this one.
    ts::closePopUp();

    delegate.actions.clear();
    ts::rightClick(*list, centreOf(list->frameOfItemAtIndex(2)));
    EXPECT_EQ(ts::popUpMenu(), nullptr) << "no commands, no menu";
    ts::rightClick(*list, {200, 20}); // below the rows
    // Row 2 was asked about even though its answer was empty, while the click on the background
    // asked nothing: there is no row to name.
    EXPECT_EQ(delegate.menuItems, (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(DupSimilarImagesListViewDrawing, DelegateThatAnswersNothingGivesAnEmptyList)
{
    // The delegate's base class can be used as it is, so its own answers apply: no rows, and the
    // list takes the viewport's size as it does after load(0).
    DupSimilarImagesListViewDelegate silent;
    list->setDelegate(&silent);
    list->reloadData();
    EXPECT_EQ(list->numberOfItems(), 0u);
    EXPECT_EQ(list->bounds(), (Rect{{0, 0}, {400, 300}}));
    ts::showAndWait(viewport);
    ts::click(*list, {200, 150}); // goes nowhere, harmlessly
}

} // namespace
