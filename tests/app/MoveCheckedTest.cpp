// File › Move Checked To… through the real windows: pictures of two scanned
// folders moved to another device keeping their folders, a taken name, Undo,
// a target the scan would find again, and a disk that fills up partway.
#include "AppFixture.h"
#include "GroupFixtures.h"
#include "RemovalDialogs.h"

#include "app/DupSimilarImagesBrowserWndCtrl.h"
#include "app/KeepChoices.h"
#include "app/RecentlyRemovedWindow.h"
#include "app/RemovalJournal.h"

#include "tests/support/MountedTmpfs.h"

#include "views/DupImageListView.h"
#include "views/DupSimilarImagesListView.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <cstdlib>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Moves checked pictures end to end: real files are written, scanned through the main window,
// moved from the results window and compared byte for byte with a snapshot taken beforehand. The
// snapshot maps each checked path to its contents, so the same call after a move, a refusal or an
// undo shows what changed. A test scans first, then asks for the move, through the menu or
// directly, and then confirms it, since each step uses the window the previous one opened. The
// results window is a shared instance that outlives a test, so the fixture resets the stored
// choices before and closes the window after.
constexpr int kScanTimeoutMs = 60000;
constexpr int kSide = 48;
constexpr int kBlock = 6;

std::string home()
{
    return std::getenv("HOME");
}

// Each checked picture's path and bytes, as the groups hold them.
std::map<QString, std::string> checkedFiles(DupSimilarImagesBrowserWndCtrl &browser)
{
    // Keyed by path, so the entries are sorted and the tests can take the first and last as two
    // different pictures. The bytes are read from disk at the time of the call.
    std::map<QString, std::string> files;
    for (const auto &group : browser.similarImagesItems())
        for (const QString &path : checkedPaths(*group))
            files[path] = ts::readBytes(path.toStdString());
    return files;
}

dev_t deviceOf(const std::string &path)
{
    struct stat status {};
    // 0 stands for a path that cannot be examined, which lets the caller tell a missing folder
    // from a real device.
    return ::stat(path.c_str(), &status) == 0 ? status.st_dev : dev_t(0);
}

// The results window of a scan of the folders, sub-folders included.
class MoveChecked : public ::testing::Test {
protected:
    Identity identity;
    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    RecordingAlerts alerts;
    // Has to stay below browser and alerts, which its initializer uses: members are built in the
    // order of declaration.
    MainWindowLayout layout{browser, alerts};
    // On the home's device; the targets are on a memory file system.
    ts::TempDir scanned{home()};
    ts::TempDir targets;

    void SetUp() override
    {
        // The expected counts rest on this choice: one picture of each group stays unchecked, so
        // three copies give two checked ones.
        KeepChoices::setKeptAfterScan(KeepChoices::KeptAfterScan::BestCopy);
        // With no journal left from before, the removals listed in Recently Removed are those of
        // the running test.
        QFile::remove(RemovalJournal::defaultLocation());
    }
    void TearDown() override
    {
        // A test that was skipped or stopped before its scan may never have shown the results
        // window.
        if (browser.window()->isVisible())
            browser.window()->close();
    }

    QString folder(const std::string &name) const
    {
        return QString::fromStdString(fs::path(scanned.path()) / name);
    }

    void scan(const QStringList &folders)
    {
        ts::showAndWait(layout.window());
        layout.appDelegate().dragFolders(folders);
        // Needed before the click, because the pictures may lie deeper than the dropped folder, as
        // in camera/2019.
        layout.appDelegate().setRecursive(true);
        QTest::mouseClick(layout.ui().startButton, Qt::LeftButton);
        // The results window becoming visible marks the end of the scan; up to 60 seconds are
        // allowed for it.
        QTRY_VERIFY_WITH_TIMEOUT(browser.window()->isVisible(), kScanTimeoutMs);
        ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));
    }

    // Chooses the folder in the dialog File › Move Checked To… opens, as a
    // person would, and confirms the move.
    void moveThroughTheMenu(const QString &target)
    {
        QAction *move = browser.menuBar()->findChild<QAction *>(QStringLiteral("actionMoveChecked"));
        // Triggering a disabled action does nothing, so this check fails here rather than later at
        // the missing dialog.
        ASSERT_TRUE(move && move->isEnabled());
        move->trigger();
        auto *dialog = browser.window()->findChild<QFileDialog *>(QStringLiteral("moveCheckedDialog"));
        ASSERT_TRUE(dialog);
        QTRY_VERIFY(dialog->isVisible());
        dialog->setDirectory(target);
        dialog->selectFile(target);
        // Becomes null when the dialog is destroyed, so the wait below never touches a dangling
        // pointer and leaves no old dialog to be found by name.
        const QPointer<QFileDialog> closing(dialog);
        // accept() is protected in QFileDialog but public in QDialog; being virtual, the call
        // through the base still runs the file dialog's version.
        static_cast<QDialog *>(dialog)->accept(); // as the Move Here button does
        QTRY_VERIFY(!closing);
    }

    void confirmMove(const QString &heading)
    {
        // Attached before the confirmation so it is listening when the move starts. wait() counts
        // only a signal that arrives while it runs, so the move is expected to finish from the
        // event loop.
        QSignalSpy removed(&browser, &DupSimilarImagesBrowserWndCtrl::removalFinished);
        RemovalConfirmation *confirmation = waitForConfirmation(browser.window());
        ASSERT_NE(confirmation, nullptr);
        EXPECT_TRUE(confirmation->findChild<QLabel *>("heading")->text().startsWith(heading))
            << confirmation->findChild<QLabel *>("heading")->text().toStdString();
        confirmRemoval(browser.window());
        ASSERT_TRUE(removed.wait(kScanTimeoutMs));
    }
};

