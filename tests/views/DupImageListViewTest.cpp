/*
 * Drives an image list view inside a clipping viewport and checks its layout, scrolling, mouse and
 * key handling, menu, tool tips and drawing, in rows and in tiles. The view takes its pictures,
 * selection, sort order and texts from a recording delegate, and reports selections, sort requests
 * and check changes back to it. A test usually loads pictures, shows the view in a mode, sets the
 * delegate's selection, sends input and then reads the recordings. Coordinates have y growing
 * upward, so the first row has the highest y and a list scrolled to its top has the largest
 * offset.
 */
#include "views/DupImageListView.h"
#include "views/DupImageListViewDelegate.h"
#include "views/DupScrollView.h"

#include "platform/ClippingViewport.h"

#include "tests/support/RecordingDesktop.h"
#include "tests/support/ViewInput.h"
#include "tests/support/PictureRecords.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace ts = testsupport;
using platform::IndexSet;
using platform::Point;
using platform::Rect;

namespace {

// Stands in for the view's owner and keeps two kinds of state: the answers the view will get,
// which tests set directly, and a log of what the view sent. Assigning an answer such as selection
// leaves the log untouched, so a log holds only calls made by the view.
class RecordingImageListDelegate : public DupImageListViewDelegate {
public:
    std::vector<std::shared_ptr<EngImageSignature>> pictures;
    IndexSet selection;
    std::int32_t sortType = DupImageListView::SortNone;
    bool ascending = false;

    // One entry per call: an empty vector means that the view sent nothing, while a vector with
    // one empty set means that it cleared the selection.
    std::vector<IndexSet> selections;
    std::vector<std::int32_t> sortTypes;
    int checkedChanges = 0;

    std::uint64_t numberOfImages(const DupImageListView *) override { return pictures.size(); }
    std::shared_ptr<EngImageSignature> imageListView_signatureAtIndex(const DupImageListView *,
                                                                     std::uint64_t index) override
    {
        // An index past the end gives null, so the view can ask beyond the loaded pictures without
        // reading outside the vector.
        return index < pictures.size() ? pictures[index] : nullptr;
    }
    IndexSet imageListViewSelection(const DupImageListView *) override { return selection; }
    void imageListView_setSelection(DupImageListView *, const IndexSet &indexes) override
    {
        // Stored as the new answer too, so a second input in the same test starts from the
        // selection that the first one produced.
        selection = indexes;
        selections.push_back(indexes);
    }
    std::int32_t imageListViewSortType_ascending(const DupImageListView *, bool *direction) override
    {
        *direction = ascending;
        return sortType;
    }
    // The request is only logged. sortType keeps its value, so several header clicks in a row all
    // meet the same sort order.
    void imageListView_setSortType(DupImageListView *, std::int32_t type) override { sortTypes.push_back(type); }
    void imageListViewCheckedStateChanged(DupImageListView *) override { ++checkedChanges; }

    std::vector<QString> reasons;
    QString imageListView_keepReasonAtIndex(const DupImageListView *, std::uint64_t index) override
    {
        // The list may be shorter than pictures; the rows beyond it have no reason. The dates and
        // formats below follow the same rule.
        return index < reasons.size() ? reasons[index] : QString();
    }

    // The rows whose column texts were asked for: only a row being drawn asks.
    std::set<std::uint64_t> rowsAskedForTexts;
    std::vector<QString> dates;
    std::vector<QString> formats;
    QString imageListView_dateTakenAtIndex(const DupImageListView *, std::uint64_t index) override
    {
        rowsAskedForTexts.insert(index);
        return index < dates.size() ? dates[index] : QString();
    }
    QString imageListView_formatAtIndex(const DupImageListView *, std::uint64_t index) override
    {
        rowsAskedForTexts.insert(index);
        return index < formats.size() ? formats[index] : QString();
    }

    QList<QAction *> actions;
    std::vector<std::uint64_t> menuItems;
    QList<QAction *> imageListView_actionsForItemAtIndex(DupImageListView *, std::uint64_t index) override
    {
        // Logged before the answer is given, so a test can tell "asked, but no commands" from "not
        // asked".
        menuItems.push_back(index);
        return actions;
    }
};

Point centreOf(const Rect &r)
{
    return {r.minX() + r.width() / 2, r.minY() + r.height() / 2};
}

enum class Mode { Detail, Icon };

// Puts a new view in a 600 by 300 viewport and connects it to the delegate. Members are destroyed
// in reverse order, so the viewport goes before the delegate, the picture records and the
// recording desktop.
class DupImageListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewport.resize(600, 300);
        view = new DupImageListView;
        view->setDelegate(&delegate);
        viewport.setDocumentView(view);
    }

    // Replaces the pictures and makes the view lay itself out again. The delegate's selection and
    // logs are left alone, and a second call in the same test acts as a reload with a different
    // count.
    void load(int count)
    {
        delegate.pictures = records.makeMany(count);
        view->reloadData();
    }

    // The view starts in rows, so Mode::Detail only shows it; it does not switch back from tiles.
    // Tiles are reached by a real click on the mode button. The ASSERT ends this helper alone, not
    // the test that called it.
    void showIn(Mode mode)
    {
        ts::showAndWait(viewport);
        if (mode == Mode::Icon) {
            ts::click(*view, centreOf(view->rectForIconListMode()));
            ASSERT_EQ(view->listMode(), DupImageListView::IconListMode);
        }
    }

    // A scroller that is not needed is taken out of the view, but the view still hands out its
    // pointer, so visibility is read from the superview.
    bool shown(DupScrollView *scroller) const { return scroller->superview() == view; }

    // A point of the item away from its check box and reveal button.
    Point plainSpotOf(std::uint64_t item) const
    {
        // In a row, the centre of the resolution column serves, since the check box and the reveal
        // button lie in or before the caption. In a tile both sit near the top edge, well away
        // from the centre.
        return centreOf(view->listMode() == DupImageListView::DetailListMode ? view->rectForItemResolutionAtIndex(item)
                                                                             : view->rectForItemAtIndex(item));
    }

    std::vector<bool> checkMarks() const
    {
        std::vector<bool> marks;
        for (const auto &picture : delegate.pictures)
            marks.push_back(picture->flagSelected());
        return marks;
    }

    ts::RecordingDesktop desktop;
    ts::PictureRecords records;
    RecordingImageListDelegate delegate;
    platform::ClippingViewport viewport;
    DupImageListView *view = nullptr;
};

// ------------------------------------------------------------ geometry

