// The results browser through its window, with real input: the summary and
// the Remove button, search, the sort menu, the deletion warning, the split
// view, the removal under its sheet and the keyboard shortcuts.
#include "AppFixture.h"
#include "GroupFixtures.h"
#include "RemovalDialogs.h"

#include "app/CheckedSummary.h"
#include "app/DupComfirmWndCtrl.h"
#include "app/DupProgressWndCtrl.h"
#include "app/DupSimilarImagesBrowserWndCtrl.h"
#include "app/GroupingChoice.h"
#include "app/KeepChoices.h"
#include "app/PictureViewerWindow.h"

#include "platform/Trash.h"

#include "views/DupBookmarkView.h"
#include "views/DupCompareView.h"
#include "views/DupImageListView.h"
#include "views/DupSimilarImagesListView.h"

#include "tests/support/CameraExif.h"
#include "tests/support/PictureRecords.h"
#include "tests/support/RecordingDesktop.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QMenuBar>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>

namespace apptest {
namespace {

using Groups = EngSimilarResult::Groups;

// The longest a removal may take to report its end, in milliseconds. A wait returns as soon as the
// signal comes, so the full time is spent only when a test is about to fail.
constexpr int kRemovalTimeoutMs = 30000;

// The home Trash of the desktop standard, with the trashed files under files and their records
// under info. SetUp deletes this whole folder before each test, so the tests must run with
// XDG_DATA_HOME set to a directory of their own.
QString trashFolder()
{
    return QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME")) + QStringLiteral("/Trash");
}

// Drives the one shared browser window, which outlives each test together with its sort order,
// search text and switches. SetUp therefore puts the known state back first. A test then makes
// groups of real picture files with the maker, hands them over through show(), and works the
// controls, found by their object names, with mouse and key events.
class Browser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A case of DeletionWarningRule silences the deletion warning and doesn't turn it back on.
        // The choice is stored in the settings, so it is dropped here before it can reach the next
        // test.
        QSettings().remove(QStringLiteral("com.showmeagain"));
        KeepChoices::setConfirmsTrashRemoval(true);
        // Tests look for a trashed file by its plain name. A b.png left from an earlier test would
        // pass for the new one, or make the new one take another name.
        QDir(trashFolder()).removeRecursively();
        // What the shared browser keeps from one result to the next.
        control<QLineEdit>("searchField")->clear();
        browser.setSortType(SimilarGroupsDisplayList::SortNone);
        browser.setSortAscend(true);
        browser.setRemoveToTrash(true);
        browser.setNumberOfScannedImages(0);
        browser.setScanSummary(ScanSummary{});
        // The warning's window is shared as well. Left open by the case that expects it, it would
        // fail the next case's check that nothing is shown before the click.
        DupComfirmWndCtrl::shareComfirmWndCtrl().window()->hide();
    }

    // Waits for the window to be active, because keyboard focus and the key presses of the tests
    // depend on it. A failed ASSERT here leaves only this helper: the test that called it goes on.
    void show(const Groups &groups)
    {
        browser.browserSimilarImages(groups);
        ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));
    }

    // Searches the window's children at any depth by type and object name, so renaming a control
    // in the form breaks the tests that use it. EXPECT is used since ASSERT returns no value and
    // can't stand in a function that has a result; a missing control is reported by name.
    template<typename Control>
    Control *control(const char *name)
    {
        auto *found = browser.window()->findChild<Control *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    DupSimilarImagesListView &groupList() { return *control<DupSimilarImagesListView>("similarImagesListView"); }
    DupImageListView &detailList() { return *control<DupImageListView>("detailImageListView"); }
    QPushButton &removeButton() { return *control<QPushButton>("btnRemove"); }

    // The descriptions in the order of the rows, so one comparison covers both which groups are
    // listed and how they are sorted. A description is the group's file names joined by commas,
    // such as "d.png,e.png".
    QStringList listedDescriptions()
    {
        QStringList descriptions;
        for (std::uint64_t i = 0; i < groupList().numberOfItems(); ++i)
            descriptions.append(groupList().itemAtIndex(i)->description());
        return descriptions;
    }

    // A click on the check box of the current group's picture at `row`.
    void clickCheckBox(std::uint64_t row)
    {
        // The row counts within the detail list, which shows one group at a time, so the wanted
        // group must be selected first. The list itself tells where the box is, and the click goes
        // to its centre.
        const platform::Rect box = detailList().rectForItemCheckAtIndex(row);
        ts::click(detailList(), {box.minX() + box.width() / 2, box.minY() + box.height() / 2});
    }

    // Positions count from 0. The menu has to be on screen before an item's geometry is asked for,
    // so that the click lands on the item as it is laid out.
    void clickSortMenuItem(int position)
    {
        QTest::mouseClick(control<QToolButton>("sortButton"), Qt::LeftButton);
        QMenu *menu = browser.sortMenu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(position)).center());
    }

    // A key pressed on the keyboard goes to the widget with the focus.
    static void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Some widget must hold the focus, so tests call setFocus() or rely on the active window
        // before they press a key.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // Presses, confirms the removal, and waits until it is over.
    void removeAndWait(const std::function<void()> &press)
    {
        // The spy is connected before the press, so no end of a removal goes unrecorded. The press
        // must open the confirmation dialog, since confirmRemoval answers it; wait() then runs the
        // event loop until the removal reports its end.
        QSignalSpy finished(&browser, &DupSimilarImagesBrowserWndCtrl::removalFinished);
        press();
        confirmRemoval(browser.window());
        ASSERT_TRUE(finished.wait(kRemovalTimeoutMs));
    }

    // Declared first, and so constructed first: the application's name decides which settings are
    // read, and the browser below may be created by this very fixture.
    Identity identity;
    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    // On the home's device, so the Trash used is the home's.
    GroupMaker maker{std::string(std::getenv("HOME"))};
};

TEST_F(Browser, SummaryAndRemoveFollowTheCheckMarksOfEveryGroup)
{
    const Groups groups{maker.group({"a.png", "b.png", "c.png"}), maker.group({"d.png", "e.png"})};
    show(groups);
    const auto summaryNow = [&] { return CheckedSummary::ofGroups(groups); };
    auto *summary = control<QLabel>("tipsForCheckedItems");
    // The maker leaves the first picture of a group unchecked and checks the others: 2 of the
    // three and 1 of the two make 3.
    EXPECT_EQ(summaryNow().count, 3u);
    EXPECT_EQ(summary->text(), summaryNow().text());
    EXPECT_TRUE(removeButton().isEnabled());

    // Hidden by the search, the first group still counts.
    QTest::keyClicks(control<QLineEdit>("searchField"), QStringLiteral("e.png"));
    ASSERT_EQ(listedDescriptions(), (QStringList{"d.png,e.png"}));
    // The search has made its only match the current group, so row 1 is e.png. With it unchecked,
    // the count of 2 comes wholly from the group that isn't listed.
    clickCheckBox(1);
    EXPECT_FALSE(groups[1]->imageAtIndex(1)->flagSelected());
    EXPECT_EQ(summary->text(), summaryNow().text());
    EXPECT_EQ(summaryNow().count, 2u);
    EXPECT_TRUE(removeButton().isEnabled());

    control<QLineEdit>("searchField")->clear();
    // Clearing the search leaves the found group selected. The first group is selected here so
    // that the next two clicks reach b.png and c.png, the last marks left.
    browser.similarImagesListView_setSelection(&groupList(), platform::IndexSet{0});
    clickCheckBox(1);
    clickCheckBox(2);
    EXPECT_EQ(summary->text(), QStringLiteral("0 pictures checked, occupying 0B of disk space."));
    EXPECT_FALSE(removeButton().isEnabled());
    // Delete asks for nothing while nothing is checked.
    detailList().setFocus();
    pressKey(Qt::Key_Delete);
    EXPECT_FALSE(DupProgressWndCtrl::shareProgressWndCtrl().window()->isVisible());

    // One mark is enough to enable the button again, even when it is on the picture that starts
    // out unchecked.
    clickCheckBox(0);
    EXPECT_EQ(summary->text(), summaryNow().text());
    EXPECT_EQ(summaryNow().count, 1u);
    EXPECT_TRUE(removeButton().isEnabled());
}

