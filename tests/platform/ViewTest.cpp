/*
 * Sends Qt input and geometry changes to the base view and to the clipping viewport and checks how
 * they come out in coordinates whose origin is at the lower left. A recording subclass keeps the
 * events it is handed, so the input tests compare lists after sending. The geometry tests set
 * frames or scroll positions and compare both sides, the view's own rectangles and the Qt widget
 * position that results.
 */
#include "platform/ClippingViewport.h"
#include "platform/View.h"

#include "tests/support/ViewInput.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace ts = testsupport;
using platform::Point;
using platform::Rect;

namespace {

// Records what the base view turns Qt's events into.
class RecordingView : public platform::View {
public:
    using View::View;

    std::vector<platform::MouseEvent> downs;
    // The commands as words, so that their order can be compared in one list.
    std::vector<QString> moves;
    std::vector<platform::WheelEvent> wheels;

protected:
    void mouseDown(const platform::MouseEvent &event) override { downs.push_back(event); }
    void moveUp() override { moves.push_back(QStringLiteral("up")); }
    void moveDown() override { moves.push_back(QStringLiteral("down")); }
    void moveLeft() override { moves.push_back(QStringLiteral("left")); }
    void moveRight() override { moves.push_back(QStringLiteral("right")); }
    void scrollWheel(const platform::WheelEvent &event) override { wheels.push_back(event); }
};

class ViewInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The height of 50 matters: the click test converts rows with it.
        view.resize(100, 50);
        ts::showAndWait(view);
    }

    RecordingView view;
};

TEST_F(ViewInput, ClicksArriveAtTheLowerLeftCornerOfTheirPixel)
{
    QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, QPoint(1, 0));
    QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, QPoint(99, 49));
    ASSERT_EQ(view.downs.size(), 2u);
    // The pixel in row 0 has its lower edge at 50 - 1 = 49, and the one in row 49 has it at 0.
    EXPECT_EQ(view.downs[0].location, (Point{1, 49}));
    EXPECT_EQ(view.downs[1].location, (Point{99, 0}));
}

TEST_F(ViewInput, DoubleClickIsASecondMouseDownWithClickCountTwo)
{
    ts::click(view, {10, 10});
    ts::doubleClick(view, {10, 10});
    // One press from the single click and two from the double click; the count starts again at 1
    // for the first of those two.
    ASSERT_EQ(view.downs.size(), 3u);
    EXPECT_EQ(view.downs[0].clickCount, 1);
    EXPECT_EQ(view.downs[1].clickCount, 1);
    EXPECT_EQ(view.downs[2].clickCount, 2);
}

TEST_F(ViewInput, ShiftAndCtrlBecomeTheSelectionFlags)
{
    ts::click(view, {10, 10}, Qt::ShiftModifier);
    ts::click(view, {10, 10}, Qt::ControlModifier);
    ts::click(view, {10, 10}, Qt::AltModifier);
    ASSERT_EQ(view.downs.size(), 3u);
    // Ctrl arrives as command, and Alt sets neither flag.
    EXPECT_TRUE(view.downs[0].shift && !view.downs[0].command);
    EXPECT_TRUE(!view.downs[1].shift && view.downs[1].command);
    EXPECT_TRUE(!view.downs[2].shift && !view.downs[2].command);
}

TEST_F(ViewInput, ArrowKeysAreTheFourMoveCommands)
{
    // The letter is there to show that other keys give no move command.
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_A})
        QTest::keyClick(&view, key);
    EXPECT_EQ(view.moves, (std::vector<QString>{"up", "down", "left", "right"}));
}