TEST_F(DupImageListViewTest, RowsAndHeaderShareTheirColumns)
{
    load(5);
    EXPECT_EQ(view->listMode(), DupImageListView::DetailListMode);
    EXPECT_EQ(view->bounds(), (Rect{{0, 0}, {600, 300}}));

    // The header takes the top 20 units, so row i starts at 300 - 20 - 20 * (i + 1): 260 for row 0
    // and 220 for row 2. The columns join without gaps: 32 + 136 = 168, then 318, 402 and 522, and
    // the last one ends at 592.
    EXPECT_EQ(view->rectForDetailItemAtIndex(0), (Rect{{0, 260}, {600, 20}}));
    EXPECT_EQ(view->rectForItemAtIndex(2), (Rect{{0, 220}, {600, 20}}));
    EXPECT_EQ(view->rectForItemCheckAtIndex(2), (Rect{{10, 222}, {16, 16}}));
    EXPECT_EQ(view->rectForItemCaptionAtIndex(2), (Rect{{32, 220}, {136, 20}}));
    EXPECT_EQ(view->rectForItemDateTakenAtIndex(2), (Rect{{168, 220}, {150, 20}}));
    EXPECT_EQ(view->rectForItemFormatAtIndex(2), (Rect{{318, 220}, {84, 20}}));
    EXPECT_EQ(view->rectForItemResolutionAtIndex(2), (Rect{{402, 220}, {120, 20}}));
    EXPECT_EQ(view->rectForItemSizeAtIndex(2), (Rect{{522, 220}, {70, 20}}));
    EXPECT_EQ(view->rectForItemIconAtIndex(2), Rect{});

    EXPECT_EQ(view->rectForHeadList(), (Rect{{0, 280}, {600, 20}}));
    EXPECT_EQ(view->rectForHeadCheck(), (Rect{{10, 282}, {16, 16}}));
    EXPECT_EQ(view->rectForHeadCaption(), (Rect{{32, 280}, {136, 20}}));
    EXPECT_EQ(view->rectForHeadDateTaken(), (Rect{{168, 280}, {150, 20}}));
    EXPECT_EQ(view->rectForHeadFormat(), (Rect{{318, 280}, {84, 20}}));
    EXPECT_EQ(view->rectForHeadResolution(), (Rect{{402, 280}, {120, 20}}));
    EXPECT_EQ(view->rectForHeadSize(), (Rect{{522, 280}, {70, 20}}));

    // In a band along the bottom, above where the scroller of the tiles goes.
    EXPECT_EQ(view->rectForIconListMode(), (Rect{{538, 12}, {23, 23}}));
    EXPECT_EQ(view->rectForDetailListMode(), (Rect{{561, 12}, {23, 23}}));
}

TEST_F(DupImageListViewTest, HeaderAndModeButtonsFloatWithTheVisibleArea)
{
    load(30); // 620 units of rows and header, and the 37-unit band of the mode buttons
    view->scrollPoint({0, 100});
    // The visible area now spans 100 to 400, so the header sits at 400 - 20 = 380 and the buttons
    // at 100 + 12 = 112. Rows belong to the content and stay put: the height is 620 + 37 = 657,
    // and row 0 starts at 657 - 40 = 617.
    EXPECT_EQ(view->rectForHeadList(), (Rect{{0, 380}, {600, 20}}));
    EXPECT_EQ(view->rectForDetailListMode(), (Rect{{561, 112}, {23, 23}}));
    EXPECT_EQ(view->rectForDetailItemAtIndex(0), (Rect{{0, 617}, {600, 20}}));
    // Scrolled to the end, the last row clears the mode buttons.
    view->scrollPoint({0, 0});
    // Row 29 starts at 617 - 29 * 20 = 37, and the buttons end at 12 + 23 = 35.
    EXPECT_GE(view->rectForDetailItemAtIndex(29).minY(), view->rectForDetailListMode().maxY());
}

TEST_F(DupImageListViewTest, TilesAreSquaresOverTheModeButtonsBandInsetByEight)
{
    viewport.resize(600, 200);
    load(5);
    showIn(Mode::Icon);
    // Squares of 200 - 37 = 163 units standing on the band.
    EXPECT_EQ(view->bounds(), (Rect{{0, 0}, {815, 200}}));
    // Tile 1 begins at 163 + 8 = 171 and 37 + 8 = 45, and 163 - 2 * 8 leaves 147 units. The check
    // box and caption line the lower edge 2 units further in, the picture fills the space above
    // them from 68 to 190, and the eye sits in the picture's upper left corner, where the path has
    // no influence on it.
    EXPECT_EQ(view->rectForItemAtIndex(1), (Rect{{171, 45}, {147, 147}}));
    EXPECT_EQ(view->rectForItemCheckAtIndex(1), (Rect{{173, 47}, {17, 17}}));
    EXPECT_EQ(view->rectForItemCaptionAtIndex(1), (Rect{{194, 47}, {122, 17}}));
    EXPECT_EQ(view->rectForItemIconAtIndex(1), (Rect{{173, 68}, {143, 122}}));
    EXPECT_EQ(view->rectForItemCaption_finderAtIndex(QString(), 1), (Rect{{175, 172}, {16, 16}}));
    EXPECT_GE(view->rectForItemCaptionAtIndex(3).minY(), view->rectForIconListMode().maxY());
    EXPECT_EQ(view->rectForItemDateTakenAtIndex(1), Rect{});
    EXPECT_EQ(view->rectForItemFormatAtIndex(1), Rect{});
    EXPECT_EQ(view->rectForItemResolutionAtIndex(1), Rect{});
    EXPECT_EQ(view->rectForItemSizeAtIndex(1), Rect{});
}

TEST_F(DupImageListViewTest, EyeFollowsAShortPathAndEndsTheCaptionOfALongOne)
{
    viewport.resize(900, 300); // a caption of 436 units, wider than the short path
    delegate.pictures = {records.make("short.png"), records.make(std::string(80, 'x') + "/long.png")};
    view->reloadData();
    const Rect caption = view->rectForItemCaptionAtIndex(0);

    const QString shortPath = delegate.pictures[0]->pathfile();
    const double width = DupImageListView::attributeForText_highlight(Qt::AlignLeft, true).widthOfText(shortPath);
    // Makes sure that the short path really leaves room for the eye. The limit is 436 - 20 = 416
    // units, as the eye takes a square of the row's height.
    ASSERT_LT(width, caption.width() - caption.height());
    EXPECT_EQ(view->rectForItemCaption_finderAtIndex(shortPath, 0), (Rect{{32 + width + 2, 262}, {16, 16}}));

    const QString longPath = delegate.pictures[1]->pathfile();
    // The long path is cut, so the eye's 20-unit square closes the caption: it starts at 32 + 436
    // - 20 = 448, and the eye lies 2 units inside it at 450.
    EXPECT_EQ(view->rectForItemCaption_finderAtIndex(longPath, 1), (Rect{{32 + 436 - 20 + 2, 242}, {16, 16}}));
}