TEST_F(Browser, EveryKeystrokeInTheSearchFieldNarrowsTheListAndShowsItsFirstGroup)
{
    show({maker.group({"Beach.png", "beach-2.png"}), maker.group({"Été.png", "ete-2.png", "ete-3.png"}),
          maker.group({"a.png", "b.png"})});
    auto *search = control<QLineEdit>("searchField");
    groupList().setFocus();
    ASSERT_FALSE(search->hasFocus());
    pressKey(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(search->hasFocus());

    QTest::keyClick(search, Qt::Key_E);
    // The letter "e" occurs in Beach.png and ete-2.png but in neither a.png nor b.png. The field
    // then holds "eTE", which matches ete-2.png whatever the case of its letters. A match on one
    // picture lists its group whole.
    EXPECT_EQ(listedDescriptions(), (QStringList{"Beach.png,beach-2.png", "Été.png,ete-2.png,ete-3.png"}));
    QTest::keyClicks(search, QStringLiteral("TE"));
    EXPECT_EQ(listedDescriptions(), (QStringList{"Été.png,ete-2.png,ete-3.png"}));
    // The two upper rows have become one, and the panes follow it: the detail list holds its three
    // pictures and the compare view the first two of its paths.
    EXPECT_EQ(groupList().indexsetOfSelected(), platform::IndexSet{0});
    EXPECT_EQ(detailList().numberOfImages(), 3u);
    const QStringList paths = groupList().itemAtIndex(0)->pathfilesOfImageSign();
    EXPECT_EQ(control<DupCompareView>("compareView")->imageFile1(), paths[0]);
    EXPECT_EQ(control<DupCompareView>("compareView")->imageFile2(), paths[1]);

    // "eTEx" matches nothing. The detail list and the bookmarks must empty too, or they would go
    // on showing pictures of a group that is no longer listed.
    QTest::keyClicks(search, QStringLiteral("x"));
    EXPECT_EQ(groupList().numberOfItems(), 0u);
    EXPECT_EQ(detailList().numberOfImages(), 0u);
    EXPECT_EQ(control<DupBookmarkView>("bookmarkView")->itemsForSelected(), QStringList());

    search->clear();
    EXPECT_EQ(groupList().numberOfItems(), 3u);
}

TEST_F(Browser, EscapeClearsTheSearchAndANewResultOpensWithoutOne)
{
    show({maker.group({"a.png", "b.png"}), maker.group({"c.png", "d.png"})});
    auto *search = control<QLineEdit>("searchField");
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("c.png"));
    ASSERT_EQ(listedDescriptions(), (QStringList{"c.png,d.png"}));
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(groupList().numberOfItems(), 2u);
    // The group the search found stays selected.
    EXPECT_EQ(groupList().indexsetOfSelected(), platform::IndexSet{1});
    // The found group was row 0 of the narrowed list and is row 1 of the full one. The selection
    // thus follows the group and not its row number, and the detail list still shows its pictures.
    EXPECT_EQ(detailList().imageSignatureAtIndex(0)->pathfile(), groupList().itemAtIndex(1)->imageAtIndex(0)->pathfile());

    // A search that hides every group says so, not that nothing was found.
    QTest::keyClicks(search, QStringLiteral("zzz"));
    ASSERT_EQ(groupList().numberOfItems(), 0u);
    EXPECT_EQ(browser.similarImagesListViewEmptyText(&groupList()), QStringLiteral("No Group Matches “zzz”"));

    // The field still holds "zzz" at this point. If a new result kept that text, its only group
    // would be hidden and the list would come up empty.
    show({maker.group({"e.png", "f.png"})});
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(listedDescriptions(), (QStringList{"e.png,f.png"}));
}

TEST_F(Browser, ALineTellsWhatTheScanPassedOverAndDetailsListsIt)
{
    // The unreadable picture and the pipe are problems of different kinds but are counted together
    // as 2 pictures. The missing folder is counted apart. The details keep all three, each with
    // its own reason, in the order given here.
    browser.setScanProblems(ScanProblems({{"/p/broken.png", EngScanReport::kPictureUnreadable},
                                          {"/p/pipe.jpg", EngScanReport::kNotARegularFile},
                                          {"/gone", EngScanReport::kFolderMissing}}));
    show({maker.group({"a.png", "b.png"})});
    auto *line = control<QWidget>("scanProblems");
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(control<QLabel>("scanProblemsText")->text(),
              QStringLiteral("2 pictures could not be read, 1 folder could not be scanned"));

    QTest::mouseClick(control<QPushButton>("scanProblemsDetails"), Qt::LeftButton);
    // The message box may be deleted once it is closed. The guarded pointer then turns null, and
    // the wait after Escape accepts that as well as a box that is merely hidden.
    QPointer<QMessageBox> list;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        list = browser.window()->findChild<QMessageBox *>(QStringLiteral("scanProblemsList"));
        return list && list->isVisible();
    }));
    EXPECT_EQ(list->detailedText(), QStringLiteral("/p/broken.png — picture cannot be read\n"
                                                   "/p/pipe.jpg — not a regular file\n"
                                                   "/gone — no such folder"));
    EXPECT_TRUE(list->informativeText().contains(QStringLiteral("/gone — no such folder")));
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list || !list->isVisible(); }));

    // The next result passed over nothing.
    browser.setScanProblems(ScanProblems());
    // The same widget is looked at again after a second result, which shows that the line goes
    // away once the problems are cleared and doesn't stay from the result before.
    show({maker.group({"c.png", "d.png"})});
    EXPECT_FALSE(line->isVisible());
    // The panes take the line's height back before the next test clicks on them.
    QCoreApplication::processEvents();
}