// Two groups of eleven copies each, spread over both folders under the same
// names: twenty pictures checked.
TEST_F(MoveChecked, TwentyPicturesCrossADeviceKeepingTheirFoldersAndUndoBringsThemBack)
{
    for (unsigned picture = 0; picture < 2; ++picture) {
        const std::string name = "IMG_000" + std::to_string(picture);
        const fs::path first = fs::path(scanned.path()) / "camera/2019" / (name + "-0.png");
        fs::create_directories(first.parent_path());
        fs::create_directories(fs::path(scanned.path()) / "phone/DCIM");
        ts::writePicture(first.string(), kSide, kSide, ts::Format::Png, ts::blocks(picture + 1, kBlock));
        for (int copy = 0; copy < 11; ++copy) {
            // Copies 0 to 5 become -0 to -5 in camera/2019. Copies 6 to 10 take the names -0 to -4
            // again in phone/DCIM, since 6 % 6 is 0 and 10 % 6 is 4.
            const std::string copyName = name + "-" + std::to_string(copy % 6) + ".png";
            const fs::path to = copy < 6 ? first.parent_path() / copyName
                                         : fs::path(scanned.path()) / "phone/DCIM" / copyName;
            // Copy 0 is the source itself, and copy_file throws when its target exists.
            if (to != first)
                fs::copy_file(first, to);
        }
    }
    const ts::MountedTmpfs mounted(targets.file("moved"), "size=16m");
    // Without the rights to mount, /dev/shm is a memory file system of its
    // own on most machines.
    std::unique_ptr<ts::TempDir> shared;
    if (!mounted.mounted()) {
        // A result of 0 means there is no /dev/shm to use; an equal device number means the move
        // would not cross devices.
        if (deviceOf("/dev/shm") == 0 || deviceOf("/dev/shm") == deviceOf(scanned.path()))
            GTEST_SKIP() << mounted.reason() << ", and /dev/shm is not another device";
        shared = std::make_unique<ts::TempDir>("/dev/shm");
    }
    const std::string other = shared ? shared->path() : mounted.path();
    ASSERT_NE(deviceOf(other), deviceOf(scanned.path()));
    const QString target = QString::fromStdString(other);
    const QString camera = folder("camera"), phone = folder("phone");
    scan({camera, phone});
    const std::map<QString, std::string> checked = checkedFiles(browser);
    // Two groups of eleven, each keeping one picture: 2 × 10.
    ASSERT_EQ(checked.size(), 20u);
    // Kept from before the move so the groups can still be inspected after their pictures have
    // left, whatever the browser lists by then.
    const EngSimilarResult::Groups groups = browser.similarImagesItems();
    ASSERT_EQ(groups.size(), 2u);

    // The name one of them would take is taken already.
    const auto mapped = [&](const QString &path) {
        // The added slash keeps a sibling such as camera2 from matching camera. The scanned
        // folder's own name is kept under the target: camera/2019/IMG_0000-1.png goes to
        // camera/2019/IMG_0000-1.png there.
        const QString scannedFolder = path.startsWith(camera + u'/') ? camera : phone;
        return target + u'/' + QFileInfo(scannedFolder).fileName() + path.mid(scannedFolder.size());
    };
    const QString clashing = checked.rbegin()->first;
    const std::string taken = mapped(clashing).toStdString();
    fs::create_directories(fs::path(taken).parent_path());
    ASSERT_TRUE(ts::writeBytes(taken, "someone else's"));

    moveThroughTheMenu(target);
    confirmMove(QStringLiteral("Move 20 checked pictures"));
    EXPECT_EQ(browser.reportLine(),
              QStringLiteral("20 pictures moved to [%1] — <a href=\"undo\">Undo</a>").arg(target));
    // A taken name is not a failure; the picture is moved under another name.
    EXPECT_EQ(waitForFailureList(browser.window()), nullptr);
    for (const auto &[path, bytes] : checked) {
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
        QString moved = mapped(path);
        // The file already there keeps its name and the moved picture gets a number:
        // IMG_0001-4.png would become IMG_0001-4 (2).png.
        if (path == clashing)
            moved.replace(QStringLiteral(".png"), QStringLiteral(" (2).png"));
        EXPECT_EQ(ts::readBytes(moved.toStdString()), bytes) << moved.toStdString();
    }
    EXPECT_EQ(ts::readBytes(taken), "someone else's");
    // They left their groups, as after a removal to the Trash.
    for (const auto &group : groups)
        EXPECT_EQ(group->numberOfImages(), 1u);

    QSignalSpy undone(&browser, &DupSimilarImagesBrowserWndCtrl::undoFinished);
    browser.window()->activateWindow();
    // Key shortcuts depend on the active window, so Ctrl+Z is sent only once the results window
    // has the focus again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));
    auto *groupList = browser.window()->findChild<DupSimilarImagesListView *>("similarImagesListView");
    groupList->setFocus();
    QTest::keyClick(groupList, Qt::Key_Z, Qt::ControlModifier);
    // Nothing waits here: undo has to finish before keyClick returns.
    ASSERT_EQ(undone.count(), 1);
    EXPECT_EQ(browser.reportLine(), QStringLiteral("20 pictures put back from [%1]").arg(target));
    for (const auto &[path, bytes] : checked) {
        EXPECT_EQ(ts::readBytes(path.toStdString()), bytes) << path.toStdString();
        // Nothing may be left at the target, except at the clashing path, where the other file was
        // before the move.
        EXPECT_FALSE(QFile::exists(mapped(path)) && path != clashing) << path.toStdString();
    }
    EXPECT_EQ(ts::readBytes(taken), "someone else's");
    EXPECT_EQ(checkedFiles(browser), checked) << "back in their groups, checked as before";
}