// A long reason takes its share of the caption and no more; the path, and the
// eye after it, keep what is left; a row without one keeps all of it.
TEST_F(DupImageListViewTest, AKeepReasonEndsTheCaptionAndThePathKeepsTheRest)
{
    delegate.pictures = {records.make(std::string(80, 'x') + "/long.png"), records.make("short.png"),
                         records.make("none.png")};
    // Three lengths for three rows: one far over its share, one that fits and one that is missing.
    delegate.reasons = {QString(60, QLatin1Char('r')), QStringLiteral("kept"), QString()};
    view->reloadData();
    const Rect caption = view->rectForItemCaptionAtIndex(0);
    const Rect longReason = view->rectForItemReasonAtIndex(0);
    EXPECT_EQ(longReason.maxX(), caption.maxX());
    // The caption is 136 units wide here, so the reason is capped at 54.4 units and starts at 168
    // - 54.4 = 113.6.
    EXPECT_DOUBLE_EQ(longReason.width(), 0.4 * caption.width());
    const Rect path = view->rectForItemPathAtIndex(0);
    EXPECT_EQ(path.minX(), caption.minX());
    EXPECT_LT(path.maxX(), longReason.minX());
    const Rect eye = view->rectForItemCaption_finderAtIndex(delegate.pictures[0]->pathfile(), 0);
    // The path is cut as well, so the eye closes the path's area with its usual 2-unit margin
    // instead of closing the whole caption.
    EXPECT_EQ(eye.maxX(), path.maxX() - 2);

    const Rect shortReason = view->rectForItemReasonAtIndex(1);
    EXPECT_EQ(shortReason.maxX(), view->rectForItemCaptionAtIndex(1).maxX());
    // Below the cap of 54.4, which shows that a short reason takes its own width and not a fixed
    // share.
    EXPECT_LT(shortReason.width(), 40);
    EXPECT_TRUE(view->rectForItemReasonAtIndex(2).isEmpty());
    EXPECT_EQ(view->rectForItemPathAtIndex(2), view->rectForItemCaptionAtIndex(2));
}

// Grey on the dark grey row, never the white of the path.
TEST_F(DupImageListViewTest, TheReasonIsDrawnInGreyInItsRow)
{
    viewport.resize(900, 300); // the path leaves the caption's end free
    load(2);
    // Set after the load without a reload: the view asks for the reasons again when it draws. One
    // entry for two rows leaves row 1 without a reason.
    delegate.reasons = {QStringLiteral("similar to the kept copy")};
    const QImage image = ts::render(*view, Qt::black);
    const QRect reason = ts::pixelsOf(*view, view->rectForItemReasonAtIndex(0));
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_GT(ts::pixelsDifferingFrom(image, reason, QColor(85, 85, 85)), 20);
    // Smoothed letter edges blend between the row's grey of 85 and the text colour, so the
    // brightest pixel bounds the text colour. White text would come close to 255.
    int brightest = 0;
    for (int y = reason.top(); y <= reason.bottom(); ++y)
        for (int x = reason.left(); x <= reason.right(); ++x)
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
    EXPECT_LE(brightest, 171);
    // The row without a reason draws nothing there.
    const Rect caption = view->rectForItemCaptionAtIndex(1);
    // The last 100 units of the caption, where a reason would end if row 1 had one.
    const QRect end = ts::pixelsOf(*view, Rect{{caption.maxX() - 100, caption.minY()}, {100, caption.height()}});
    EXPECT_EQ(ts::pixelsDifferingFrom(image, end, QColor(85, 85, 85)), 0);
}

// ------------------------------------------------------------ size and scrollers

TEST_F(DupImageListViewTest, NoPicturesFillTheViewportWithAnUncheckedHeader)
{
    load(0);
    EXPECT_EQ(view->bounds(), (Rect{{0, 0}, {600, 300}}));
    EXPECT_FALSE(view->needVScroll());
    // With no pictures it is also true that none is unchecked, so this settles that an empty list
    // counts as unchecked and not as all checked.
    EXPECT_EQ(view->stateForHeadCheck(), DupImageListView::NoneChecked);

    const QImage image = ts::render(*view, Qt::black);
    EXPECT_EQ(image.pixelColor(ts::pixelAt(*view, {300, 285})), QColor(Qt::white)) << "the header band";
    EXPECT_EQ(image.pixelColor(ts::pixelAt(*view, {300, 150})), QColor(85, 85, 85)) << "dark grey below";
}

TEST_F(DupImageListViewTest, LongListShowsItsTopWithTheScrollerUnderTheHeader)
{
    load(20); // 420 units and the 37-unit band in a 300-unit viewport
    EXPECT_EQ(view->bounds(), (Rect{{0, 0}, {600, 457}}));
    DupScrollView *scroller = view->VScrollView();
    ASSERT_TRUE(shown(scroller));
    // The top of the list means the largest offset: 457 - 300 = 157.
    EXPECT_EQ(view->visibleRect(), (Rect{{0, 157}, {600, 300}}));
    EXPECT_DOUBLE_EQ(scroller->position(), 157);
    EXPECT_DOUBLE_EQ(scroller->totalSize(), 457);
    EXPECT_DOUBLE_EQ(scroller->visibleSize(), 300);
    // The scroller is 10 units wide at the right edge, 600 - 10 = 590, and 280 high because it
    // stops below the 20-unit header. Its frame is in content coordinates, so its origin follows
    // the visible area.
    EXPECT_EQ(scroller->frame(), (Rect{{590, 157}, {10, 280}}));
}

TEST_F(DupImageListViewTest, ReloadKeepsTheScrollPositionAndShortListRemovesTheScroller)
{
    load(20);
    view->scrollPoint({0, 50});
    // One more row makes the content 477 units high. The offset from the bottom stays at 50,
    // although the rows above have moved up by 20.
    load(21);
    EXPECT_DOUBLE_EQ(view->visibleRect().minY(), 50);
    EXPECT_DOUBLE_EQ(view->VScrollView()->position(), 50);
    // 20 + 12 * 20 + 37 = 297, just under the 300 units of the viewport, so the bounds fall back
    // to the viewport's size.
    load(12); // 297 units with the band: fits
    EXPECT_FALSE(shown(view->VScrollView()));
    EXPECT_EQ(view->bounds(), (Rect{{0, 0}, {600, 300}}));
}