// What the scan was, in the line under the panes: its count, what the store
// served, and whether it was cancelled; with what it passed over after it.
TEST_F(Browser, TheLineSaysWhatTheScanWas)
{
    // The values are the pictures counted, those served from the store and whether the scan was
    // cancelled. 1541 is written with its thousands grouped, as 1,541. Nothing was passed over, so
    // there is nothing for the Details button to list and it stays hidden.
    browser.setScanSummary(ScanSummary{1541, 1541, false});
    show({maker.group({"a.png", "b.png"})});
    EXPECT_TRUE(control<QWidget>("scanProblems")->isVisible());
    EXPECT_EQ(control<QLabel>("scanSummary")->text(), QStringLiteral("1,541 pictures, 1,541 remembered"));
    EXPECT_FALSE(control<QWidget>("scanProblemsDetails")->isVisible());

    // A count of 1 takes the singular, and with 0 remembered that part is left out. The closing
    // semicolon is there because the text of the problems follows in the same line.
    browser.setScanSummary(ScanSummary{1, 0, true});
    browser.setScanProblems(ScanProblems({{"/p/broken.png", EngScanReport::kPictureUnreadable}}));
    show({maker.group({"c.png", "d.png"})});
    EXPECT_EQ(control<QLabel>("scanSummary")->text(), QStringLiteral("Scan cancelled: partial results — 1 picture;"));
    EXPECT_TRUE(control<QWidget>("scanProblemsDetails")->isVisible());
    // SetUp resets the summary but not the problems, so they are cleared here for the tests that
    // follow. The line must hide at once, without a new result being shown.
    browser.setScanProblems(ScanProblems());
    browser.setScanSummary(ScanSummary{});
    EXPECT_FALSE(control<QWidget>("scanProblems")->isVisible());
    // The panes take the line's height back before the next test clicks on them.
    QCoreApplication::processEvents();
}

// The row's commands act on its group alone.
TEST_F(Browser, AGroupRowsMenuChecksAndUnchecksThatGroup)
{
    const Groups groups{maker.group({"a.png", "b.png"}), maker.group({"c.png", "d.png", "e.png"})};
    show(groups);
    // Taken before the menu is used, so that the later comparison shows the commands on row 1 left
    // row 0's marks alone.
    const std::uint64_t otherChecked = groupList().itemAtIndex(0)->numberOfFlagSelected();
    const platform::Rect row = groupList().frameOfItemAtIndex(1);
    ts::rightClick(groupList(), {row.minX() + row.width() / 2, row.minY() + row.height() / 2});
    QMenu *menu = ts::popUpMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> actions = menu->actions();
    // The actions are triggered directly once the menu is closed, so no open pop-up catches later
    // input. The pointers copied above must stay valid after closing.
    ts::closePopUp();
    QStringList titles;
    for (const QAction *action : actions)
        titles.append(action->text());
    ASSERT_EQ(titles, (QStringList{"Check All But The Best", "Uncheck All", "Not Duplicates"}));
    const std::shared_ptr<EngSimilarImages> clicked = groupList().itemAtIndex(1);

    // Unchecking goes first. The second command then starts from no marks at all, and the 2 of 3
    // found after it can only be its own work.
    actions[1]->trigger();
    EXPECT_EQ(clicked->numberOfFlagSelected(), 0u);
    EXPECT_EQ(groupList().itemAtIndex(0)->numberOfFlagSelected(), otherChecked);
    actions[0]->trigger();
    EXPECT_EQ(clicked->numberOfFlagSelected(), clicked->numberOfImages() - 1);
}

TEST_F(Browser, APictureRowsMenuChecksOpensRevealsAndCopies)
{
    // Collects the paths that Open and Show in File Manager hand to the desktop, so it has to
    // exist before those commands are triggered.
    ts::RecordingDesktop desktop;
    const Groups groups{maker.group({"a.png", "b.png"})};
    show(groups);
    // The detail list shows a group in its sorted order, so row 0 is looked up through the sorted
    // accessor and not by the order in which the pictures were made.
    const auto first = groups[0]->sortedImageAtIndex(0);
    ASSERT_FALSE(first->flagSelected());

    // Opens the menu afresh on each call, because the first title depends on the mark at that
    // moment: "Check" before the tick, "Uncheck" after it. The lambda returns a list, so a missing
    // menu is reported with EXPECT and gives an empty one.
    const auto menuOnFirstRow = [this] {
        const platform::Rect row = detailList().rectForItemResolutionAtIndex(0);
        ts::rightClick(detailList(), {row.minX() + row.width() / 2, row.minY() + row.height() / 2});
        QMenu *menu = ts::popUpMenu();
        EXPECT_NE(menu, nullptr);
        QList<QAction *> actions = menu ? menu->actions() : QList<QAction *>();
        ts::closePopUp();
        return actions;
    };
    QList<QAction *> actions = menuOnFirstRow();
    QStringList titles;
    for (const QAction *action : actions)
        titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{"Check", "Keep Only This One", "Check All in This Folder", "Not Duplicates",
                                   "Open", "Show in File Manager", "Copy Path"}));
    // One picture chosen: nothing to keep apart.
    EXPECT_FALSE(actions[3]->isEnabled());

    actions[0]->trigger();
    EXPECT_TRUE(first->flagSelected());
    EXPECT_EQ(control<QLabel>("tipsForCheckedItems")->text(), CheckedSummary::ofGroups(groups).text());
    // b.png was checked from the start, so the tick on a.png brings the count to 2: the menu lets
    // every picture of a group be checked.
    EXPECT_EQ(CheckedSummary::ofGroups(groups).count, 2u);
    actions = menuOnFirstRow();
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Uncheck"));

    // The indexes follow the titles compared above: 4 is Open, 5 is Show in File Manager and 6 is
    // Copy Path. Each must pass on the path of the clicked row and no other.
    actions[4]->trigger();
    actions[5]->trigger();
    actions[6]->trigger();
    EXPECT_EQ(desktop.opened, QStringList{first->pathfile()});
    EXPECT_EQ(desktop.revealed, QStringList{first->pathfile()});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), first->pathfile());
}