TEST_F(ViewInput, WheelNotchesScrollLinesAndTouchpadsScrollPixels)
{
    const QPointF at(10, 10);
    // An angle of 120 is one notch in Qt. The pixel delta is empty, so the distance has to come
    // from the lines setting.
    QWheelEvent notch(at, view.mapToGlobal(at), QPoint(), QPoint(-120, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &notch);
    // Carries both deltas; the expected -7 shows that the pixel delta wins over the angle.
    QWheelEvent touchpad(at, view.mapToGlobal(at), QPoint(0, -7), QPoint(0, -60), Qt::NoButton, Qt::NoModifier,
                         Qt::ScrollUpdate, false);
    QApplication::sendEvent(&view, &touchpad);

    ASSERT_EQ(view.wheels.size(), 2u);
    // A line counts as 20 units, so with three lines a notch the deltas are 60 and -60.
    const double unitsPerNotch = QApplication::wheelScrollLines() * 20.0;
    EXPECT_DOUBLE_EQ(view.wheels[0].deltaY, unitsPerNotch);
    EXPECT_DOUBLE_EQ(view.wheels[0].deltaX, -unitsPerNotch);
    EXPECT_DOUBLE_EQ(view.wheels[1].deltaY, -7);
}

TEST(ViewFrame, SubviewKeepsItsUnflippedOriginWhenTheParentGrows)
{
    platform::View parent;
    parent.setFrameSize({100, 50});
    auto *child = new platform::View(&parent);
    child->setFrame({{5, 0}, {20, 10}});
    // Qt counts from the top: 50 - 0 - 10 = 40. After the parent grows to 80 it is 70, while the
    // frame stays the same.
    EXPECT_EQ(child->geometry(), QRect(5, 40, 20, 10));

    parent.setFrameSize({100, 80});
    EXPECT_EQ(child->geometry(), QRect(5, 70, 20, 10));
    EXPECT_EQ(child->frame(), (Rect{{5, 0}, {20, 10}}));
}

TEST(ViewFrame, RemovedSubviewIsKeptHidden)
{
    platform::View parent;
    auto *child = new platform::View(&parent);
    parent.addSubview(child);
    EXPECT_EQ(child->superview(), &parent);
    child->removeFromSuperview();
    EXPECT_EQ(child->superview(), nullptr);
    // The Qt parent stays, so the child is still deleted with it although it has no superview.
    EXPECT_EQ(child->parentWidget(), &parent);
}

class Viewport : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewport.resize(100, 100);
        document = new platform::View;
        viewport.setDocumentView(document);
    }

    platform::ClippingViewport viewport;
    platform::View *document = nullptr;
};

TEST_F(Viewport, ShowsTheDocumentFromItsLowerLeftAtFirst)
{
    document->setFrameSize({300, 400});
    EXPECT_EQ(document->visibleRect(), (Rect{{0, 0}, {100, 100}}));
    EXPECT_EQ(document->parentBounds(), (Rect{{0, 0}, {100, 100}}));
    // The document is 400 high in a viewport of 100, so its top lies 300 above the visible area.
    EXPECT_EQ(document->pos(), QPoint(0, -300));
}

TEST_F(Viewport, ScrollingKeepsTheVisibleAreaInsideTheDocument)
{
    document->setFrameSize({300, 400});
    // The largest y is 400 - 100 = 300, so 1000 is cut to that; x may go up to 200 and stays 50.
    document->scrollPoint({50, 1000});
    EXPECT_EQ(document->visibleRect(), (Rect{{50, 300}, {100, 100}}));
    EXPECT_EQ(document->pos(), QPoint(-50, 0)); // its top is in view

    document->scrollPoint({-20, 120});
    EXPECT_EQ(document->visibleRect(), (Rect{{0, 120}, {100, 100}}));

    // Shrinking lowers the limit to 150 - 100 = 50, and the scroll position of 120 follows without
    // a new call.
    document->setFrameSize({300, 150});
    EXPECT_EQ(document->visibleRect(), (Rect{{0, 50}, {100, 100}}));
}

TEST_F(Viewport, SmallDocumentSitsAtTheLowerLeft)
{
    document->setFrameSize({50, 40});
    EXPECT_EQ(document->visibleRect(), (Rect{{0, 0}, {50, 40}}));
    // The 60 units left over, 100 - 40, are above the document.
    EXPECT_EQ(document->pos(), QPoint(0, 60));
}

TEST_F(Viewport, OffersTheDocumentItsNewSize)
{
    document->setFrameSize({300, 400});
    ts::showAndWait(viewport);
    viewport.resize(120, 90);
    // The base view takes the offered size, even where its height of 400 shrinks to 90.
    EXPECT_EQ(document->bounds(), (Rect{{0, 0}, {120, 90}}));
}

TEST(ViewOutsideViewport, VisibleRectIsTheBoundsAndParentBoundsAreZeroWithoutParent)
{
    platform::View view;
    view.setFrameSize({30, 20});
    // With no viewport to clip it, the view counts as wholly visible.
    EXPECT_EQ(view.visibleRect(), (Rect{{0, 0}, {30, 20}}));
    EXPECT_EQ(view.parentBounds(), Rect{});
}

} // namespace