TEST_F(DupImageListViewTest, IconModeScrollsAlongTheBottomAndDropsTheVerticalScroller)
{
    load(20);
    showIn(Mode::Icon);
    EXPECT_FALSE(shown(view->VScrollView()));
    ASSERT_TRUE(shown(view->HScrollView()));
    EXPECT_EQ(view->bounds().height(), 300);
    // Tiles start from the first one at the left, so offset 0 is the beginning here, unlike in
    // rows.
    EXPECT_DOUBLE_EQ(view->HScrollView()->position(), 0);
    EXPECT_EQ(view->HScrollView()->frame(), (Rect{{0, 0}, {600, 10}}));

    ts::click(*view, centreOf(view->rectForDetailListMode()));
    EXPECT_EQ(view->listMode(), DupImageListView::DetailListMode);
    EXPECT_FALSE(shown(view->HScrollView()));
    EXPECT_TRUE(shown(view->VScrollView()));
}

TEST_F(DupImageListViewTest, IconTilesFollowATallerViewportToTheLastOne)
{
    load(5);
    showIn(Mode::Icon);
    EXPECT_EQ(view->bounds().size.width, 5 * 263);
    viewport.resize(600, 400);
    // Lets the events caused by the resize reach the view before its new layout is read.
    QApplication::processEvents();
    // A tile's side follows the viewport's height: 300 - 37 = 263 before and 400 - 37 = 363 now.
    // The last tile ends 8 units inside the new width of 1815.
    EXPECT_EQ(view->bounds().size.width, 5 * 363);
    EXPECT_EQ(view->rectForIconItemAtIndex(4).maxX(), 5 * 363 - 8);
    EXPECT_DOUBLE_EQ(view->HScrollView()->totalSize(), 5 * 363);
}

TEST_F(DupImageListViewTest, WheelScrollsTheRowsAndTheScrollerFollows)
{
    load(20);
    showIn(Mode::Detail);
    // The angle is three times the pixel distance, so the result tells which of the two the view
    // uses: 40 pixels must move the rows by 40, not by 120.
    const auto wheel = [this](int pixels) {
        const QPointF at(300, 150);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(0, pixels), QPoint(0, pixels * 3), Qt::NoButton,
                          Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(view, &event);
    };
    wheel(-40); // towards the later rows
    EXPECT_DOUBLE_EQ(view->visibleRect().minY(), 117);
    EXPECT_DOUBLE_EQ(view->VScrollView()->position(), 117);
    EXPECT_EQ(view->VScrollView()->frame(), (Rect{{590, 117}, {10, 280}}));
    // 117 + 500 lies past the end, so the offset stops at its largest value, 157.
    wheel(500); // past the top
    EXPECT_DOUBLE_EQ(view->visibleRect().minY(), 157);
}

TEST_F(DupImageListViewTest, WheelScrollsTheTilesAlongTheRowAndTheScrollerFollows)
{
    load(20); // tiles 263 wide: 5260 units
    showIn(Mode::Icon);
    // The tiles have nothing to scroll vertically, so a vertical turn moves them sideways. The
    // horizontal turn below adds to it: 40 + 30 = 70.
    ts::wheel(*view, {0, -40}); // turned down: towards the later tiles
    EXPECT_DOUBLE_EQ(view->visibleRect().minX(), 40);
    EXPECT_DOUBLE_EQ(view->HScrollView()->position(), 40);
    EXPECT_EQ(view->HScrollView()->frame(), (Rect{{40, 0}, {600, 10}}));
    ts::wheel(*view, {-30, 0}); // sideways, as the desktop reports it
    EXPECT_DOUBLE_EQ(view->visibleRect().minX(), 70);
    ts::wheel(*view, {0, 500}); // past the first tile
    EXPECT_DOUBLE_EQ(view->visibleRect().minX(), 0);
    EXPECT_DOUBLE_EQ(view->visibleRect().minY(), 0);
}

TEST_F(DupImageListViewTest, DraggingTheKnobScrollsTheRows)
{
    load(20);
    showIn(Mode::Detail);
    DupScrollView *scroller = view->VScrollView();
    const Point grip = centreOf(scroller->rectForKnob());
    // 260 units of scroller for 457 of content: 26 units move 45.7.
    ts::drag(*scroller, grip, {grip.x, grip.y - 26});
    // Dragging down lowers the offset to about 111.3. The tolerance of one unit leaves room for
    // rounding to whole pixels.
    EXPECT_NEAR(view->visibleRect().minY(), 157 - 45.7, 1);
    EXPECT_DOUBLE_EQ(scroller->frame().minY(), view->visibleRect().minY());
}

// ------------------------------------------------------------ clicks

enum class Spot { Row, BelowTheRows, Tile, GapAfterTile };

// One click and the selections that it should send. An empty list for sent means no call at all,
// and a single empty set means that the selection is cleared. The item is ignored for a click
// below the rows.
struct SelectionCase {
    const char *name;
    Mode mode;
    IndexSet before;
    Spot spot;
    std::uint64_t item;
    Qt::KeyboardModifiers modifiers;
    std::vector<IndexSet> sent;
};

class DupImageListViewSelection : public DupImageListViewTest,
                                  public ::testing::WithParamInterface<SelectionCase> {
protected:
    // Turns a spot into a point of the view. With six rows the lowest one starts at 160, so (300,
    // 30) hits no row, and it lies left of the mode buttons at 538. The gap point is 4 units past
    // the tile, inside its 8-unit margin.
    Point pointAt(Spot spot, std::uint64_t item) const
    {
        const Rect r = view->rectForItemAtIndex(item);
        switch (spot) {
        case Spot::Row:
        case Spot::Tile: return plainSpotOf(item);
        case Spot::BelowTheRows: return {300, 30};
        case Spot::GapAfterTile: break;
        }
        return {r.maxX() + 4, r.minY() + r.height() / 2};
    }
};

TEST_P(DupImageListViewSelection, ClickSendsTheNewSelectionOrNothing)
{
    const SelectionCase &c = GetParam();
    load(6);
    showIn(c.mode);
    // Set after the view is shown, so the click that may switch the mode does not work on it. The
    // log is not cleared in between, so the comparison also demands that the switch itself sent no
    // selection.
    delegate.selection = c.before;
    ts::click(*view, pointAt(c.spot, c.item), c.modifiers);
    EXPECT_EQ(delegate.selections, c.sent);
    EXPECT_TRUE(desktop.opened.empty() && desktop.revealed.empty());
}