// Chosen in a picture row's menu, then from the Edit menu for the selected
// picture: the pictures of every group directly in that folder are checked,
// but not a protected one nor one in a sub-folder or another folder.
TEST_F(Browser, CheckAllInThisFolderChecksTheFoldersPicturesOfEveryGroup)
{
    // Records in named folders, which the group maker doesn't offer. The folder "here" directly
    // holds a, c and e, while d lies one level below it and b beside it.
    ts::PictureRecords records{std::string(std::getenv("HOME"))};
    const auto here = records.make("here/a.png"), elsewhere = records.make("elsewhere/b.png");
    const auto guarded = records.make("here/c.png"), below = records.make("here/sub/d.png");
    const auto alsoHere = records.make("here/e.png");
    // c.png lies in the right folder, so only its protection can keep it unchecked.
    guarded->setFlagProtected(true);
    const Groups groups{ts::PictureRecords::groupOf({here, elsewhere}),
                        ts::PictureRecords::groupOf({guarded, below, alsoHere})};
    show(groups);
    const auto checked = [&] {
        QStringList names;
        for (const auto &picture : {here, elsewhere, guarded, below, alsoHere})
            if (picture->flagSelected())
                names.append(picture->filename());
        return names;
    };
    // The command takes its folder from the clicked row. Were b.png in row 0, the test would check
    // the folder "elsewhere" instead.
    ASSERT_EQ(detailList().imageSignatureAtIndex(0), here);

    const platform::Rect row = detailList().rectForItemResolutionAtIndex(0);
    ts::rightClick(detailList(), {row.minX() + row.width() / 2, row.minY() + row.height() / 2});
    QMenu *menu = ts::popUpMenu();
    ASSERT_NE(menu, nullptr);
    QAction *command = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Check All in This Folder"))
            command = action;
    ASSERT_NE(command, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command).center());
    // e.png belongs to the second group, which isn't the one on show: the command works on the
    // folder, across groups. b.png and d.png stay out by their folders and c.png by its
    // protection.
    EXPECT_EQ(checked(), (QStringList{"a.png", "e.png"}));
    EXPECT_FALSE(guarded->flagSelected());
    EXPECT_EQ(control<QLabel>("tipsForCheckedItems")->text(), CheckedSummary::ofGroups(groups).text());

    // From the Edit menu, on the row selected in the list: another folder.
    groups[0]->uncheckAll();
    groups[1]->uncheckAll();
    // In this view y grows upwards, so taking off one row height reaches the next row down, b.png.
    // The assertion on the selection confirms that row 1 was hit.
    ts::click(detailList(), {row.minX() + row.width() / 2, row.minY() + row.height() / 2 - row.height()});
    ASSERT_EQ(groups[0]->selection(), platform::IndexSet{1});
    QMenu *edit = nullptr;
    for (QAction *title : browser.menuBar()->actions())
        if (title->text() == QStringLiteral("&Edit"))
            edit = title->menu();
    ASSERT_NE(edit, nullptr);
    QAction *editCommand = nullptr;
    for (QAction *action : edit->actions())
        if (action->objectName() == QStringLiteral("actionCheckAllInThisFolder"))
            editCommand = action;
    ASSERT_NE(editCommand, nullptr);
    // The menu is never opened here, so the signal that an opening menu sends is emitted by hand.
    // That gives the browser its chance to bring the item's state up to date before it is read.
    emit edit->aboutToShow();
    ASSERT_TRUE(editCommand->isEnabled());
    editCommand->trigger();
    // Both groups were unchecked beforehand, so the single mark comes from this command. b.png is
    // the only picture in its folder.
    EXPECT_EQ(checked(), QStringList{"b.png"});
}

TEST_F(Browser, SortMenuMarksTheCurrentKeyAndInvertsWhenItIsChosenAgain)
{
    show({maker.group({"two-a.png", "two-b.png"}), maker.group({"four-a.png", "four-b.png", "four-c.png", "four-d.png"}),
          maker.group({"three-a.png", "three-b.png", "three-c.png"})});
    // The marks as the menu shows them when it opens.
    const auto marks = [&] {
        QTest::mouseClick(control<QToolButton>("sortButton"), Qt::LeftButton);
        QStringList shown;
        // Icons can't be compared with each other, so each is drawn at 16 pixels and the images
        // are compared. An icon that is neither arrow is listed as "?", which matches no
        // expectation.
        const QImage up = QIcon(":/images/sortup.svg").pixmap(16).toImage();
        const QImage down = QIcon(":/images/sortdown.svg").pixmap(16).toImage();
        for (QAction *item : browser.sortMenu()->actions()) {
            const QImage icon = item->icon().pixmap(16).toImage();
            shown.append(item->icon().isNull() ? "" : icon == up ? "up" : icon == down ? "down" : "?");
        }
        // Put away again, so that the next press of the sort button opens the menu and doesn't
        // meet one already open.
        browser.sortMenu()->hide();
        return shown;
    };
    const auto counts = [&] {
        QList<std::uint64_t> listed;
        for (std::uint64_t i = 0; i < groupList().numberOfItems(); ++i)
            listed.append(groupList().itemAtIndex(i)->numberOfImages());
        return listed;
    };

    // SetUp chose no sorting, in ascending direction. That is the fourth item, marked "up", and
    // the groups keep the order they were handed over in: 2, 4, 3.
    EXPECT_EQ(marks(), (QStringList{"", "", "", "up"}));
    EXPECT_EQ(counts(), (QList<std::uint64_t>{2, 4, 3}));

    // Item 1 sorts by the number of pictures. The first choice puts the largest group on top, 4,
    // 3, 2, with the "up" mark; choosing it again gives 2, 3, 4 and "down".
    clickSortMenuItem(1);
    EXPECT_EQ(counts(), (QList<std::uint64_t>{4, 3, 2}));
    EXPECT_EQ(marks(), (QStringList{"", "up", "", ""}));

    clickSortMenuItem(1);
    EXPECT_EQ(counts(), (QList<std::uint64_t>{2, 3, 4}));
    EXPECT_EQ(marks(), (QStringList{"", "down", "", ""}));
    // After a new order the first row is selected, whichever group it now is. Here that is the
    // group of two, so the detail list holds 2 pictures.
    EXPECT_EQ(groupList().indexsetOfSelected(), platform::IndexSet{0});
    EXPECT_EQ(detailList().numberOfImages(), 2u);

    // Going back to the unsorted item restores the order of the result. The direction stays
    // inverted from the click before: only choosing the current key again turns it round.
    clickSortMenuItem(3);
    EXPECT_EQ(counts(), (QList<std::uint64_t>{2, 4, 3}));
    EXPECT_FALSE(browser.sortAscend());
}

TEST_F(Browser, TheFirstGroupIsInSightAfterAReload)
{
    Groups groups;
    for (int i = 0; i < 30; ++i)
        groups.push_back(maker.group({"p" + std::to_string(i) + ".png", "q" + std::to_string(i) + ".png"}));
    show(groups);
    DupSimilarImagesListView &list = groupList();
    // With y growing upwards, the origin is the bottom of the list. Thirty groups are more than
    // the view can hold, so the first one is out of sight, which the assertion makes sure of.
    list.scrollPoint({0, 0});
    ASSERT_FALSE(list.visibleRect().intersects(list.frameOfItemAtIndex(0)));

    clickSortMenuItem(0);
    // The visible part of the frame must equal the whole frame. A plain test for intersection
    // would also pass with the row half cut off.
    EXPECT_EQ(list.visibleRect().intersected(list.frameOfItemAtIndex(0)), list.frameOfItemAtIndex(0));
}

