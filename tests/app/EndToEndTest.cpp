// One session as a person has it, through the real windows and input: drop
// a folder, scan, browse the group found, remove its checked pictures to the
// Trash, come back to the main window, and scan again.
#include "AppFixture.h"
#include "GroupFixtures.h"
#include "RemovalDialogs.h"

#include "app/DupScanProcessViewCtrl.h"
#include "app/DupSimilarImagesBrowserWndCtrl.h"
#include "app/GroupingChoice.h"
#include "app/KeepChoices.h"
#include "app/RemovalJournal.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "tests/support/JsonSchemaCheck.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/ViewInput.h"

#include "views/DupFolderBrowserView.h"
#include "views/DupImageListView.h"
#include "views/DupSimilarImagesListView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPointer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cstdlib>
#include <map>

namespace apptest {
namespace {

// An upper bound, not a delay: the waits end as soon as their condition holds, so a large value
// costs time only when a test fails. It bounds removals as well as scans.
constexpr int kScanTimeoutMs = 60000;
// Test pictures are square, kSide pixels wide, made of blocks kBlock pixels wide: 48 / 6 gives
// eight blocks a side. writeScene keeps that count of eight at other sizes, so change these two
// values together.
constexpr int kSide = 48;
constexpr int kBlock = 6;

// The variable has to be set. An unset one gives an empty string, and the paths the tests build
// from it would then start at the root, such as "/Trash".
QString homeFolder(const char *variable)
{
    return QString::fromLocal8Bit(std::getenv(variable));
}

// Three copies of one picture, its mirror image and an unrelated picture.
QString fixtureFolder(const ts::TempDir &dir)
{
    // The scanned folder is a child of the temporary one, so whatever else a test puts beside it
    // stays out of the scan. The returned path is usable while `dir` lasts.
    const std::filesystem::path folder = std::filesystem::path(dir.path()) / "holiday";
    std::filesystem::create_directories(folder);
    const ts::PixelFunction picture = ts::blocks(1, kBlock);
    ts::writePicture((folder / "copy0.png").string(), kSide, kSide, ts::Format::Png, picture);
    // Byte-for-byte copies of one file, while the mirror below is encoded on its own: the group
    // the tests expect therefore has to come from comparing pictures, not just file contents.
    for (const char *copy : {"copy1.png", "copy2.png"})
        std::filesystem::copy_file(folder / "copy0.png", folder / copy);
    ts::writePicture((folder / "mirror.png").string(), kSide, kSide, ts::Format::Png, ts::mirrored(picture, kSide));
    ts::writePicture((folder / "other.png").string(), kSide, kSide, ts::Format::Png, ts::blocks(77, kBlock));
    return QString::fromStdString(folder.string());
}

// Call this while the files still exist: QFileInfo gives size 0 for a file that is gone, so a sum
// taken after the removal would be too small. The total goes through the list's own formatter, so
// the comparison checks the sum and not the way sizes are written.
QString sizeTextOfFiles(const QStringList &paths)
{
    std::uint64_t size = 0;
    for (const QString &path : paths)
        size += std::uint64_t(QFileInfo(path).size());
    return DupSimilarImagesListView::formatSize(size);
}

// Sub-folders and hidden files are left out, and the names come sorted, so expected lists must be
// sorted too. A folder that does not exist gives an empty list, just as an empty folder does.
QStringList fileNamesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The settings and the removal history a session starts from, whatever an
// earlier run left.
void resetKeepChoices()
{
    // These settings outlive a test. The grouping and the protected folders are not reset here: a
    // test that depends on the grouping sets it first, and the one that protects a folder
    // unprotects it at its end.
    KeepChoices::setKeptAfterScan(KeepChoices::KeptAfterScan::BestCopy);
    KeepChoices::setConfirmsTrashRemoval(true);
    QFile::remove(RemovalJournal::defaultLocation());
}

// The steps build on each other: the paths checked after the first scan are the ones looked for in
// the Trash, and the two pictures left on disk are what the second scan reads. Asserts guard the
// steps whose failure would make the later ones meaningless.
TEST(EndToEnd, ScanBrowseRemoveToTheTrashAndScanAgain)
{
    Identity identity;
    resetKeepChoices();
    // The Trash is emptied first because its whole contents are compared with the removed names
    // later; a file left by an earlier run would break that comparison.
    const QString trash = homeFolder("XDG_DATA_HOME") + QStringLiteral("/Trash");
    QDir(trash).removeRecursively();
    // On the home's device, so removed pictures go to the home's Trash.
    ts::TempDir dir(homeFolder("HOME").toStdString());
    const QString folder = fixtureFolder(dir);

    // The browser is shared by the tests of this process, so its window state carries over. A test
    // must leave it closed, or the next one's wait for a visible browser would end before its scan
    // had.
    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    // The recorders go with the test: the controllers they listen to stay.
    QObject recorders;
    QStringList summaries;
    QObject::connect(&browser, &DupSimilarImagesBrowserWndCtrl::tipsForCheckedItemsChanged, &recorders,
                     [&](const QString &tips) { summaries.append(tips); });
    // Repeats left out: the overlay says "Waiting..." when it loads and again when the scan starts.
    QStringList overlayTexts;
    QObject::connect(&DupScanProcessViewCtrl::shareProcessViewCtrl(), &DupScanProcessViewCtrl::processTipsChanged,
                     &recorders, [&](const QString &tips) {
                         if (overlayTexts.isEmpty() || overlayTexts.last() != tips)
                             overlayTexts.append(tips);
                     });
    // Alerts are recorded here for comparison at the end. The object is declared before the layout
    // that receives it, and so is destroyed after it.
    RecordingAlerts alerts;
    MainWindowLayout layout(browser, alerts);
    QMainWindow &window = layout.window();
    window.resize(900, 640);
    ts::showAndWait(window);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Dropped from the file manager.
    ASSERT_TRUE(ts::dragAndDrop(*layout.ui().folderListView,
                                *ts::uriList({QUrl::fromLocalFile(folder).toEncoded()}))
                    .dropAccepted);
    ASSERT_EQ(layout.appDelegate().folders(), QStringList{folder});

    QTest::mouseClick(layout.ui().startButton, Qt::LeftButton);
    // The scan reports through the event loop, which this wait keeps running. The browser window
    // appearing is the sign that the scan has ended and found something to show.
    QTRY_VERIFY_WITH_TIMEOUT(browser.window()->isVisible(), kScanTimeoutMs);
    // Two texts at least, the waiting one and one progress text, or the checks of the first, the
    // middle and the last would have nothing to work on.
    ASSERT_GE(overlayTexts.size(), 2);
    EXPECT_EQ(overlayTexts.first(), QStringLiteral("Waiting..."));
    // The ranges follow from the fixture: five files are scanned, and the final count of 3 is one
    // less than the four pictures of the group. The optional "s" lets a count of one read "1
    // similar picture".
    const QRegularExpression progress(QStringLiteral("^[0-3] similar pictures? found among the [1-5] scanned\\.\\.\\.$"));
    for (const QString &text : overlayTexts.mid(1))
        EXPECT_TRUE(progress.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(overlayTexts.last(), QStringLiteral("3 similar pictures found among the 5 scanned..."));
    EXPECT_FALSE(window.isVisible());

    // One group: the copies and the mirror, which joins by its colours.
    auto *groupList = browser.window()->findChild<DupSimilarImagesListView *>("similarImagesListView");
    ASSERT_EQ(groupList->numberOfItems(), 1u);
    const std::shared_ptr<EngSimilarImages> group = groupList->itemAtIndex(0);
    EXPECT_EQ(group->numberOfImages(), 4u);
    EXPECT_FALSE(group->description().contains(QLatin1String("other.png")));
    // Taken now and kept as plain paths, because the removal changes the group and these paths are
    // what the Trash is compared with. Three of the four are checked, since one picture of the
    // group is kept.
    const QStringList checked = checkedPaths(*group);
    ASSERT_EQ(checked.size(), 3);
    const QString summary = QStringLiteral("3 pictures checked, occupying %1 of disk space.").arg(sizeTextOfFiles(checked));
    EXPECT_EQ(browser.window()->findChild<QLabel *>("tipsForCheckedItems")->text(), summary);
    // The whole list is compared, so a repeated or an extra announcement would fail as well as a
    // wrong one.
    EXPECT_EQ(summaries, (QStringList{"No item checked.", summary}));

    // The browser is the key window: the main window's help waits, contact does not.
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));
    EXPECT_FALSE(window.findChild<QAction *>("actionShowHelp")->isEnabled());
    EXPECT_TRUE(window.findChild<QAction *>("actionContactUs")->isEnabled());