// Ctrl on a selected row does not remove it. Shift fills the range between the click and the
// existing selection: with {1}, a click on 4 gives 1 to 4, and with {2, 5}, a click on 0 reaches
// up to the last selected row, giving 0 to 5.
INSTANTIATE_TEST_SUITE_P(
    Clicks, DupImageListViewSelection,
    ::testing::Values(
        SelectionCase{"PlainClickSelectsTheRowAlone", Mode::Detail, {1, 3}, Spot::Row, 2, {}, {{2}}},
        SelectionCase{"PlainClickOnASelectedRowChangesNothing", Mode::Detail, {1, 2, 3}, Spot::Row, 2, {}, {}},
        SelectionCase{"CtrlOnASelectedRowKeepsIt", Mode::Detail, {0, 3}, Spot::Row, 3, Qt::ControlModifier, {}},
        SelectionCase{"ShiftOnASelectedRowKeepsAll", Mode::Detail, {0, 3}, Spot::Row, 0, Qt::ShiftModifier, {}},
        SelectionCase{"ShiftExtendsDownToTheClick", Mode::Detail, {1}, Spot::Row, 4, Qt::ShiftModifier,
                      {{1, 2, 3, 4}}},
        SelectionCase{"ShiftExtendsUpToTheLast", Mode::Detail, {2, 5}, Spot::Row, 0, Qt::ShiftModifier,
                      {{0, 1, 2, 3, 4, 5}}},
        SelectionCase{"ShiftWithNothingSelected", Mode::Detail, {}, Spot::Row, 3, Qt::ShiftModifier, {{3}}},
        SelectionCase{"CtrlAddsTheRow", Mode::Detail, {0}, Spot::Row, 3, Qt::ControlModifier, {{0, 3}}},
        SelectionCase{"ShiftWinsOverCtrl", Mode::Detail, {1}, Spot::Row, 3, Qt::ShiftModifier | Qt::ControlModifier,
                      {{1, 2, 3}}},
        SelectionCase{"BelowTheLastRowClears", Mode::Detail, {1}, Spot::BelowTheRows, 0, Qt::ControlModifier, {{}}},
        SelectionCase{"TileClickSelectsTheTile", Mode::Icon, {0}, Spot::Tile, 1, {}, {{1}}},
        SelectionCase{"GapBetweenTilesClears", Mode::Icon, {0}, Spot::GapAfterTile, 0, {}, {{}}}),
    [](const auto &instance) { return std::string(instance.param.name); });

// Runs the same checks on rows and on tiles, whose check boxes and eyes lie in different places.
class DupImageListViewItemButtons : public DupImageListViewTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(DupImageListViewItemButtons, CheckBoxTogglesTheMarkWithoutSelecting)
{
    load(3);
    showIn(GetParam());
    ts::click(*view, centreOf(view->rectForItemCheckAtIndex(1)));
    EXPECT_EQ(checkMarks(), (std::vector<bool>{false, true, false}));
    ts::click(*view, centreOf(view->rectForItemCheckAtIndex(1)));
    EXPECT_EQ(checkMarks(), (std::vector<bool>{false, false, false}));
    // One notice per click, for checking as well as for unchecking.
    EXPECT_EQ(delegate.checkedChanges, 2);
    EXPECT_TRUE(delegate.selections.empty());
}

TEST_P(DupImageListViewItemButtons, EyeRevealsTheFileWithoutSelecting)
{
    load(3);
    showIn(GetParam());
    // The path is needed to find the eye in a row, where it follows the end of the text.
    const QString path = delegate.pictures[1]->pathfile();
    ts::click(*view, centreOf(view->rectForItemCaption_finderAtIndex(path, 1)));
    EXPECT_EQ(desktop.revealed, QStringList{path});
    EXPECT_TRUE(delegate.selections.empty());
    EXPECT_TRUE(desktop.opened.empty());
}