// Camera originals dated by EXIF and pictures dated by their files, in the
// Date Taken and Format columns, sorted by a click on either title and
// turned round by a second click.
TEST_F(Browser, ClickingDateTakenOrFormatSortsThePicturesByIt)
{
    // Dates and formats are read from the files, so real ones are written and turned into records
    // through a context, which needs its options set first.
    EngSimilarContext context;
    context.setContextOptions();
    const std::string folder = maker.folder() + "/dated";
    std::filesystem::create_directories(folder);
    const auto record = [&](const std::string &name) {
        return EngImageSignature::initWithPathFile_withContext(QString::fromStdString(folder + "/" + name),
                                                               context.context());
    };
    // One encoded picture serves for both JPEG files, so a.jpg and b.jpg differ only in their name
    // and in the EXIF date put into them.
    const std::string jpeg = ts::encodedPicture(16, 12, ts::Format::Jpeg, ts::blocks(2, 4));
    ts::writeBytes(folder + "/a.jpg", ts::asCameraOriginal(jpeg, "2021:07:04 12:34:56"));
    ts::writeBytes(folder + "/b.jpg", ts::asCameraOriginal(jpeg, "2019:05:06 07:08:09"));
    ts::writePicture(folder + "/c.png", 16, 12, ts::Format::Png, ts::blocks(2, 4));
    ts::writePicture(folder + "/d.bmp", 16, 12, ts::Format::Bmp, ts::blocks(2, 4));
    show({ts::PictureRecords::groupOf({record("a.jpg"), record("b.jpg"), record("c.png"), record("d.bmp")})});
    const auto rows = [this] {
        QStringList names;
        for (std::uint64_t i = 0; i < detailList().numberOfImages(); ++i)
            names.append(detailList().imageSignatureAtIndex(i)->filename());
        return names;
    };
    const auto clickTitle = [this](const platform::Rect &title) {
        ts::click(detailList(), {title.minX() + title.width() / 2, title.minY() + title.height() / 2});
    };
    ASSERT_EQ(rows(), (QStringList{"a.jpg", "b.jpg", "c.png", "d.bmp"}));
    // The EXIF time of b.jpg is shown with the clock reading it was stored with, not shifted to
    // the local time zone, in the short format of the user's locale.
    EXPECT_EQ(detailList().dateTakenAtIndex(1),
              QLocale().toString(QDateTime(QDate(2019, 5, 6), QTime(7, 8, 9), Qt::UTC), QLocale::ShortFormat));
    EXPECT_EQ(detailList().formatAtIndex(3), QStringLiteral("BMP"));

    clickTitle(detailList().rectForHeadDateTaken());
    EXPECT_EQ(rows(), (QStringList{"b.jpg", "a.jpg", "c.png", "d.bmp"})) << "the files are dated today";
    clickTitle(detailList().rectForHeadFormat());
    // The order is BMP, JPEG, PNG by name. The two JPEGs come as a and then b although the date
    // sort had just put b first, so ties don't depend on the previous order.
    EXPECT_EQ(rows(), (QStringList{"d.bmp", "a.jpg", "b.jpg", "c.png"}));
    clickTitle(detailList().rectForHeadFormat());
    // Turned round, PNG leads and BMP ends the list, but a.jpg still stands before b.jpg:
    // inverting the direction doesn't invert ties.
    EXPECT_EQ(rows(), (QStringList{"c.png", "a.jpg", "b.jpg", "d.bmp"}));
    EXPECT_EQ(detailList().formatAtIndex(0), QStringLiteral("PNG"));
}

struct WarningCase {
    const char *name;
    bool silenced;          // the warning's own switch was unchecked before
    bool switchStartsOn;    // Move to Trash before the click
    bool warningShown;
};

// Each case is a test of its own and runs the fixture's SetUp, so a case that silences the warning
// or leaves its window open doesn't affect the next.
class DeletionWarningRule : public Browser, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(DeletionWarningRule, TurningTheTrashSwitchOffWarnsUnlessSilenced)
{
    const WarningCase &c = GetParam();
    show({maker.group({"a.png", "b.png"})});
    if (c.silenced)
        DupComfirmWndCtrl::shareComfirmWndCtrl().setShowMeAgain(false);
    // Setting the switch from code must not bring up the warning; only the user's click may. The
    // check before the click tells the two apart.
    browser.setRemoveToTrash(c.switchStartsOn);
    auto *toTrash = control<QCheckBox>("removeToTrashSwitch");
    ASSERT_EQ(toTrash->isChecked(), c.switchStartsOn);
    EXPECT_FALSE(DupComfirmWndCtrl::shareComfirmWndCtrl().window()->isVisible());

    QTest::mouseClick(toTrash, Qt::LeftButton);
    EXPECT_EQ(browser.removeToTrash(), !c.switchStartsOn);
    EXPECT_EQ(DupComfirmWndCtrl::shareComfirmWndCtrl().window()->isVisible(), c.warningShown);
}

// The name of a case becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores. Only switching from on to off can warn; switching back on stays silent
// even with the warning allowed.
INSTANTIATE_TEST_SUITE_P(Cases, DeletionWarningRule,
                         ::testing::Values(WarningCase{"OffWarns", false, true, true},
                                           WarningCase{"OffWhenSilencedSaysNothing", true, true, false},
                                           WarningCase{"BackOnSaysNothing", false, false, false}),
                         [](const auto &instance) { return std::string(instance.param.name); });

struct DividerCase {
    const char *name;
    int dragTo;         // where the divider is dragged, from the left edge (negative: from the right)
    int groupListWidth; // where it stops (negative: the pictures' width)
};

class SplitViewLimits : public Browser, public ::testing::WithParamInterface<DividerCase> {};

TEST_P(SplitViewLimits, DividerStopsShortOfEitherEdge)
{
    show({maker.group({"a.png", "b.png"})});
    auto *split = control<QSplitter>("splitView");
    // Handle 0 of a splitter lies at its outer edge and is never shown. The divider between the
    // group list and the pictures is handle 1.
    QSplitterHandle *handle = split->handle(1);
    const QPoint grip = handle->rect().center();
    // A negative target counts from the right edge: -160 in a splitter 900 wide would be 740.
    const int target = GetParam().dragTo >= 0 ? GetParam().dragTo : split->width() + GetParam().dragTo;
    // The target is in the splitter's coordinates, but mouse events want the handle's own. The
    // offset of the grip is added so that the handle's left edge, and not the pointer, ends at the
    // target; the list's width then equals it.
    const QPoint to = handle->mapFromParent(QPoint(target + grip.x(), handle->y() + grip.y()));
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);

    // The sign picks the pane to measure: size 0 is the group list and size 1 the pictures. For
    // -249 the pictures must be 249 wide, whatever the window's width leaves to the list.
    const int expected = GetParam().groupListWidth;
    if (expected >= 0)
        EXPECT_EQ(split->sizes().at(0), expected);
    else
        EXPECT_EQ(split->sizes().at(1), -expected);
}

