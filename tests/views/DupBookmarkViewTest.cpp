/*
 * Checks a bar with two picture slots: where its parts lie, which pictures the slots hold, the
 * menu that changes them, the reveal button, the tooltips and the drawing. The fixture sets a 600
 * by 40 view between a recording delegate and a recording desktop. Tests load a list of paths,
 * send mouse events to the centres of the view's own rectangles, then compare the slots with what
 * the recorders kept. The view is shown before it is clicked, and a list has to be loaded before a
 * menu can open.
 */
#include "views/DupBookmarkView.h"
#include "views/DupBookmarkViewDelegate.h"

#include "tests/support/RecordingDesktop.h"
#include "tests/support/ViewInput.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <vector>

namespace ts = testsupport;
using platform::Point;
using platform::Rect;

namespace {

// One report from the view; the defaulted comparison lets a test check a whole sequence of them,
// order included, at once.
struct Choice {
    QString path;
    bool atFirst;
    friend bool operator==(const Choice &, const Choice &) = default;
};

class RecordingBookmarkDelegate : public DupBookmarkViewDelegate {
public:
    std::vector<Choice> choices;
    void bookmarkView_selectionChanged_atFirst(DupBookmarkView *, const QString &path, bool atFirst) override
    {
        choices.push_back({path, atFirst});
    }
};

const QString kA = QStringLiteral("/pictures/a.jpg");
const QString kB = QStringLiteral("/pictures/b.png");
// The ampersand tests how the menu text escapes it.
const QString kC = QStringLiteral("/pictures/c & d.gif");

Point centreOf(const Rect &r)
{
    return {r.minX() + r.width() / 2, r.minY() + r.height() / 2};
}

class DupBookmarkViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setFrameSize({600, 40});
        view.setDelegate(&delegate);
    }

    // Looked up among the view's children on each call and null when there is none, hence the
    // pointer check in menuIsOpen().
    QMenu *menu() const { return view.findChild<QMenu *>(); }
    bool menuIsOpen() const { return menu() && menu()->isVisible(); }

    // Needs a loaded list and a shown view. ASSERT_ macros return from the function they stand in,
    // which must be void, so these helpers give no result.
    void openMenu(bool first)
    {
        ts::click(view, centreOf(view.rectForIconAndTitle(first)));
        ASSERT_TRUE(menuIsOpen());
    }

    // Clicks the item, as the user would: the menu closes and reports it.
    void choose(int item)
    {
        // `item` counts from 0 in the order of the menu's actions; the click is in the menu's own
        // coordinates.
        QAction *action = menu()->actions().at(item);
        QTest::mouseClick(menu(), Qt::LeftButton, {}, menu()->actionGeometry(action).center());
        ASSERT_FALSE(menuIsOpen());
    }

    // Some tests end with the menu still up; closing it here keeps it from outlasting its test.
    void TearDown() override
    {
        if (menu())
            menu()->close();
    }

    // Members are destroyed in reverse order, so the view goes while its delegate and the desktop
    // still exist.
    ts::RecordingDesktop desktop;
    RecordingBookmarkDelegate delegate;
    DupBookmarkView view;
};

TEST_F(DupBookmarkViewTest, SlotGeometry)
{
    // The second slot lies 300 units right of the first: its name area starts at 329 instead of
    // 29, its button at 577 instead of 277. Icon and title together run from 29 to 52 + 150 = 202,
    // hence the width of 173.
    EXPECT_EQ(view.rectForMark(true), (Rect{{10, 12.5}, {15, 15}}));
    EXPECT_EQ(view.rectForIcon(true), (Rect{{29, 10.5}, {19, 19}}));
    EXPECT_EQ(view.rectForTitle(true), (Rect{{52, 10.5}, {150, 19}}));
    EXPECT_EQ(view.rectForIconAndTitle(false), (Rect{{329, 10.5}, {173, 19}}));
    EXPECT_EQ(view.rectForFinder(true), (Rect{{277, 0}, {19, 19}}));
    EXPECT_EQ(view.rectForFinder(false), (Rect{{577, 0}, {19, 19}}));
}

TEST_F(DupBookmarkViewTest, NewListPutsTheSlotsOnItsFirstTwoPictures)
{
    EXPECT_FALSE(view.firstSelected() || view.secondSelected());
    view.setItemsForSelected({kA, kB, kC});
    EXPECT_EQ(view.firstSelected(), kA);
    EXPECT_EQ(view.secondSelected(), kB);
    // A shorter list must empty the second slot, not leave kB in it.
    view.setItemsForSelected({kC});
    EXPECT_EQ(view.firstSelected(), kC);
    EXPECT_FALSE(view.secondSelected());
}

TEST_F(DupBookmarkViewTest, SettingASlotByPathEmptiesItForAnUnknownPath)
{
    view.setItemsForSelected({kA, kB, kC});
    view.setSecondSelected(kC);
    EXPECT_EQ(view.secondSelected(), kC);
    view.setFirstSelected(QStringLiteral("/elsewhere.jpg"));
    EXPECT_FALSE(view.firstSelected());
    // Slots set from code are not reported to the delegate; choices made in the menu are.
    EXPECT_TRUE(delegate.choices.empty());
}

