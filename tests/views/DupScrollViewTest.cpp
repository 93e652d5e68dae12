/*
 * Tests the geometry of a scroller's knob and what dragging it does. Extents go in through
 * setExtents, and the expected knob rectangles follow from the ratio of scroller units to content
 * units. The drag tests put the scroller inside a wider host, send it pointer events, and read the
 * outcome both from position() and from a delegate that notes the position at each call.
 */
#include "views/DupScrollView.h"
#include "views/DupScrollViewDelegate.h"

#include "tests/support/ViewInput.h"

#include <gtest/gtest.h>

#include <vector>

namespace ts = testsupport;
using platform::Rect;

namespace {

class RecordingScrollDelegate : public DupScrollViewDelegate {
public:
    std::vector<double> positions;
    // Reads the position back from the scroller, so a recorded value also shows that the scroller
    // had moved before it told the delegate.
    void scrollViewPositionDidChanged(DupScrollView *scroller) override { positions.push_back(scroller->position()); }
};

// A 220-unit scroller maps 200 units onto the content: 0.2 per unit of a
// 1000-unit content, with a 200-unit visible extent.
constexpr double kLength = 220;
constexpr double kTotal = 1000;
constexpr double kVisible = 200;

void setExtents(DupScrollView &scroller, double position, double total = kTotal)
{
    scroller.setTotalSize(total);
    scroller.setVisibleSize(kVisible);
    scroller.setPosition(position);
}

TEST(DupScrollViewGeometry, HorizontalKnobFromStartToExactlyTheFarEnd)
{
    DupScrollView scroller({{0, 0}, {kLength, 10}});
    setExtents(scroller, 0);
    EXPECT_TRUE(scroller.isHorz());
    EXPECT_DOUBLE_EQ(scroller.ratio(), 0.2);
    // The knob is 200 * 0.2 = 40 long plus the 20 units kept out of the mapping, hence 60. At
    // position 800 it starts at 160 and so ends at exactly 220.
    EXPECT_EQ(scroller.rectForKnob(), (Rect{{0, 2}, {60, 6}}));
    scroller.setPosition(kTotal - kVisible);
    EXPECT_EQ(scroller.rectForKnob(), (Rect{{160, 2}, {60, 6}}));
    EXPECT_DOUBLE_EQ(scroller.rectForKnob().maxX(), kLength);
}

TEST(DupScrollViewGeometry, VerticalKnobMovesUpWithPosition)
{
    DupScrollView scroller({{0, 0}, {10, kLength}});
    setExtents(scroller, 400);
    EXPECT_FALSE(scroller.isHorz());
    EXPECT_EQ(scroller.rectForKnob(), (Rect{{2, 80}, {6, 60}}));
}

TEST(DupScrollViewGeometry, SquareScrollerIsVertical)
{
    DupScrollView scroller({{0, 0}, {30, 30}});
    EXPECT_FALSE(scroller.isHorz());
}

TEST(DupScrollViewGeometry, SettersNeverCallTheDelegate)
{
    RecordingScrollDelegate delegate;
    DupScrollView scroller({{0, 0}, {kLength, 10}});
    scroller.setDelegate(&delegate);
    // If a setter reported, a delegate that sets the position from its own callback would be
    // called again by its own change.
    setExtents(scroller, 300);
    EXPECT_TRUE(delegate.positions.empty());
}

struct DragCase {
    const char *name;
    double total;
    double startPosition;
    double pointerDelta;
    double expectedPosition;
};

class DupScrollViewDrag : public ::testing::TestWithParam<DragCase> {
protected:
    void SetUp() override
    {
        host.setFrameSize({400, 100});
        scroller = new DupScrollView({{100, 0}, {kLength, 10}}, &host); // room to drag past both ends
        scroller->setDelegate(&delegate);
        ts::showAndWait(host);
    }

    platform::View host;
    DupScrollView *scroller = nullptr;
    RecordingScrollDelegate delegate;
};

TEST_P(DupScrollViewDrag, MeasuredFromThePressAndClamped)
{
    setExtents(*scroller, GetParam().startPosition, GetParam().total);
    const platform::Point grip{scroller->rectForKnob().minX() + 5, 5};
    ts::press(*scroller, grip);
    ts::moveTo(*scroller, {grip.x + GetParam().pointerDelta / 2, 5});
    // The offset counts from the press. Were each step's whole offset added to the current
    // position, Forward would reach 100 + 50 + 100 = 250 instead of 100 + 20 / 0.2 = 200.
    ts::moveTo(*scroller, {grip.x + GetParam().pointerDelta, 5});
    ts::release(*scroller, {grip.x + GetParam().pointerDelta, 5});

    EXPECT_DOUBLE_EQ(scroller->position(), GetParam().expectedPosition);
    // One report per drag step, none for the release.
    ASSERT_EQ(delegate.positions.size(), 2u);
    EXPECT_DOUBLE_EQ(delegate.positions.back(), GetParam().expectedPosition);
}

// In the last case the ratio is 200 / 150, so 10 units ask for 7.5; that passes the clamp at 0 and
// then meets the upper limit 150 - 200 = -50. Steps that a clamp holds in place are still
// reported.
INSTANTIATE_TEST_SUITE_P(Drags, DupScrollViewDrag,
                         ::testing::Values(DragCase{"Forward", kTotal, 100, 20, 200},
                                           DragCase{"Back", kTotal, 500, -40, 300},
                                           DragCase{"PastTheStartStopsAtZero", kTotal, 100, -60, 0},
                                           DragCase{"PastTheEndStopsAtTheLastPage", kTotal, 700, 60, 800},
                                           // The upper clamp is applied last.
                                           DragCase{"ShortContentGoesNegative", 150, 0, 10, -50}),
                         [](const auto &instance) { return std::string(instance.param.name); });

// Runs once without a parameter, so GetParam() must not be used here. The knob covers 0 to 60,
// which leaves the press at 150 on the track.
TEST_F(DupScrollViewDrag, ClickOnTheTrackDoesNothing)
{
    setExtents(*scroller, 0);
    ts::press(*scroller, {150, 5});
    ts::moveTo(*scroller, {200, 5});
    ts::release(*scroller, {200, 5});
    EXPECT_DOUBLE_EQ(scroller->position(), 0);
    EXPECT_TRUE(delegate.positions.empty());
}

TEST_F(DupScrollViewDrag, KnobMovesWithoutADelegate)
{
    scroller->setDelegate(nullptr);
    setExtents(*scroller, 0);
    ts::drag(*scroller, {5, 5}, {25, 5});
    EXPECT_DOUBLE_EQ(scroller->position(), 100);
}

} // namespace