// A drag to 500 is followed exactly. One to 160 from either edge stops early and leaves the nearer
// pane 249 wide, so neither side can be pushed out of sight.
INSTANTIATE_TEST_SUITE_P(Drags, SplitViewLimits,
                         ::testing::Values(DividerCase{"Anywhere", 500, 500},
                                           DividerCase{"TowardsTheLeftEdge", 160, 249},
                                           DividerCase{"TowardsTheRightEdge", -160, -249}),
                         [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(Browser, RemoveMovesTheCheckedPicturesOfEveryGroupToTheTrashSearchOrNot)
{
    const Groups groups{maker.group({"a.png", "b.png"}), maker.group({"c.png", "d.png", "e.png"})};
    // The paths are noted before the removal, because the removed pictures leave their groups and
    // could not be asked for afterwards.
    const QStringList checked = checkedPaths(*groups[0]) + checkedPaths(*groups[1]);
    show(groups);
    QTest::keyClicks(control<QLineEdit>("searchField"), QStringLiteral("b.png"));
    ASSERT_EQ(groupList().numberOfItems(), 1u);
    // Connected before the removal starts, so that its last report can be checked: the progress
    // has to end at exactly 100.
    QSignalSpy percents(&DupProgressWndCtrl::shareProgressWndCtrl(), &DupProgressWndCtrl::percentChanged);

    // With a search, the removal starts narrowed to the groups shown; this
    // one is told to reach every group.
    QSignalSpy finished(&browser, &DupSimilarImagesBrowserWndCtrl::removalFinished);
    QTest::mouseClick(&removeButton(), Qt::LeftButton);
    RemovalConfirmation *dialog = waitForConfirmation(browser.window());
    ASSERT_NE(dialog, nullptr);
    auto *onlyShown = dialog->findChild<QCheckBox *>(QStringLiteral("onlyShownGroups"));
    EXPECT_TRUE(onlyShown->isChecked());
    // The search for b.png hides the second group. Without this step d.png and e.png would stay
    // where they are, and the checks on the paths below would fail.
    onlyShown->setChecked(false);
    confirmRemoval(browser.window());
    ASSERT_TRUE(finished.wait(kRemovalTimeoutMs));

    for (const QString &path : checked) {
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
        EXPECT_TRUE(QFile::exists(trashFolder() + "/files/" + QFileInfo(path).fileName())) << path.toStdString();
    }
    // The first picture of each group was never checked. It is the only one left in its group, so
    // it is what value(0) gives, and it must still be on disk.
    EXPECT_TRUE(QFile::exists(groups[0]->pathfilesOfImageSign().value(0)));
    EXPECT_TRUE(QFile::exists(groups[1]->pathfilesOfImageSign().value(0)));
    EXPECT_EQ(percents.last().at(0).toDouble(), 100.0);
    EXPECT_FALSE(DupProgressWndCtrl::shareProgressWndCtrl().window()->isVisible());
    EXPECT_EQ(groupList().numberOfItems(), 0u);
    EXPECT_EQ(control<QLabel>("tipsForCheckedItems")->text(), QStringLiteral("0 pictures checked, occupying 0B of disk space."));
    EXPECT_FALSE(removeButton().isEnabled());
}

TEST_F(Browser, DeleteKeyOutsideTheSearchFieldRemovesForGoodWhenTheSwitchIsOff)
{
    const Groups groups{maker.group({"a.png", "b.png", "c.png"})};
    const QStringList checked = checkedPaths(*groups[0]);
    show(groups);
    browser.setRemoveToTrash(false);
    // In the search field, Delete edits the text.
    auto *search = control<QLineEdit>("searchField");
    search->setFocus();
    // With "xa" in the field and the cursor at the start, Delete takes the "x". The "a" that stays
    // matches a.png, so the group is still listed when the key is pressed again outside the field.
    QTest::keyClicks(search, QStringLiteral("xa"));
    search->setCursorPosition(0);
    pressKey(Qt::Key_Delete);
    EXPECT_EQ(search->text(), QStringLiteral("a"));
    EXPECT_FALSE(DupProgressWndCtrl::shareProgressWndCtrl().window()->isVisible());
    for (const QString &path : checked)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    // The same key now means removal, since the focus has left the text field.
    groupList().setFocus();

    removeAndWait([&] { pressKey(Qt::Key_Delete); });

    for (const QString &path : checked)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    // Tells a deletion from a move to the Trash. SetUp removed this folder, and one that doesn't
    // exist counts as empty.
    EXPECT_TRUE(QDir(trashFolder() + "/files").isEmpty());
    EXPECT_EQ(groups[0]->numberOfImages(), 1u);
}

TEST_F(Browser, CancelOnTheSheetStopsBeforeTheNextGroup)
{
    const Groups groups{maker.group({"a.png", "b.png"}), maker.group({"c.png", "d.png"}),
                        maker.group({"e.png", "f.png"})};
    show(groups);
    DupProgressWndCtrl &progress = DupProgressWndCtrl::shareProgressWndCtrl();
    // Pressed while the first group's progress is shown, the worker waiting.
    const QMetaObject::Connection pressCancel =
        QObject::connect(&progress, &DupProgressWndCtrl::percentChanged, &browser, [&](double percent) {
            // A report of 0 is passed over, so that the click comes only once the first group has
            // made progress. Later reports find the removal already cancelled and don't click
            // again.
            if (percent > 0 && !progress.cancelled())
                QTest::mouseClick(progress.window()->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        });

    removeAndWait([&] { QTest::mouseClick(&removeButton(), Qt::LeftButton); });
    // The progress controller is shared and outlives the test. Left connected, this handler would
    // cancel the removals of the tests that follow.
    QObject::disconnect(pressCancel);

    // The group in hand is finished: b.png goes, and with one picture left the group drops out of
    // the list. The other two keep both pictures and their marks, d.png and f.png, which make the
    // count of 2.
    EXPECT_EQ(groups[0]->numberOfImages(), 1u);
    EXPECT_EQ(groups[1]->numberOfImages(), 2u);
    EXPECT_EQ(groups[2]->numberOfImages(), 2u);
    EXPECT_EQ(listedDescriptions(), (QStringList{"c.png,d.png", "e.png,f.png"}));
    EXPECT_EQ(control<QLabel>("tipsForCheckedItems")->text(), CheckedSummary::ofGroups(groups).text());
    EXPECT_EQ(CheckedSummary::ofGroups(groups).count, 2u);
    EXPECT_FALSE(progress.window()->isVisible());
}

// The Trash was emptied after the removal and another file of the same name
// was trashed since: Undo says the picture is no longer in the Trash and
// leaves the other file there, with its info file.
TEST_F(Browser, UndoLeavesAnotherFileOfTheSameNameInTheTrash)
{
    const Groups groups{maker.group({"keep.bmp", "a.bmp"})};
    // keep.bmp comes first and stays unchecked, so the one checked path is that of a.bmp.
    const QString removed = checkedPaths(*groups[0]).value(0);
    show(groups);
    removeAndWait([&] { QTest::mouseClick(&removeButton(), Qt::LeftButton); });
    ASSERT_TRUE(QFile::exists(trashFolder() + "/files/a.bmp"));
    // Both folders go, as when the Trash is emptied. With the old info file still there, the next
    // a.bmp might not get the same name.
    for (const char *folder : {"/files", "/info"})
        ASSERT_TRUE(QDir(trashFolder() + folder).removeRecursively());
    const std::filesystem::path elsewhere = std::filesystem::path(maker.folder()) / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    ASSERT_TRUE(ts::writeBytes((elsewhere / "a.bmp").string(), "someone else's"));
    const auto other = platform::Trash::recycle({QString::fromStdString((elsewhere / "a.bmp").string())});
    ASSERT_TRUE(other.at(0).entry);
    // The second file must hold the exact path that the removed picture had in the Trash.
    // Otherwise the test would pass even if Undo went by the path alone.
    ASSERT_EQ(other[0].entry->filePath, trashFolder() + "/files/a.bmp");

    QSignalSpy undone(&browser, &DupSimilarImagesBrowserWndCtrl::undoFinished);
    groupList().setFocus();
    pressKey(Qt::Key_Z, Qt::ControlModifier);

    // Undo runs within the key press, so its end is already recorded here and no wait is needed.
    ASSERT_EQ(undone.count(), 1);
    QMessageBox *failures = waitForFailureList(browser.window());
    ASSERT_NE(failures, nullptr);
    EXPECT_EQ(failures->informativeText(), QStringLiteral("%1 — it is no longer in the Trash").arg(removed));
    QTest::mouseClick(failures->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(removed));
    EXPECT_EQ(groups[0]->numberOfImages(), 1u);
    // The content is read back because the path alone proves little: it must still be the other
    // file, neither moved out nor replaced.
    QFile kept(other[0].entry->filePath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "someone else's");
    EXPECT_TRUE(QFile::exists(other[0].entry->infoPath));
}

// The View menu's two grouping items: one checked at a time, as the
// settings say, and the one picked is stored for the next scan.
TEST_F(Browser, TheViewMenuChoosesTheGroupingOfScansAndKeepsIt)
{
    // With nothing stored, the default applies, which is grouping by whole photos. A value left
    // from an earlier run would hide a change of that default.
    QSettings().remove(QStringLiteral("scan/grouping"));
    EXPECT_EQ(GroupingChoice::grouping(), GroupingChoice::Grouping::WholePhotos);
    show({maker.group({"a.png", "b.png"})});
    const QList<QAction *> choices = browser.groupingChoice().actions();
    ASSERT_EQ(choices.size(), 2);
    QAction *wholePhotos = choices[0];
    QAction *asFound = choices[1];
    EXPECT_EQ(wholePhotos->text(), QStringLiteral("Group: &Whole Photos"));
    EXPECT_EQ(asFound->text(), QStringLiteral("Group: &As Found"));
    // View is the third title of the menu bar. It must hold these same two actions and no others,
    // so a new item in the menu needs a change here.
    QMenu *view = browser.menuBar()->actions().value(2)->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->actions(), (QList<QAction *>{wholePhotos, asFound}));
    EXPECT_EQ(view->title(), QStringLiteral("&View"));

    asFound->trigger();
    EXPECT_EQ(GroupingChoice::grouping(), GroupingChoice::Grouping::AsFound);
    // The choice is stored as a word, which is therefore part of the settings' format: a renamed
    // word would no longer match what users have stored.
    EXPECT_EQ(QSettings().value(QStringLiteral("scan/grouping")).toString(), QStringLiteral("asFound"));
    EXPECT_TRUE(asFound->isChecked());
    EXPECT_FALSE(wholePhotos->isChecked());
    // Picks the first item again, which shows that the two exclude each other both ways, and
    // leaves the default stored for the tests that follow.
    wholePhotos->trigger();
    EXPECT_EQ(GroupingChoice::grouping(), GroupingChoice::Grouping::WholePhotos);
    EXPECT_FALSE(asFound->isChecked());
    // No controller to scan with here: the groups stay.
    EXPECT_TRUE(browser.window()->isVisible());
}

enum class Destination { Trash, ForGood, Folder };

struct EnterCase {
    const char *name;
    std::vector<int> groupSizes; // the first picture of each unchecked
    std::uint64_t scanned;       // as the scan tells it; 0 for none told
    Destination destination;
    bool confirmsTrash;          // "Don't ask again" not checked before
    QString warning;             // the first line; empty for none
    bool enterRemoves;
};

class EnterInTheConfirmation : public Browser, public ::testing::WithParamInterface<EnterCase> {};

// Through the real dialog: Enter takes an everyday removal to the Trash or a
// folder, and cancels a removal for good or a sweeping one, whose files stay.
TEST_P(EnterInTheConfirmation, RemovesOnlyAnEverydayRemovalToTheTrashOrAFolder)
{
    const EnterCase &c = GetParam();
    Groups groups;
    for (int size : c.groupSizes) {
        std::vector<std::string> names;
        for (int i = 0; i < size; ++i)
            names.push_back("p" + std::to_string(i) + ".png");
        groups.push_back(maker.group(names));
    }
    // Collected before anything is removed, so that the same paths can be looked up at the end,
    // whether the files went or stayed.
    QStringList checked;
    for (const auto &group : groups)
        checked += checkedPaths(*group);
    KeepChoices::setConfirmsTrashRemoval(c.confirmsTrash);
    browser.setNumberOfScannedImages(c.scanned);
    show(groups);
    browser.setRemoveToTrash(c.destination == Destination::Trash);
    QSignalSpy finished(&browser, &DupSimilarImagesBrowserWndCtrl::removalFinished);

    // Declared in the test's own scope, so the folder exists until the last check and is there for
    // a move to put files in.
    const ts::TempDir target;
    if (c.destination == Destination::Folder)
        ASSERT_TRUE(browser.moveCheckedToFolder(QString::fromStdString(target.path())));
    else
        QTest::mouseClick(&removeButton(), Qt::LeftButton);
    RemovalConfirmation *dialog = waitForConfirmation(browser.window());
    ASSERT_NE(dialog, nullptr);
    auto *warning = dialog->findChild<QLabel *>(QStringLiteral("sweeping"));
    // Asks whether the label itself is hidden, whether or not the dialog is on screen. A hidden
    // label counts as no warning, even if it holds some text.
    EXPECT_EQ(warning->isVisibleTo(dialog) ? warning->text() : QString(), c.warning);
    // As the desktop gives a new dialog the keyboard.
    dialog->activateWindow();
    // A widget becomes the application's focus widget only in the active window, so the focus is
    // set after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
    // Whichever button has the focus.
    auto *remove = dialog->findChild<QPushButton *>(QStringLiteral("removeButton"));
    // This is the hardest case for the rule: a focused button of a dialog normally takes Return
    // for itself. When the files stay even so, the dialog has held Enter back from the Remove
    // button.
    remove->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), remove);
    pressKey(Qt::Key_Return);

    if (c.enterRemoves) {
        ASSERT_TRUE(finished.wait(kRemovalTimeoutMs));
    } else {
        QTRY_VERIFY(!dialog->isVisible());
        // Gives a removal that was started by mistake time to report its end, so that the count of
        // 0 after it means something.
        QTest::qWait(50);
        EXPECT_EQ(finished.count(), 0);
    }
    for (const QString &path : checked)
        EXPECT_EQ(QFile::exists(path), !c.enterRemoves) << path.toStdString();
    // The choice is stored, so asking is turned on again for tests with other fixtures. When an
    // ASSERT ends the test early, the SetUp of the next Browser test does the same.
    KeepChoices::setConfirmsTrashRemoval(true);
}