TEST_P(DupImageListViewItemButtons, DoubleClickOpensTheFileAlsoWhenSelectedAlready)
{
    load(3);
    showIn(GetParam());
    // With the item selected beforehand, the clicks that make up the double click have no
    // selection to send, and the file must open all the same.
    delegate.selection = {1};
    ts::doubleClick(*view, plainSpotOf(1));
    EXPECT_EQ(desktop.opened, QStringList{delegate.pictures[1]->pathfile()});
    EXPECT_TRUE(delegate.selections.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, DupImageListViewItemButtons, ::testing::Values(Mode::Detail, Mode::Icon),
                         [](const auto &instance) { return instance.param == Mode::Detail ? "Detail" : "Icon"; });

// The marks before the click, the header state they give and the marks after it. The size of
// before sets how many pictures are loaded.
struct HeadCheckCase {
    const char *name;
    std::vector<bool> before;
    DupImageListView::HeadCheckState state;
    std::vector<bool> after;
};

class DupImageListViewHeadCheck : public DupImageListViewTest, public ::testing::WithParamInterface<HeadCheckCase> {};

TEST_P(DupImageListViewHeadCheck, ChecksAllUnlessAllAreCheckedAndAlwaysNotifies)
{
    const HeadCheckCase &c = GetParam();
    load(int(c.before.size()));
    for (std::size_t i = 0; i < c.before.size(); ++i)
        delegate.pictures[i]->setFlagSelected(c.before[i]);
    // Read without a reload after the marks were changed, so the state must be worked out from the
    // pictures when it is asked for.
    EXPECT_EQ(view->stateForHeadCheck(), c.state);
    showIn(Mode::Detail);
    ts::click(*view, centreOf(view->rectForHeadCheck()));
    EXPECT_EQ(checkMarks(), c.after);
    // Expected in each case, including the one without pictures, where no mark can change.
    EXPECT_EQ(delegate.checkedChanges, 1);
    EXPECT_TRUE(delegate.selections.empty());
}

INSTANTIATE_TEST_SUITE_P(
    States, DupImageListViewHeadCheck,
    ::testing::Values(
        HeadCheckCase{"NoPictures", {}, DupImageListView::NoneChecked, {}},
        HeadCheckCase{"NoneChecked", {false, false, false}, DupImageListView::NoneChecked, {true, true, true}},
        HeadCheckCase{"SomeChecked", {true, false, true}, DupImageListView::SomeChecked, {true, true, true}},
        HeadCheckCase{"AllChecked", {true, true, true}, DupImageListView::AllChecked, {false, false, false}}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(DupImageListViewTest, ColumnTitlesAskForTheirSortAndTheHeaderMarginFallsThrough)
{
    load(3);
    showIn(Mode::Detail);
    // Gives the last click something to clear.
    delegate.selection = {1};
    ts::click(*view, centreOf(view->rectForHeadCaption()));
    ts::click(*view, centreOf(view->rectForHeadSize()));
    ts::click(*view, centreOf(view->rectForHeadResolution()));
    ts::click(*view, centreOf(view->rectForHeadDateTaken()));
    ts::click(*view, centreOf(view->rectForHeadFormat()));
    // The header spans 280 to 300 and its check box starts at 10, so this point is in the header
    // but on none of its controls. It must clear the selection, and the title clicks before it
    // must have sent no selection of their own.
    ts::click(*view, {2, 290}); // left of the check box: no row lies under it
    EXPECT_EQ(delegate.sortTypes,
              (std::vector<std::int32_t>{DupImageListView::SortByPathFile, DupImageListView::SortBySize,
                                         DupImageListView::SortByResolution, DupImageListView::SortByDateTaken,
                                         DupImageListView::SortByFormat}));
    EXPECT_EQ(delegate.selections, std::vector<IndexSet>{{}});
}

TEST_F(DupImageListViewTest, ButtonOfTheShownModeIsAClickOnTheContent)
{
    load(3);
    showIn(Mode::Icon);
    delegate.selection = {0};
    // The buttons stand in their own band, over no tile.
    ASSERT_EQ(view->pointAtItem(centreOf(view->rectForIconListMode())), -1);
    ts::click(*view, centreOf(view->rectForIconListMode()));
    EXPECT_EQ(view->listMode(), DupImageListView::IconListMode);
    EXPECT_EQ(delegate.selections, std::vector<IndexSet>{{}}); // a click on the background
}

// ------------------------------------------------------------ keys

struct ArrowCase {
    const char *name;
    Mode mode;
    Qt::Key key;
    IndexSet before;
    std::vector<IndexSet> sent;
};

class DupImageListViewArrows : public DupImageListViewTest, public ::testing::WithParamInterface<ArrowCase> {};

// The targets are in sight from the start: five rows need 20 + 100 + 37 = 157 of 300 units, and
// tile 1 ends at 2 * 263 - 8 = 518 of 600. So the visible area must not change, even though five
// tiles are wider than the viewport.
TEST_P(DupImageListViewArrows, MoveToTheSingleNeighbourWithoutScrolling)
{
    const ArrowCase &c = GetParam();
    load(5);
    showIn(c.mode);
    delegate.selection = c.before;
    const Rect visible = view->visibleRect();
    QTest::keyClick(view, c.key);
    EXPECT_EQ(delegate.selections, c.sent);
    EXPECT_EQ(view->visibleRect(), visible);
}

// A selection of several shrinks to one item: Up starts from its first, so {2, 3} gives 1, and
// Down from its last, so {1, 3} gives 4. Without a selection Down does nothing, but End still goes
// to the last row. Five rows are less than a page, so the page keys stop at the ends.
INSTANTIATE_TEST_SUITE_P(
    Keys, DupImageListViewArrows,
    ::testing::Values(ArrowCase{"UpFromTheFirstOfSeveral", Mode::Detail, Qt::Key_Up, {2, 3}, {{1}}},
                      ArrowCase{"DownFromTheLastOfSeveral", Mode::Detail, Qt::Key_Down, {1, 3}, {{4}}},
                      ArrowCase{"UpAtTheFirstRowStays", Mode::Detail, Qt::Key_Up, {0}, {{0}}},
                      ArrowCase{"DownAtTheLastRowStays", Mode::Detail, Qt::Key_Down, {4}, {{4}}},
                      ArrowCase{"NothingSelected", Mode::Detail, Qt::Key_Down, {}, {}},
                      ArrowCase{"LeftIgnoredInDetail", Mode::Detail, Qt::Key_Left, {2}, {}},
                      ArrowCase{"UpIgnoredInIcons", Mode::Icon, Qt::Key_Up, {2}, {}},
                      ArrowCase{"RightToTheNextTile", Mode::Icon, Qt::Key_Right, {0}, {{1}}},
                      ArrowCase{"LeftAtTheFirstTileStays", Mode::Icon, Qt::Key_Left, {0}, {{0}}},
                      ArrowCase{"HomeToTheFirstRow", Mode::Detail, Qt::Key_Home, {3}, {{0}}},
                      ArrowCase{"EndToTheLastRow", Mode::Detail, Qt::Key_End, {1}, {{4}}},
                      ArrowCase{"EndWithNothingSelected", Mode::Detail, Qt::Key_End, {}, {{4}}},
                      ArrowCase{"PageDownStopsAtTheLastRow", Mode::Detail, Qt::Key_PageDown, {1}, {{4}}},
                      ArrowCase{"PageUpStopsAtTheFirstRow", Mode::Detail, Qt::Key_PageUp, {3}, {{0}}},
                      ArrowCase{"HomeToTheFirstTile", Mode::Icon, Qt::Key_Home, {2}, {{0}}}),
    [](const auto &instance) { return std::string(instance.param.name); });

struct ArrowScrollCase {
    const char *name;
    Mode mode;
    Qt::Key key;
    std::uint64_t selected;
    Point scrolledTo;
    Rect visibleAfter;
};

class DupImageListViewArrowScrolling : public DupImageListViewTest,
                                       public ::testing::WithParamInterface<ArrowScrollCase> {};

// 20 pictures: 457 units of rows and bands in a 300-unit viewport under a
// 20-unit header, or tiles 263 wide in a 600-unit viewport.
TEST_P(DupImageListViewArrowScrolling, TheNewItemComesIntoViewAndNoFurther)
{
    const ArrowScrollCase &c = GetParam();
    load(20);
    showIn(c.mode);
    view->scrollPoint(c.scrolledTo);
    delegate.selection = {c.selected};
    QTest::keyClick(view, c.key);
    EXPECT_EQ(view->visibleRect(), c.visibleAfter);
    DupScrollView *scroller = c.mode == Mode::Detail ? view->VScrollView() : view->HScrollView();
    // The scroller follows the axis of the mode: the y offset in rows, the x offset in tiles.
    EXPECT_DOUBLE_EQ(scroller->position(), c.mode == Mode::Detail ? c.visibleAfter.minY() : c.visibleAfter.minX());
}

// Row 7 spans 277 to 297, and the header needs 20 units above it, so the top of the view goes to
// 317 and the offset to 17. Tile 2's square runs from 526 to 789: moving right brings its end to
// the edge, 789 - 600 = 189, and moving left brings its start there, 526. The 8-unit margin comes
// into view with the tile.
INSTANTIATE_TEST_SUITE_P(
    Keys, DupImageListViewArrowScrolling,
    ::testing::Values(
        // Rows 0 to 13 are in sight at the top; row 14 needs 20 more units.
        ArrowScrollCase{"DownPastTheBottomRow", Mode::Detail, Qt::Key_Down, 13, {0, 157}, {{0, 137}, {600, 300}}},
        ArrowScrollCase{"DownInSightStays", Mode::Detail, Qt::Key_Down, 3, {0, 157}, {{0, 157}, {600, 300}}},
        // At the bottom, row 7 lies partly under the header: it comes out below it.
        ArrowScrollCase{"UpUnderTheHeader", Mode::Detail, Qt::Key_Up, 8, {0, 0}, {{0, 17}, {600, 300}}},
        ArrowScrollCase{"RightPastTheEdge", Mode::Icon, Qt::Key_Right, 1, {0, 0}, {{189, 0}, {600, 300}}},
        ArrowScrollCase{"LeftPastTheEdge", Mode::Icon, Qt::Key_Left, 3, {900, 0}, {{526, 0}, {600, 300}}}),
    [](const auto &instance) { return std::string(instance.param.name); });

// ------------------------------------------------------------ menu and tips

TEST_F(DupImageListViewTest, RightClickSelectsTheItemAndShowsTheDelegatesCommands)
{
    load(3);
    // Lives on the test's stack and is only lent to the menu, so the pop-up is closed before the
    // test returns.
    QAction open(QStringLiteral("Open"));
    delegate.actions = {&open};
    showIn(Mode::Detail);
    ts::rightClick(*view, plainSpotOf(2));
    EXPECT_EQ(delegate.menuItems, std::vector<std::uint64_t>{2});
    EXPECT_EQ(delegate.selections, std::vector<IndexSet>{{2}});
    QMenu *menu = ts::popUpMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions(), QList<QAction *>{&open});
    ts::closePopUp();

    // An item of the selection keeps the selection; the header has no menu.
    delegate.selection = {1, 2};
    ts::rightClick(*view, plainSpotOf(1));
    // Still the single entry from the first right click: the item belonged to the selection, so
    // nothing new was sent.
    EXPECT_EQ(delegate.selections.size(), 1u);
    ts::closePopUp();
    ts::rightClick(*view, centreOf(view->rectForHeadResolution()));
    // No third entry: over the header the delegate is not even asked for commands.
    EXPECT_EQ(delegate.menuItems, (std::vector<std::uint64_t>{2, 1}));
    EXPECT_EQ(ts::popUpMenu(), nullptr);
}

TEST_F(DupImageListViewTest, WithoutCommandsNoMenuOpens)
{
    load(3);
    showIn(Mode::Icon);
    ts::rightClick(*view, plainSpotOf(0));
    // The delegate was asked, so it is the empty list of commands that keeps the menu closed.
    EXPECT_EQ(delegate.menuItems, std::vector<std::uint64_t>{0});
    EXPECT_EQ(ts::popUpMenu(), nullptr);
}

// The reveal buttons name the file manager; a row's reason tells itself in
// full, and a tile, whose name may be cut short, its path and its reason.
TEST_F(DupImageListViewTest, ToolTipsNameTheFileManagerAndTellThePathAndReason)
{
    load(2);
    delegate.reasons = {QString(), QStringLiteral("similar to the kept copy")};
    const QString path = delegate.pictures[1]->pathfile();
    // Rows must come first, because showIn does not switch from tiles back to rows.
    for (const Mode mode : {Mode::Detail, Mode::Icon}) {
        showIn(mode);
        const bool detail = mode == Mode::Detail;
        std::vector<std::pair<Point, QString>> cases{
            {centreOf(view->rectForItemCaption_finderAtIndex(path, 1)), QStringLiteral("Show in File Manager")},
            {plainSpotOf(1), detail ? QString() : path + QStringLiteral("\nsimilar to the kept copy")},
            {plainSpotOf(0), detail ? QString() : delegate.pictures[0]->pathfile()}};
        if (detail)
            cases.emplace_back(centreOf(view->rectForItemReasonAtIndex(1)), QStringLiteral("similar to the kept copy"));
        for (const auto &[spot, expected] : cases) {
            const QPoint at = ts::pixelAt(*view, spot);
            // Sent directly, so the test does not depend on the delay before a hover shows its
            // tip.
            QHelpEvent event(QEvent::ToolTip, at, view->mapToGlobal(at));
            QApplication::sendEvent(view, &event);
            // The text counts only while the tip is visible; otherwise no tip is taken as an empty
            // string.
            EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), expected) << int(mode);
            // Waiting until the tip is gone keeps it from being read as the answer of the next
            // case.
            QToolTip::hideText(); // after a short delay
            EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        }
    }
}