TEST_F(MoveChecked, ATargetInsideAScannedFolderIsRefusedBeforeAnythingMoves)
{
    const QString album = pictureFolder(scanned, "album", 3, 0);
    const QString sorted = album + QStringLiteral("/sorted");
    ASSERT_TRUE(QDir().mkpath(sorted));
    scan({album});
    const std::map<QString, std::string> checked = checkedFiles(browser);
    ASSERT_EQ(checked.size(), 2u);

    moveThroughTheMenu(sorted);
    QMessageBox *refused = nullptr;
    // The macro evaluates its expression again on each try, so the box is looked up until it
    // appears and the pointer is set by the same expression.
    QTRY_VERIFY((refused = browser.window()->findChild<QMessageBox *>(QStringLiteral("moveRefused"))));
    EXPECT_EQ(refused->informativeText(),
              QStringLiteral("It is inside the scanned folder [%1]: the next scan would find them there again.")
                  .arg(album));
    // The refusal comes in place of the confirmation, not after it.
    EXPECT_EQ(browser.window()->findChild<RemovalConfirmation *>(), nullptr);
    refused->close();
    EXPECT_EQ(checkedFiles(browser), checked);
    EXPECT_TRUE(QDir(sorted).isEmpty());
    EXPECT_FALSE(browser.moveCheckedToFolder(album)) << "the scanned folder itself";
}