TEST_F(DupBookmarkViewTest, MenuOpensOnReleaseOverTheNameWithTheSlotsPictureUnderThePointer)
{
    view.setItemsForSelected({kA, kB, kC});
    ts::showAndWait(view);
    const Point name = centreOf(view.rectForTitle(false));
    ts::press(view, name);
    EXPECT_FALSE(menuIsOpen());
    ts::release(view, name);
    ASSERT_TRUE(menuIsOpen());
    // The second slot holds kB, which is item 1 of the list.
    EXPECT_EQ(menu()->activeAction(), menu()->actions().at(1));
    // Qt takes a single & in an action's text for a mnemonic mark, so a literal one is doubled.
    EXPECT_EQ(menu()->actions().at(2)->text(), QStringLiteral("c && d.gif — /pictures"));
}

TEST_F(DupBookmarkViewTest, MenuOfAnEmptySlotOpensWithNoItemPositioned)
{
    view.setItemsForSelected({kA});
    ts::showAndWait(view);
    openMenu(false);
    EXPECT_EQ(menu()->activeAction(), nullptr);
}

TEST_F(DupBookmarkViewTest, NothingOpensBeforeAListOrOnTheChevron)
{
    ts::showAndWait(view);
    ts::click(view, centreOf(view.rectForTitle(true)));
    EXPECT_FALSE(menuIsOpen());
    view.setItemsForSelected({kA, kB});
    ts::click(view, centreOf(view.rectForMark(true)));
    EXPECT_FALSE(menuIsOpen());
}

TEST_F(DupBookmarkViewTest, ChoiceMovesTheSlotThatOpenedTheMenuAndTellsTheDelegate)
{
    view.setItemsForSelected({kA, kB, kC});
    ts::showAndWait(view);
    openMenu(false);
    choose(0);
    openMenu(true);
    choose(0); // already shown: still reported

    EXPECT_EQ(view.secondSelected(), kA);
    EXPECT_EQ(view.firstSelected(), kA);
    // Item 0 is kA for both slots, and both may hold the same picture. The reports keep the order
    // of the choices, and the flag tells which slot opened the menu.
    EXPECT_EQ(delegate.choices, (std::vector<Choice>{{kA, false}, {kA, true}}));
}

TEST_F(DupBookmarkViewTest, RevealButtonShowsTheSlotsFileOnly)
{
    view.setItemsForSelected({kA});
    ts::showAndWait(view);
    ts::click(view, centreOf(view.rectForFinder(false))); // empty slot
    ts::click(view, centreOf(view.rectForFinder(true)));
    EXPECT_EQ(desktop.revealed, QStringList{kA});
    EXPECT_FALSE(menuIsOpen());
}

// `area` is a member function pointer, so a case can name a rectangle before any view exists. An
// empty `expected` means that no tip shows.
struct TipCase {
    const char *name;
    Rect (DupBookmarkView::*area)(bool) const;
    bool first;
    QString expected;
};

class DupBookmarkViewTips : public DupBookmarkViewTest, public ::testing::WithParamInterface<TipCase> {};

TEST_P(DupBookmarkViewTips, FirstMatchingAreaGivesTheTip)
{
    view.setItemsForSelected({kA});
    ts::showAndWait(view);
    const QPoint at = ts::pixelAt(view, centreOf((view.*GetParam().area)(GetParam().first)));
    // Sent straight to the view, so no hover delay has to pass.
    QHelpEvent event(QEvent::ToolTip, at, view.mapToGlobal(at));
    QApplication::sendEvent(&view, &event);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), GetParam().expected);
    QToolTip::hideText();
}

// The reveal button explains itself even beside an empty slot. The case names become test name
// suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Areas, DupBookmarkViewTips,
    ::testing::Values(TipCase{"FilledSlotName", &DupBookmarkView::rectForTitle, true, kA},
                      TipCase{"FilledSlotIcon", &DupBookmarkView::rectForIcon, true, kA},
                      TipCase{"EmptySlotName", &DupBookmarkView::rectForTitle, false, QString()},
                      TipCase{"RevealOfFilledSlot", &DupBookmarkView::rectForFinder, true, "Show in File Manager"},
                      TipCase{"RevealOfEmptySlot", &DupBookmarkView::rectForFinder, false, "Show in File Manager"},
                      TipCase{"Chevron", &DupBookmarkView::rectForMark, true, QString()}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(DupBookmarkViewTest, FilledSlotDrawsTheFileIconAndEmptySlotDoesNot)
{
    view.setItemsForSelected({kA});
    // The recording desktop's icon is one flat colour, so the centre pixel alone tells whether it
    // was drawn.
    const QImage image = ts::render(view, Qt::white);
    EXPECT_EQ(image.pixelColor(ts::pixelsOf(view, view.rectForIcon(true)).center()), ts::RecordingDesktop::kIconColor);
    EXPECT_NE(image.pixelColor(ts::pixelsOf(view, view.rectForIcon(false)).center()),
              ts::RecordingDesktop::kIconColor);
}

} // namespace