// ------------------------------------------------------------ drawing

// Pixels of a column through the middle of the tile's picture that are
// not grey: stripes read at the tile's size stay black and white, the small
// thumbnail enlarged blurs many of them into grey.
int contrastingPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int grey = qGray(image.pixel(area.center().x(), y));
        // Only the darkest and the lightest quarter count. One pixel is read per line, so the
        // result can be at most the height of the area, and reaching it means that no line was
        // blurred.
        if (grey < 64 || grey > 192)
            ++count;
    }
    return count;
}

TEST_F(DupImageListViewTest, TilesInSightAreDrawnFromPicturesReadAtTheirSize)
{
    // A picture just as large as the tile's picture box, 280 x 259 here.
    showIn(Mode::Icon);
    // Read before there are pictures, since the box depends on the viewport. It must lie on whole
    // units so that a picture of the same size can be drawn without scaling.
    const Rect box = view->rectForItemIconAtIndex(0);
    ASSERT_EQ(box, box.integral());
    // Lines alternate between black and white, the finest pattern there is, so even slight scaling
    // turns some of them grey.
    const auto stripes = [](int, int y) { return y % 2 ? ts::Rgb{255, 255, 255} : ts::Rgb{0, 0, 0}; };
    delegate.pictures = {records.makePainted("stripes.png", int(box.width()), int(box.height()), ts::Format::Png,
                                             stripes)};
    view->reloadData();
    // The inset of 20 keeps clear of the picture's edges and of the eye, which ends 18 units
    // inside the corner.
    const QRect picture = ts::pixelsOf(*view, view->rectForItemIconAtIndex(0).insetBy(20));
    // The first drawing has only the thumbnail to use. The wait below lets events run and draws
    // again until the picture read at full size has taken its place.
    EXPECT_LT(contrastingPixels(ts::render(*view, Qt::black), picture), picture.height() * 3 / 4) << "the thumbnail";
    // Every row black or white, as in the file.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return contrastingPixels(ts::render(*view, Qt::black), picture) == picture.height(); }));
}


// Drawing the whole view draws every row, in sight or not; redrawing part
// of it asks for the texts of the rows in that part alone.
TEST_F(DupImageListViewTest, OnlyTheRowsInTheAreaRedrawnAreDrawn)
{
    load(20);
    // Row 19 spans 37 to 57, and the visible area starts at 157. Without this the test would not
    // show that rows out of sight are drawn too.
    ASSERT_FALSE(view->visibleRect().intersects(view->rectForItemAtIndex(19)));
    const QImage image = ts::render(*view, Qt::black);
    EXPECT_GT(ts::pixelsDifferingFrom(image, ts::pixelsOf(*view, view->rectForItemCheckAtIndex(19)), QColor(85, 85, 85)),
              0);
    std::set<std::uint64_t> every;
    for (std::uint64_t i = 0; i < 20; ++i)
        every.insert(i);
    EXPECT_EQ(delegate.rowsAskedForTexts, every);

    // Rows 3 to 5, kept clear of the edges they share with rows 2 and 6.
    delegate.rowsAskedForTexts.clear();
    const Rect bottom = view->rectForItemAtIndex(5), top = view->rectForItemAtIndex(3);
    // Row 5 starts at 317 and row 3 ends at 377, which makes 60 units. The inset of 2 leaves 319
    // to 375.
    const Rect rows = Rect{bottom.origin, {bottom.width(), top.maxY() - bottom.minY()}}.insetBy(0, 2);
    QImage part(view->size(), QImage::Format_ARGB32);
    view->render(&part, QPoint(), QRegion(ts::pixelsOf(*view, rows)));
    EXPECT_EQ(delegate.rowsAskedForTexts, (std::set<std::uint64_t>{3, 4, 5}));
}