    // The spy has to be in place before the click, so that no removal signal goes by unrecorded.
    QSignalSpy removed(&browser, &DupSimilarImagesBrowserWndCtrl::removalFinished);
    QTest::mouseClick(browser.window()->findChild<QPushButton *>("btnRemove"), Qt::LeftButton);
    confirmRemoval(browser.window());
    // wait() answers to signals that arrive while it runs, not to earlier ones, so this relies on
    // the removal finishing after confirmRemoval has returned.
    ASSERT_TRUE(removed.wait(kScanTimeoutMs));

    QStringList checkedNames;
    for (const QString &path : checked)
        checkedNames.append(QFileInfo(path).fileName());
    // The group's order need not be alphabetical, while fileNamesIn returns sorted names.
    checkedNames.sort();
    EXPECT_EQ(fileNamesIn(trash + QStringLiteral("/files")), checkedNames);
    for (const QString &path : checked) {
        // The Trash keeps a record beside each file, named like the file plus ".trashinfo". The
        // names can be used unchanged because the Trash was empty and the checked names differ
        // from one another.
        QFile info(trash + QStringLiteral("/info/") + QFileInfo(path).fileName() + QStringLiteral(".trashinfo"));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << path.toStdString();
        // The record holds the original path percent-encoded, with the slashes left as they are: a
        // folder called "my trip" would appear as "my%20trip". Comparing with the plain path would
        // fail for such names.
        EXPECT_TRUE(info.readAll().contains("Path=" + QUrl::toPercentEncoding(path, "/"))) << path.toStdString();
    }
    const QStringList kept = fileNamesIn(folder);
    // Five files less the three removed. Which picture of the group stayed is not fixed here, so
    // only the unrelated one is checked by name.
    EXPECT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept.contains(QStringLiteral("other.png")));
    // With three of its four pictures gone the group has no duplicates left, and it leaves the
    // list.
    EXPECT_EQ(groupList->numberOfItems(), 0u);
    // Zero after a removal is worded differently from the "No item checked." seen when the group
    // was first shown.
    EXPECT_EQ(summaries.last(), QStringLiteral("0 pictures checked, occupying 0B of disk space."));