// All pictures but the first of a group are checked. Sizes 2 and 2 remove 2 of 10 scanned, an
// everyday removal, while 2 and 3 remove 1 + 2 = 3 of 5 and warn. A single group of 3 with nothing
// told counts as 2 of 3. The group of 101 removes only 100 of 1,000 and warns for its size alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnterInTheConfirmation,
    ::testing::Values(EnterCase{"EverydayToTheTrash", {2, 2}, 10, Destination::Trash, true, QString(), true},
                      EnterCase{"ForGood", {2, 2}, 10, Destination::ForGood, true, QString(), false},
                      // A move always asks, whatever was said of the Trash.
                      EnterCase{"EverydayToAFolder", {2, 2}, 10, Destination::Folder, false, QString(), true},
                      EnterCase{"MostOfTheScannedToAFolder", {2, 3}, 5, Destination::Folder, true,
                                QStringLiteral("This moves 3 of the 5 pictures scanned."), false},
                      EnterCase{"MostOfTheScanned", {2, 3}, 5, Destination::Trash, true,
                                QStringLiteral("This removes 3 of the 5 pictures scanned."), false},
                      // The pictures of the groups count when the scan told fewer, or nothing.
                      EnterCase{"MostOfTheGroupedWhenNoneTold", {3}, 0, Destination::Trash, true,
                                QStringLiteral("This removes 2 of the 3 pictures scanned."), false},
                      EnterCase{"ALargeGroup", {101}, 1000, Destination::Trash, true,
                                QStringLiteral("One group holds 101 pictures: it may join pictures that are not "
                                               "copies."),
                                false},
                      EnterCase{"SweepAskedAlthoughTheTrashNeedNot", {3}, 3, Destination::Trash, false,
                                QStringLiteral("This removes 2 of the 3 pictures scanned."), false}),
    [](const auto &instance) { return std::string(instance.param.name); });