TEST_F(DupImageListViewTest, SelectedRowIsLighter)
{
    load(3);
    delegate.selection = {1};
    const QImage image = ts::render(*view, Qt::black);
    // In the left margin of each row, where nothing else is drawn: white at
    // 0.2 over dark grey.
    EXPECT_EQ(image.pixelColor(ts::pixelAt(*view, {2, view->rectForItemAtIndex(0).minY() + 10})),
              QColor(85, 85, 85));
    const QColor selected = image.pixelColor(ts::pixelAt(*view, {2, view->rectForItemAtIndex(1).minY() + 10}));
    // 0.2 * 255 + 0.8 * 85 = 51 + 68 = 119, with one step allowed for rounding. Equal red and blue
    // show that the highlight adds no tint.
    EXPECT_NEAR(selected.red(), 119, 1);
    EXPECT_EQ(selected.red(), selected.blue());
}

// The delegate's texts are drawn in their columns, and a row without them
// leaves its columns blank.
TEST_F(DupImageListViewTest, DateTakenAndFormatColumnsDrawTheDelegatesTexts)
{
    load(2);
    // One text for two rows: row 1 gets empty strings and serves as the blank counterpart.
    delegate.dates = {QStringLiteral("7/4/21 12:34 PM")};
    delegate.formats = {QStringLiteral("JPEG")};
    const QImage image = ts::render(*view, Qt::black);
    const QColor row(85, 85, 85);
    for (const Rect &column : {view->rectForItemDateTakenAtIndex(0), view->rectForItemFormatAtIndex(0)})
        EXPECT_GT(ts::pixelsDifferingFrom(image, ts::pixelsOf(*view, column), row), 10);
    for (const Rect &column : {view->rectForItemDateTakenAtIndex(1), view->rectForItemFormatAtIndex(1)})
        EXPECT_EQ(ts::pixelsDifferingFrom(image, ts::pixelsOf(*view, column), row), 0);
}

struct ChevronCase {
    const char *name;
    std::int32_t sortType;
    int columnWithChevron; // 0 caption, 1 date taken, 2 format, 3 resolution, 4 size, -1 none
};

class DupImageListViewChevron : public DupImageListViewTest, public ::testing::WithParamInterface<ChevronCase> {};

TEST_P(DupImageListViewChevron, OnlyTheSortColumnShowsOne)
{
    load(2);
    delegate.sortType = GetParam().sortType;
    const QImage image = ts::render(*view, Qt::black);
    // The order must match the column numbers used in ChevronCase.
    const Rect columns[] = {view->rectForHeadCaption(), view->rectForHeadDateTaken(), view->rectForHeadFormat(),
                            view->rectForHeadResolution(), view->rectForHeadSize()};
    for (int k = 0; k < 5; ++k) {
        const Rect &c = columns[k];
        // The square at the right end of the title, 3 units smaller on each side. For the size
        // column, 522 to 592, it spans 575 to 589. A title reaching into it would count as a
        // chevron, so the texts must stay clear of it.
        const Rect chevronSquare = Rect{{c.maxX() - c.height(), c.minY()}, {c.height(), c.height()}}.insetBy(3);
        const int inked = ts::pixelsDifferingFrom(image, ts::pixelsOf(*view, chevronSquare), Qt::white);
        // For -1 no column matches, so all five squares must be blank.
        EXPECT_EQ(inked > 0, k == GetParam().columnWithChevron) << "column " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(SortTypes, DupImageListViewChevron,
                         ::testing::Values(ChevronCase{"Size", DupImageListView::SortBySize, 4},
                                           ChevronCase{"PathFile", DupImageListView::SortByPathFile, 0},
                                           ChevronCase{"Resolution", DupImageListView::SortByResolution, 3},
                                           ChevronCase{"DateTaken", DupImageListView::SortByDateTaken, 1},
                                           ChevronCase{"Format", DupImageListView::SortByFormat, 2},
                                           ChevronCase{"Unsorted", DupImageListView::SortNone, -1}),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace

namespace {

struct SpaceCase {
    const char *name;
    std::vector<bool> before;
    IndexSet selected;
    std::vector<bool> after;
};

// withRange takes a start and a length, so (0, 2) means pictures 0 and 1. Picture 2 is outside the
// selections and must keep its mark.
const SpaceCase kSpaceCases[] = {
    {"ChecksAnUncheckedPicture", {false, false, false}, IndexSet::withRange(1, 1), {false, true, false}},
    {"UnchecksWhenAllSelectedAreChecked", {true, true, false}, IndexSet::withRange(0, 2), {false, false, false}},
    {"ChecksAMixedSelectionWhole", {true, false, false}, IndexSet::withRange(0, 2), {true, true, false}},
    {"NothingSelectedChangesNothing", {true, false, false}, IndexSet(), {true, false, false}},
};

class DupImageListViewSpace : public DupImageListViewTest, public ::testing::WithParamInterface<SpaceCase> {};

// Space follows the rule of the header's check box, but for the selected pictures only: if all of
// them are checked they are unchecked, otherwise all become checked. So {true, false} turns into
// {true, true}, not into the reverse of each mark.
TEST_P(DupImageListViewSpace, TogglesTheChecksOfTheSelectedPictures)
{
    const SpaceCase &c = GetParam();
    load(int(c.before.size()));
    showIn(Mode::Detail);
    for (std::size_t i = 0; i < c.before.size(); ++i)
        delegate.pictures[i]->setFlagSelected(c.before[i]);
    delegate.selection = c.selected;
    view->setFocus();

    QTest::keyClick(view, Qt::Key_Space);

    EXPECT_EQ(checkMarks(), c.after);
    // One notice for the whole selection, however many marks change, and none when nothing is
    // selected.
    EXPECT_EQ(delegate.checkedChanges, c.selected.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DupImageListViewSpace, ::testing::ValuesIn(kSpaceCases),
                         [](const auto &instance) { return std::string(instance.param.name); });

} // namespace