// On the same device this time: the files are renamed, and Recently Removed
// moves them back, but never over a file that has the name now.
TEST_F(MoveChecked, RecentlyRemovedMovesThemBackButNeverOverAFileThatHasTheName)
{
    const QString album = pictureFolder(scanned, "album", 3, 0);
    scan({album});
    const std::map<QString, std::string> checked = checkedFiles(browser);
    ASSERT_EQ(checked.size(), 2u);
    const QString target = QString::fromStdString(targets.file("sorted"));
    ASSERT_TRUE(browser.moveCheckedToFolder(target));
    confirmMove(QStringLiteral("Move 2 checked pictures"));
    // With two entries the first and the last differ: one gets its name taken again, the other can
    // go back.
    const QString retaken = checked.begin()->first, free = checked.rbegin()->first;
    // Written only after the move, because until then the picture itself is at this path.
    ASSERT_TRUE(ts::writeBytes(retaken.toStdString(), "a new file"));

    browser.menuBar()->findChild<QAction *>(QStringLiteral("actionRecentlyRemoved"))->trigger();
    auto *history = browser.window()->findChild<RecentlyRemovedWindow *>();
    ASSERT_NE(history, nullptr);
    QTreeWidgetItem *removal = history->findChild<QTreeWidget *>("removals")->topLevelItem(0);
    ASSERT_NE(removal, nullptr);
    ASSERT_EQ(removal->childCount(), 2);
    for (int picture = 0; picture < 2; ++picture)
        EXPECT_EQ(removal->child(picture)->text(3), QStringLiteral("in [%1/album]").arg(target));
    // Selecting the parent row asks for the whole removal back, both pictures at once.
    removal->setSelected(true);
    QTest::mouseClick(history->findChild<QPushButton *>("restoreButton"), Qt::LeftButton);

    QMessageBox *failures = nullptr;
    QTRY_VERIFY((failures = history->findChild<QMessageBox *>(QStringLiteral("restoreFailures"))));
    EXPECT_EQ(failures->informativeText(),
              QStringLiteral("%1 — a file now has its name; it stays where it was moved").arg(retaken));
    failures->close();
    // One name is refused without stopping the other picture's return. The new file is untouched,
    // and the refused picture still lies whole under the target.
    EXPECT_EQ(ts::readBytes(retaken.toStdString()), "a new file");
    EXPECT_EQ(ts::readBytes(free.toStdString()), checked.at(free));
    EXPECT_EQ(ts::readBytes(target.toStdString() + "/album/" + QFileInfo(retaken).fileName().toStdString()),
              checked.at(retaken));
    history->close();
}

// Pictures too large for what is left on the target: the copy that runs out
// of room is removed, its source stays, checked, and the list says why.
TEST_F(MoveChecked, ADiskThatFillsUpLeavesThePicturesNotMovedCheckedWithTheReason)
{
    const fs::path album = fs::path(scanned.path()) / "album";
    fs::create_directories(album);
    constexpr int kLargeSide = 400;
    ts::writePicture((album / "noise-0.png").string(), kLargeSide, kLargeSide, ts::Format::Png,
                     ts::blocks(5, 1));
    for (const char *copy : {"noise-1.png", "noise-2.png"})
        fs::copy_file(album / "noise-0.png", album / copy);
    const auto pictureSize = fs::file_size(album / "noise-0.png");
    // Room for one copy, not two.
    ts::MountedTmpfs other(targets.file("small"), "size=" + std::to_string(pictureSize * 3 / 2));
    // /dev/shm is no substitute here, since the test depends on the size limit given to the mount.
    if (!other.mounted())
        GTEST_SKIP() << other.reason();
    scan({QString::fromStdString(album.string())});
    const std::map<QString, std::string> checked = checkedFiles(browser);
    ASSERT_EQ(checked.size(), 2u);

    moveThroughTheMenu(QString::fromStdString(other.path()));
    confirmMove(QStringLiteral("Move 2 checked pictures"));
    QMessageBox *failures = waitForFailureList(browser.window());
    ASSERT_NE(failures, nullptr);
    EXPECT_TRUE(failures->text().startsWith(QStringLiteral("1 picture could not be moved."))) << failures->text().toStdString();
    const std::map<QString, std::string> stayed = checkedFiles(browser);
    ASSERT_EQ(stayed.size(), 1u);
    // Which of the two pictures fails is not fixed, so the test takes the one that is still
    // checked.
    const QString path = stayed.begin()->first;
    // The reason is compared with the system's own text for ENOSPC, so the check does not depend
    // on the wording of one language.
    EXPECT_EQ(failures->informativeText(), QStringLiteral("%1 — %2").arg(path, QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_EQ(stayed.begin()->second, checked.at(path)) << "the source is whole";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(other.path()) + QStringLiteral("/album/") + QFileInfo(path).fileName()))
        << "no partial copy";
    // The report counts only what was moved, and Undo is offered for that part.
    EXPECT_EQ(browser.reportLine(), QStringLiteral("1 picture moved to [%1] — <a href=\"undo\">Undo</a>")
                                        .arg(QString::fromStdString(other.path())));
    failures->close();
}

} // namespace
} // namespace apptest