// "Don't ask again" skips only an everyday removal: one that reaches into
// groups the search hides still asks, and the Edit menu brings the question
// back for every removal.
TEST_F(Browser, NotAskingNeverCoversHiddenGroupsAndTheEditMenuAsksAgain)
{
    const Groups groups{maker.group({"a.png", "b.png"}), maker.group({"c.png", "d.png"})};
    KeepChoices::setConfirmsTrashRemoval(false);
    show(groups);
    QTest::keyClicks(control<QLineEdit>("searchField"), QStringLiteral("b.png"));
    QTest::mouseClick(&removeButton(), Qt::LeftButton);
    RemovalConfirmation *dialog = waitForConfirmation(browser.window());
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    // The search hides the second group, and its checked picture is what would have gone without a
    // question. Rejecting the dialog must leave it on disk.
    EXPECT_TRUE(QFile::exists(checkedPaths(*groups[1]).value(0)));

    auto *ask = browser.menuBar()->findChild<QAction *>(QStringLiteral("actionAskBeforeTrash"));
    ASSERT_NE(ask, nullptr);
    // Triggering a checkable item flips it, and its starting state depends on when the menu last
    // took it from the settings. Unchecked first, without triggering anything, it surely ends up
    // checked.
    ask->setChecked(false);
    ask->trigger();
    EXPECT_TRUE(KeepChoices::confirmsTrashRemoval());
    control<QLineEdit>("searchField")->clear();
    QTest::mouseClick(&removeButton(), Qt::LeftButton);
    dialog = waitForConfirmation(browser.window());
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
}

// The heading counts what goes: the best picture the guard keeps of a
// fully checked group is not among them.
TEST_F(Browser, TheHeadingCountsOnlyWhatTheGuardLetsGo)
{
    const Groups groups{maker.group({"a.png", "b.png", "c.png"})};
    // The maker has checked the other two, so now all three are. The guard holds one back, and the
    // heading says 2; with the guard switched off it says 3 at once, while the dialog stays open.
    groups[0]->imageAtIndex(0)->setFlagSelected(true);
    show(groups);
    QTest::mouseClick(&removeButton(), Qt::LeftButton);
    RemovalConfirmation *dialog = waitForConfirmation(browser.window());
    ASSERT_NE(dialog, nullptr);
    auto *heading = dialog->findChild<QLabel *>(QStringLiteral("heading"));
    EXPECT_TRUE(heading->text().startsWith(QStringLiteral("Remove 2 checked pictures"))) << heading->text().toStdString();
    dialog->findChild<QCheckBox *>(QStringLiteral("keepBestOfEmptiedGroups"))->setChecked(false);
    EXPECT_TRUE(heading->text().startsWith(QStringLiteral("Remove 3 checked pictures"))) << heading->text().toStdString();
    dialog->reject();
}

struct WarningTextCase {
    const char *name;
    RemovalPlan plan;
    std::uint64_t scanned;
    QString warning;
};

// Builds the dialog straight from a plan, without the browser. A removal of library size can then
// be tested without any picture files, and no SetUp is needed.
class SweepingWarning : public ::testing::TestWithParam<WarningTextCase> {};

// What the first line says of a library-sized removal, with its thousands
// grouped.
TEST_P(SweepingWarning, TellsTheShareAndTheLargeGroups)
{
    const WarningTextCase &c = GetParam();
    RemovalConfirmation dialog(nullptr, c.plan, c.plan, c.scanned, EngRemovalDestination::trashOrDeletion(true));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("sweeping"))->text(), c.warning);
    // Cancel is the default button of a sweeping removal, so that Enter doesn't start it.
    EXPECT_TRUE(dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"))->isDefault());
    // The expected count is written in English style whatever the locale of the machine, so 1540
    // must appear as 1,540.
    EXPECT_TRUE(dialog.findChild<QLabel *>(QStringLiteral("heading"))->text().startsWith(
        QStringLiteral("Remove %1 checked").arg(QLocale(QLocale::English).toString(qulonglong(c.plan.count)))));
}

// The first value of a plan is the number of pictures to remove; the last two are the number of
// groups over 100 pictures and the size of the largest. 1,540 of 1,541 gives both sentences. 300
// of 5,000 is a small share, so only the two large groups are told.
INSTANTIATE_TEST_SUITE_P(
    Plans, SweepingWarning,
    ::testing::Values(
        WarningTextCase{"OneGroupOfTheWholeLibrary", {1540, 1 << 20, 0, 0, 1, 1541}, 1541,
                        QStringLiteral("This removes 1,540 of the 1,541 pictures scanned. One group holds 1,541 "
                                       "pictures: it may join pictures that are not copies.")},
        WarningTextCase{"SeveralLargeGroups", {300, 1 << 20, 0, 0, 2, 250}, 5000,
                        QStringLiteral("2 groups hold more than 100 pictures, the largest 250: they may join "
                                       "pictures that are not copies.")}),
    [](const auto &instance) { return std::string(instance.param.name); });

// A picture in a preferred folder says so in its row, though no tile shows
// the folder and the preference did not decide its mark.
TEST_F(Browser, APictureInAPreferredFolderSaysSo)
{
    const Groups groups{maker.group({"a.png", "b.png"})};
    // The maker puts both pictures into one folder, so preferring the folder of the first must
    // show in every row.
    const QString folder = QFileInfo(groups[0]->imageAtIndex(0)->pathfile()).absolutePath();
    KeepChoices::setPreferredFolder(folder, true);
    show(groups);
    for (std::uint64_t row = 0; row < detailList().numberOfImages(); ++row)
        EXPECT_TRUE(browser.imageListView_keepReasonAtIndex(&detailList(), row)
                        .endsWith(QStringLiteral("in a preferred folder")))
            << row;
    // The preference is stored and would reach later tests, so it is taken back. The reason is
    // asked for again without a new result: it follows the preference as it is now.
    KeepChoices::setPreferredFolder(folder, false);
    EXPECT_FALSE(browser.imageListView_keepReasonAtIndex(&detailList(), 0).contains(QStringLiteral("preferred")));
}

// The viewers opened from the results go with them.
TEST_F(Browser, CtrlWClosesTheWindowAndItsViewers)
{
    const Groups groups{maker.group({"a.png", "b.png"})};
    show(groups);
    const QPointer<PictureViewerWindow> viewer = PictureViewerWindow::open(groups[0]->imageAtIndex(0)->pathfile());
    ASSERT_NE(viewer, nullptr);
    // Opening the viewer may have made its window the active one. Ctrl+W must go to the browser,
    // or it would close the viewer alone.
    browser.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));
    groupList().setFocus();
    pressKey(Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(browser.window()->isVisible());
    // A closed viewer is deleted by the event loop and not within the key press. The guarded
    // pointer turns null when that has happened, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.isNull(); }));
}

} // namespace
} // namespace apptest