    browser.window()->close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(layout.appDelegate().folders(), QStringList{folder});
    EXPECT_EQ(layout.ui().folderBrowserView->numberOfFloders(), 1u);

    // What is left holds no duplicates.
    QSignalSpy scanning(&layout.appDelegate(), &AppDelegate::isScaningChanged);
    QTest::mouseClick(layout.ui().startButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(scanning.count() == 2, kScanTimeoutMs);
    // The whole record is compared, so this also proves that the first scan and the removal raised
    // no alert. Both pictures count as remembered because the first scan had already read them.
    EXPECT_EQ(alerts.shown, (std::vector<Alert>{{"No similar pictures were found.",
                                                 "2 pictures were scanned (2 remembered); no two are alike."}}));
    EXPECT_FALSE(browser.window()->isVisible());
    EXPECT_TRUE(window.isVisible());
}

// Two looks of one scene: the same blocks at `side` pixels.
void writeScene(const std::filesystem::path &path, int side)
{
    // The block size grows with the picture: 48 / 8 = 6 and 96 / 8 = 12 pixels, so both sizes show
    // the same eight blocks a side. Use a multiple of 8, because the division drops the remainder.
    ts::writePicture(path.string(), side, side, ts::Format::Png, ts::blocks(5, side / 8));
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Takes the list by value, so that a braced list can be passed and sorted in place.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// A key pressed on the keyboard goes to the widget with the focus.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // There must be a widget with the focus, so callers wait for the window to be active and call
    // setFocus() first.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Sorted, so that the result can be compared without depending on the order of the group's
// pictures.
QStringList checkedNames(EngSimilarImages &group)
{
    QStringList names;
    for (const QString &path : checkedPaths(group))
        names.append(fileName(path));
    names.sort();
    return names;
}

// The group of the list whose description holds the name.
std::shared_ptr<EngSimilarImages> listedGroupWith(DupSimilarImagesListView &list, const QString &name)
{
    // The first match wins, so the name should occur in one group only. Callers have to check for
    // null before using the result.
    for (std::uint64_t i = 0; i < list.numberOfItems(); ++i)
        if (list.itemAtIndex(i)->description().contains(name))
            return list.itemAtIndex(i);
    return nullptr;
}

// The copy found first is a small one: the default keeps the large one;
// removal asks, reports what stayed in a read-only folder and why, Undo puts
// everything back, and a fully checked group keeps its best picture.
TEST(EndToEnd, KeepTheBestCopyRemoveWithConfirmationReportAndUndo)
{
    // Two groups are set up for two outcomes: the beach pictures can be removed and put back,
    // while the stones sit in a sub-folder that turns read-only during the removal.
    Identity identity;
    resetKeepChoices();
    const QString trash = homeFolder("XDG_DATA_HOME") + QStringLiteral("/Trash");
    QDir(trash).removeRecursively();
    ts::TempDir dir(homeFolder("HOME").toStdString());
    const std::filesystem::path album = std::filesystem::path(dir.path()) / "album";
    const std::filesystem::path locked = album / "locked";
    std::filesystem::create_directories(locked);

    // The walk meets names in the order the folder lists them: the first name
    // listed gets a small copy, so the grouping rule would keep that one.
    for (const char *name : {"beach-a.png", "beach-b.png", "beach-c.png"})
        ts::writeBytes((album / name).string(), "");
    // The filter leaves the locked folder out of the count. Writing the pictures afterwards reuses
    // the names already there, so each name gets its role from this listing: small, large, small.
    const QStringList listed = platform::FileSystem::directoryEntries(QString::fromStdString(album.string()))
                                   .filter(QStringLiteral("beach"));
    ASSERT_EQ(listed.size(), 3);
    const QString firstFound = listed[0], original = listed[1], secondSmall = listed[2];
    writeScene(album / firstFound.toStdString(), 48);
    writeScene(album / original.toStdString(), 96);
    writeScene(album / secondSmall.toStdString(), 48);
    ts::writePicture((locked / "stone-1.png").string(), kSide, kSide, ts::Format::Png, ts::blocks(9, kBlock));
    std::filesystem::copy_file(locked / "stone-1.png", locked / "stone-2.png");

    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    RecordingAlerts alerts;
    MainWindowLayout layout(browser, alerts);
    QMainWindow &window = layout.window();
    ts::showAndWait(window);
    layout.appDelegate().dragFolders({QString::fromStdString(album.string())});
    // The stones lie in the locked sub-folder, so without this only the beach group would be
    // found.
    layout.appDelegate().setRecursive(true);
    QTest::mouseClick(layout.ui().startButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(browser.window()->isVisible(), kScanTimeoutMs);
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));

    auto *groupList = browser.window()->findChild<DupSimilarImagesListView *>("similarImagesListView");
    ASSERT_EQ(groupList->numberOfItems(), 2u);
    const auto beach = listedGroupWith(*groupList, QStringLiteral("beach"));
    const auto stones = listedGroupWith(*groupList, QStringLiteral("stone"));
    ASSERT_TRUE(beach && stones);
    // This confirms the setup: the group starts with a small picture. Only then does the next
    // check show that the larger picture is kept for its quality and not for its place.
    ASSERT_EQ(fileName(beach->imageAtIndex(0)->pathfile()), firstFound);
    EXPECT_EQ(checkedNames(*beach), (QStringList{firstFound, secondSmall}));
    EXPECT_EQ(checkedPaths(*stones).size(), 1);
    // The stone whose removal is going to fail. value(0) gives an empty string when nothing is
    // checked, where an index would stop the program.
    const QString stuck = checkedPaths(*stones).value(0);

    // Remove Checked asks first; the read-only folder keeps its picture.
    // The keys go to the group list: the search field has keys of its own.
    groupList->setFocus();
    QSignalSpy removed(&browser, &DupSimilarImagesBrowserWndCtrl::removalFinished);
    {
        // Moving a file away needs write permission on its folder, not on the file itself. The
        // guard's scope takes in the wait for removalFinished, because the files are moved during
        // that wait.
        const ts::ReadOnlyFolder readOnly(locked.string());
        pressKey(Qt::Key_Delete);
        RemovalConfirmation *confirmation = waitForConfirmation(browser.window());
        ASSERT_NE(confirmation, nullptr);
        // Three are the two small beach pictures and one stone.
        EXPECT_TRUE(confirmation->findChild<QLabel *>("heading")->text().startsWith(QStringLiteral("Remove 3 checked pictures")));
        // isVisibleTo asks whether the label itself is hidden within the dialog, whatever the
        // dialog's own state. It is hidden because both groups would keep a picture.
        EXPECT_FALSE(confirmation->findChild<QLabel *>("emptied")->isVisibleTo(confirmation));
        confirmRemoval(browser.window());
        ASSERT_TRUE(removed.wait(kScanTimeoutMs));
    }
    EXPECT_EQ(fileNamesIn(trash + QStringLiteral("/files")), sorted({firstFound, secondSmall}));
    EXPECT_TRUE(QFile::exists(QString::fromStdString((album / original.toStdString()).string())));
    EXPECT_TRUE(QFile::exists(stuck));
    // The line counts the pictures that were moved, two of the three; the one that stayed is told
    // of in a box of its own.
    EXPECT_EQ(browser.reportLine(), QStringLiteral("2 pictures moved to the Trash — <a href=\"undo\">Undo</a>"));
    QMessageBox *failures = waitForFailureList(browser.window());
    ASSERT_NE(failures, nullptr);
    EXPECT_EQ(failures->informativeText(), QStringLiteral("%1 — no permission").arg(stuck));
    QTest::mouseClick(failures->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_EQ(beach->numberOfImages(), 1u);
    // A picture that could not be removed stays in its group and stays checked.
    EXPECT_EQ(checkedPaths(*stones), QStringList{stuck});

    // Undo: both back in place, in their group, checked as before.
    QSignalSpy undone(&browser, &DupSimilarImagesBrowserWndCtrl::undoFinished);
    // The failure list is modal, so the browser cannot take the keyboard until it has gone.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    browser.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));
    groupList->setFocus();
    pressKey(Qt::Key_Z, Qt::ControlModifier);
    // No wait here: the undo is expected to finish while the key press is handled, unlike the
    // removal.
    ASSERT_EQ(undone.count(), 1);
    // Both halves of the Trash entry have to go, the file and its record.
    EXPECT_TRUE(fileNamesIn(trash + QStringLiteral("/files")).isEmpty());
    EXPECT_TRUE(fileNamesIn(trash + QStringLiteral("/info")).isEmpty());
    EXPECT_EQ(beach->numberOfImages(), 3u);
    EXPECT_EQ(checkedNames(*beach), (QStringList{firstFound, secondSmall}));
    EXPECT_EQ(browser.reportLine(), QStringLiteral("2 pictures put back from the Trash"));

    // Every picture of the beach checked: the guard keeps the original.
    pressKey(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(checkedPaths(*stones).isEmpty());
    // There are two groups, so the beach is in row 1 if it is not in row 0. Selecting its row
    // keeps the inversion away from the stones, which is why the dialog speaks of one group.
    const std::uint64_t beachRow = groupList->itemAtIndex(0) == beach ? 0 : 1;
    browser.similarImagesListView_setSelection(groupList, platform::IndexSet::withRange(beachRow, 1));
    pressKey(Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(checkedPaths(*beach).size(), 3);
    QTest::mouseClick(browser.window()->findChild<QPushButton *>("btnRemove"), Qt::LeftButton);
    RemovalConfirmation *confirmation = waitForConfirmation(browser.window());
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->findChild<QLabel *>("emptied")->text(), QStringLiteral("1 group would lose every picture."));
    // The option is on without being touched, so confirming removes two of the three checked
    // pictures and leaves the large one.
    EXPECT_TRUE(confirmation->findChild<QCheckBox *>("keepBestOfEmptiedGroups")->isChecked());
    confirmRemoval(browser.window());
    ASSERT_TRUE(removed.wait(kScanTimeoutMs));
    EXPECT_EQ(fileNamesIn(trash + QStringLiteral("/files")), sorted({firstFound, secondSmall}));
    EXPECT_EQ(fileNamesIn(QString::fromStdString(album.string())), QStringList{original});

    // A new result drops the line, not the Undo: the files come back to
    // their folder, though not into the groups shown, which never had them.
    browser.browserSimilarImages({stones});
    EXPECT_TRUE(browser.reportLine().isEmpty());
    groupList->setFocus();
    pressKey(Qt::Key_Z, Qt::ControlModifier);
    // The count goes from 1 to 2 on the same spy, again without waiting.
    EXPECT_EQ(undone.count(), 2);
    EXPECT_TRUE(fileNamesIn(trash + QStringLiteral("/files")).isEmpty());
    EXPECT_EQ(fileNamesIn(QString::fromStdString(album.string())), sorted({firstFound, original, secondSmall}));
    // Still just the stones that were handed in: putting files back adds no group to a result that
    // did not have it.
    EXPECT_EQ(groupList->numberOfItems(), 1u);
    // The browser outlives the test, so it is closed for the next one, which waits for it to
    // appear.
    browser.window()->close();
}

// A folder protected from its tile's menu: its picture is never checked,
// whatever the commands and keys ask, Remove leaves it on disk, and a group
// of protected pictures alone is not shown.
TEST(EndToEnd, AProtectedPictureIsUntouchedByInvertSpaceAndRemove)
{
    // The beach group mixes one protected picture with two loose copies, so it can still be
    // reduced; the stones are both in the protected folder and have nothing that could be removed.
    Identity identity;
    resetKeepChoices();
    const QString trash = homeFolder("XDG_DATA_HOME") + QStringLiteral("/Trash");
    QDir(trash).removeRecursively();
    ts::TempDir dir(homeFolder("HOME").toStdString());
    const std::filesystem::path keep = std::filesystem::path(dir.path()) / "keep";
    const std::filesystem::path loose = std::filesystem::path(dir.path()) / "loose";
    std::filesystem::create_directories(keep);
    std::filesystem::create_directories(loose);
    ts::writePicture((keep / "beach.png").string(), kSide, kSide, ts::Format::Png, ts::blocks(1, kBlock));
    for (const char *copy : {"beach-1.png", "beach-2.png"})
        std::filesystem::copy_file(keep / "beach.png", loose / copy);
    ts::writePicture((keep / "stone-1.png").string(), kSide, kSide, ts::Format::Png, ts::blocks(9, kBlock));
    std::filesystem::copy_file(keep / "stone-1.png", keep / "stone-2.png");
    const QString keepFolder = QString::fromStdString(keep.string());
    const QString keptBeach = keepFolder + QStringLiteral("/beach.png");

    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    RecordingAlerts alerts;
    MainWindowLayout layout(browser, alerts);
    QMainWindow &window = layout.window();
    ts::showAndWait(window);
    layout.appDelegate().dragFolders({keepFolder, QString::fromStdString(loose.string())});
    // The tile is looked up by its path instead of assuming the drop order; indexOf gives -1 when
    // the folder was not added.
    const auto keepTile = layout.appDelegate().folders().indexOf(keepFolder);
    ASSERT_GE(keepTile, 0);
    DupFolderBrowserView &strip = *layout.ui().folderBrowserView;
    const platform::Rect tile = strip.rectForFolderAtIndex(keepTile);
    ts::rightClick(strip, {tile.minX() + tile.width() / 2, tile.minY() + tile.height() / 2});
    QMenu *menu = ts::popUpMenu();
    ASSERT_NE(menu, nullptr);
    QAction *protect = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Protect Pictures Here"))
            protect = action;
    // Closed before the assert below, which would otherwise return with the menu still open. The
    // action is triggered after the menu has closed.
    ts::closePopUp();
    ASSERT_NE(protect, nullptr);
    protect->trigger();
    EXPECT_TRUE(KeepChoices::isProtectedFolder(keepFolder));
    EXPECT_TRUE(layout.appDelegate().folderBrowserView_isProtectedAtIndex(&strip, keepTile));

    QTest::mouseClick(layout.ui().startButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(browser.window()->isVisible(), kScanTimeoutMs);
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));
    auto *groupList = browser.window()->findChild<DupSimilarImagesListView *>("similarImagesListView");
    auto *pictureList = browser.window()->findChild<DupImageListView *>("detailImageListView");
    ASSERT_EQ(groupList->numberOfItems(), 1u); // the stones, all protected, are not shown
    const auto beach = listedGroupWith(*groupList, QStringLiteral("beach"));
    ASSERT_TRUE(beach);
    ASSERT_EQ(beach->numberOfImages(), 3u);
    EXPECT_FALSE(checkedPaths(*beach).contains(keptBeach));
    // Finds the row of the protected picture, whose place in the group is not fixed. Row 0 is also
    // the answer when it is not found, so the assert after the lambda confirms the path.
    const auto keptRow = [&] {
        for (std::uint64_t row = 0; row < beach->numberOfImages(); ++row)
            if (pictureList->imageSignatureAtIndex(row)->pathfile() == keptBeach)
                return row;
        return std::uint64_t(0);
    }();
    ASSERT_EQ(pictureList->imageSignatureAtIndex(keptRow)->pathfile(), keptBeach);
    EXPECT_TRUE(browser.imageListView_keepReasonAtIndex(pictureList, keptRow).contains("in a protected folder"));
    const QList<QAction *> pictureMenu = browser.imageListView_actionsForItemAtIndex(pictureList, keptRow);
    ASSERT_FALSE(pictureMenu.isEmpty());
    EXPECT_FALSE(pictureMenu.front()->isEnabled()); // Check

    groupList->setFocus();
    browser.similarImagesListView_setSelection(groupList, platform::IndexSet{0});
    // Twice, because one inversion turns the loose copies one way and the next turns them back;
    // the protected picture must stay unchecked after both.
    for (int time = 0; time < 2; ++time) {
        pressKey(Qt::Key_I, Qt::ControlModifier);
        EXPECT_FALSE(checkedPaths(*beach).contains(keptBeach));
    }
    // Clears the checks, so that the Space presses below start from a known state.
    pressKey(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);

    // Space on every row checks the two others; the list counts them as all.
    pictureList->setFocus();
    pictureList->setSelectionAtIndexset(platform::IndexSet::withRange(0, 3));
    // Space acts on all the selected rows together. The three presses check, uncheck and check the
    // two loose copies again, which leaves them ready for the removal.
    pressKey(Qt::Key_Space);
    EXPECT_EQ(checkedNames(*beach), (QStringList{"beach-1.png", "beach-2.png"}));
    EXPECT_EQ(pictureList->stateForHeadCheck(), DupImageListView::AllChecked);
    pressKey(Qt::Key_Space);
    EXPECT_TRUE(checkedPaths(*beach).isEmpty());
    pressKey(Qt::Key_Space);

    groupList->setFocus();
    QSignalSpy removed(&browser, &DupSimilarImagesBrowserWndCtrl::removalFinished);
    pressKey(Qt::Key_Delete);
    RemovalConfirmation *confirmation = waitForConfirmation(browser.window());
    ASSERT_NE(confirmation, nullptr);
    EXPECT_TRUE(confirmation->findChild<QLabel *>("heading")->text().startsWith(QStringLiteral("Remove 2 checked pictures")));
    confirmRemoval(browser.window());
    ASSERT_TRUE(removed.wait(kScanTimeoutMs));
    EXPECT_EQ(fileNamesIn(trash + QStringLiteral("/files")), (QStringList{"beach-1.png", "beach-2.png"}));
    EXPECT_EQ(fileNamesIn(keepFolder), (QStringList{"beach.png", "stone-1.png", "stone-2.png"}));
    // resetKeepChoices does not touch protection, so the setting is taken back here.
    KeepChoices::setProtectedFolder(keepFolder, false);
    browser.window()->close();
}

// Each picture's row tells why it is kept or checked; choosing the other
// grouping while the groups are shown scans the same folders again with it.
TEST(EndToEnd, ReasonsInTheRowsAndTheOtherGroupingScansAgain)
{
    Identity identity;
    resetKeepChoices();
    // Set before the scan, because the choice is remembered from earlier and resetKeepChoices
    // leaves it alone.
    GroupingChoice::setGrouping(GroupingChoice::Grouping::WholePhotos);
    ts::TempDir dir(homeFolder("HOME").toStdString());
    const QString folder = fixtureFolder(dir);
    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    RecordingAlerts alerts;
    MainWindowLayout layout(browser, alerts);
    QMainWindow &window = layout.window();
    ts::showAndWait(window);
    AppDelegate &app = layout.appDelegate();
    app.dragFolders({folder});
    QTest::mouseClick(layout.ui().startButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(browser.window()->isVisible(), kScanTimeoutMs);
    // The scan's own context is asked, not the setting, to show which grouping the result was made
    // with.
    EXPECT_EQ(app.similarContext()->grouping(), GroupingChoice::Grouping::WholePhotos);

    auto *rows = browser.window()->findChild<DupImageListView *>("detailImageListView");
    ASSERT_EQ(rows->numberOfImages(), 4u);
    for (std::uint64_t i = 0; i < rows->numberOfImages(); ++i) {
        const QString reason = rows->keepReasonAtIndex(i);
        EXPECT_FALSE(reason.isEmpty()) << i;
        // The reason and the check mark must agree: a text starting with "kept" belongs to an
        // unchecked picture, and a checked one has to start otherwise.
        EXPECT_EQ(reason.startsWith(QLatin1String("kept")), !rows->imageSignatureAtIndex(i)->flagSelected())
            << reason.toStdString();
    }

    // Connected after the first scan, so that scan is not counted. Each later one adds two
    // changes: 2 after the first regrouping and 4 after the second.
    QSignalSpy scanning(&app, &AppDelegate::isScaningChanged);
    QAction *asFound = browser.groupingChoice().actions().at(1);
    asFound->trigger();
    EXPECT_TRUE(asFound->isChecked());
    EXPECT_FALSE(browser.window()->isVisible()) << "the main window shows the scan";
    EXPECT_TRUE(window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(scanning.count() == 2, kScanTimeoutMs);
    EXPECT_EQ(app.similarContext()->grouping(), GroupingChoice::Grouping::AsFound);
    // A wait of its own, since the end of the scan and the browser's return need not come in the
    // same moment.
    QTRY_VERIFY(browser.window()->isVisible());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(rows->numberOfImages(), 4u);
    EXPECT_TRUE(alerts.shown.empty());

    // Going back also leaves the remembered grouping as it was when the test began scanning.
    browser.groupingChoice().actions().at(0)->trigger(); // and back, scanning again
    QTRY_VERIFY_WITH_TIMEOUT(scanning.count() == 4, kScanTimeoutMs);
    EXPECT_EQ(GroupingChoice::grouping(), GroupingChoice::Grouping::WholePhotos);
    QTRY_VERIFY(browser.window()->isVisible());
    browser.window()->close();
}

// Picks the file in the dialog File › Export Results… opens, as a person would.
void exportThroughTheMenu(DupSimilarImagesBrowserWndCtrl &browser, const QString &path)
{
    browser.menuBar()->findChild<QAction *>(QStringLiteral("actionExportResults"))->trigger();
    auto *dialog = browser.window()->findChild<QFileDialog *>(QStringLiteral("exportResultsDialog"));
    // A failed assert leaves this helper only, and the calling test goes on. It then fails on the
    // file that was not written.
    ASSERT_TRUE(dialog);
    QTRY_VERIFY(dialog->isVisible());
    dialog->selectFile(path);
    // The pointer turns null when the dialog is destroyed, which is how the last wait sees it go.
    // Without that wait a second export could find the old dialog by the same name.
    const QPointer<QFileDialog> closing(dialog);
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so QFileDialog's own version still runs.
    static_cast<QDialog *>(dialog)->accept(); // as the Save button does
    QTRY_VERIFY(!closing); // the dialog goes once it has been answered
}

// The same result is exported as JSON and as CSV and compared with the window's rows by path
// bytes, since a file name here need not be valid text.
TEST(EndToEnd, ExportedResultsMeetTheSchemaAndKeepEveryName)
{
    Identity identity;
    resetKeepChoices();
    // Two folders, so that the exported files do not land among the scanned ones.
    ts::TempDir dir(homeFolder("HOME").toStdString()), exported;
    const QString folder = fixtureFolder(dir);
    const std::string holiday = folder.toStdString();
    // Two awkward names: one holds a tab, followed by "here.png", and the other a lone byte that
    // is not valid UTF-8. The file system must accept both. With the fixture's group of four they
    // make the six rows expected below.
    for (const char *name : {"/tab\there.png", "/not-utf8-\xe9.png"})
        std::filesystem::copy_file(holiday + "/copy0.png", holiday + name);
    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    RecordingAlerts alerts;
    MainWindowLayout layout(browser, alerts);
    ts::showAndWait(layout.window());
    layout.appDelegate().dragFolders({folder});
    QTest::mouseClick(layout.ui().startButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(browser.window()->isVisible(), kScanTimeoutMs);
    auto *rows = browser.window()->findChild<DupImageListView *>("detailImageListView");
    ASSERT_EQ(rows->numberOfImages(), 6u);

    const QString json = QString::fromStdString(exported.file("results.json"));
    exportThroughTheMenu(browser, json);
    QFile written(json);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Unreadable JSON would give an empty object here, and the checks that follow would report it.
    const QJsonObject document = QJsonDocument::fromJson(written.readAll()).object();
    const QJsonObject schema = ts::resultsSchema();
    QStringList faults;
    ts::JsonSchemaCheck(schema).check(document, schema, "document", &faults);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    ASSERT_EQ(document["groups"].toArray().size(), 1);
    // Each picture's check mark, by its path's bytes, as the window shows it.
    std::map<QByteArray, bool> shown, found;
    int kept = 0;
    for (std::uint64_t i = 0; i < rows->numberOfImages(); ++i) {
        const auto picture = rows->imageSignatureAtIndex(i);
        shown[platform::pathToBytes(picture->pathfile())] = picture->flagSelected();
    }
    for (const QJsonValue &value : document["groups"][0]["pictures"].toArray()) {
        const QJsonObject picture = value.toObject();
        // A path that JSON text cannot carry comes as base64 in "pathBytes"; otherwise "path" is
        // enough. Both are brought back to bytes, so that they match the keys taken from the
        // window.
        found[picture.contains("pathBytes") ? QByteArray::fromBase64(picture["pathBytes"].toString().toLatin1())
                                            : picture["path"].toString().toUtf8()] = picture["checked"].toBool();
        // Adding the bool counts the kept pictures. A picture is either checked or kept, never
        // both or neither.
        kept += picture["kept"].toBool();
        EXPECT_NE(picture["checked"].toBool(), picture["kept"].toBool());
    }
    // Equal maps mean the same set of paths as well as the same marks, so a lost or altered name
    // fails here.
    EXPECT_EQ(found, shown);
    EXPECT_TRUE(found.count(QByteArray::fromStdString(holiday) + "/not-utf8-\xe9.png"));
    EXPECT_EQ(kept, 1);

    const QString csv = QString::fromStdString(exported.file("results.csv"));
    exportThroughTheMenu(browser, csv);
    // Read as bytes and not decoded, because the lone byte in one name would not survive as text.
    const std::string table = ts::readBytes(csv.toStdString());
    EXPECT_EQ(table.rfind("group,path,checked,kept,kept_reason,", 0), 0u) << table;
    EXPECT_NE(table.find(holiday + "/not-utf8-\xe9.png,"), std::string::npos) << "CSV keeps the bytes";

    // A file that cannot be written says why, and leaves nothing behind.
    EXPECT_FALSE(browser.exportResultsTo(QString::fromStdString(exported.file("missing/results.json"))));
    // The export call has already returned while its message is still open, so the box can be
    // found here and has to be closed by the test.
    auto *refused = browser.window()->findChild<QMessageBox *>(QStringLiteral("exportRefused"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->informativeText().isEmpty());
    refused->close();
    browser.window()->close();
}

// The folder changes between the two scans, so the new count shows that the shortcut read the disk
// again and did not just show the old result.
TEST(EndToEnd, CtrlRInTheResultsScansTheSameFoldersAgain)
{
    Identity identity;
    resetKeepChoices();
    ts::TempDir dir(homeFolder("HOME").toStdString());
    const QString folder = fixtureFolder(dir);
    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    RecordingAlerts alerts;
    MainWindowLayout layout(browser, alerts);
    ts::showAndWait(layout.window());
    AppDelegate &app = layout.appDelegate();
    app.dragFolders({folder});
    QTest::mouseClick(layout.ui().startButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(browser.window()->isVisible(), kScanTimeoutMs);
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));
    // A fifth copy arrives meanwhile: the rescan finds it.
    std::filesystem::copy_file(folder.toStdString() + "/copy0.png", folder.toStdString() + "/copy3.png");

    QSignalSpy scanning(&app, &AppDelegate::isScaningChanged);
    // The key goes to the window itself, so no particular list needs the focus.
    QTest::keyClick(browser.window(), Qt::Key_R, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(scanning.count() == 2, kScanTimeoutMs);
    QTRY_VERIFY(browser.window()->isVisible());
    EXPECT_EQ(app.folders(), QStringList{folder});
    auto *rows = browser.window()->findChild<DupImageListView *>("detailImageListView");
    // The group's four pictures and the copy added after the first scan. The list object is the
    // same one for both scans' results.
    EXPECT_EQ(rows->numberOfImages(), 5u);
    EXPECT_TRUE(alerts.shown.empty());
    browser.window()->close();
}

} // namespace
} // namespace apptest
