// The removal history through the real windows: Ctrl+Z right after a
// removal, a removal that removed nothing keeping the earlier Undo, File ›
// Recently Removed… after the program started again, a removal cut short by
// a kill completed at the next start, and a history that cannot be written
// refusing the removal before anything moves.
#include "AppFixture.h"
#include "GroupFixtures.h"
#include "RemovalDialogs.h"

#include "app/DupSimilarImagesBrowserWndCtrl.h"
#include "app/KeepChoices.h"
#include "app/RecentlyRemovedWindow.h"
#include "app/RemovalJournal.h"

#include "platform/Trash.h"
#include "tests/support/ReadOnlyFolder.h"

#include "views/DupSimilarImagesListView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <cstdlib>
#include <map>

namespace apptest {
namespace {

constexpr int kScanTimeoutMs = 60000;
constexpr int kSide = 48;
constexpr int kBlock = 6;

QString environment(const char *variable)
{
    return QString::fromLocal8Bit(std::getenv(variable));
}

QString trashFiles()
{
    return environment("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> contentsOf(const std::filesystem::path &folder)
{
    std::map<std::string, std::string> contents;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            contents[entry.path().string()] = ts::readBytes(entry.path().string());
    return contents;
}

// Three copies of a photo (two checked after a scan) and, in a folder of
// their own, two copies of a stone (one checked).
class RemovalHistoryWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(environment("XDG_DATA_HOME") + QStringLiteral("/Trash")).removeRecursively();
        QDir().remove(RemovalJournal::defaultLocation());
        QFile::remove(RemovalJournal::defaultLocation());
        KeepChoices::setKeptAfterScan(KeepChoices::KeptAfterScan::BestCopy);
        KeepChoices::setConfirmsTrashRemoval(true);
        std::filesystem::create_directories(locked);
        for (const char *name : {"photo-1.png", "photo-2.png", "photo-3.png"})
            ts::writePicture((album / name).string(), kSide, kSide, ts::Format::Png, ts::blocks(1, kBlock));
        for (const char *name : {"stone-1.png", "stone-2.png"})
            ts::writePicture((locked / name).string(), kSide, kSide, ts::Format::Png, ts::blocks(9, kBlock));
        before = contentsOf(album);
    }
    void TearDown() override
    {
        if (browser.window()->isVisible())
            browser.window()->close();
    }

    // The main window, started as the program starts, scanning the album.
    std::unique_ptr<MainWindowLayout> startAndScan()
    {
        auto layout = std::make_unique<MainWindowLayout>(browser, alerts);
        ts::showAndWait(layout->window());
        layout->appDelegate().dragFolders({QString::fromStdString(album.string())});
        layout->appDelegate().setRecursive(true);
        QTest::mouseClick(layout->ui().startButton, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([this] { return browser.window()->isVisible(); }, kScanTimeoutMs));
        EXPECT_TRUE(QTest::qWaitForWindowActive(browser.window()));
        return layout;
    }
    DupSimilarImagesListView &groupList()
    {
        return *browser.window()->findChild<DupSimilarImagesListView *>("similarImagesListView");
    }
    std::shared_ptr<EngSimilarImages> groupWith(const char *name)
    {
        for (std::uint64_t i = 0; i < groupList().numberOfItems(); ++i)
            if (groupList().itemAtIndex(i)->description().contains(QLatin1String(name)))
                return groupList().itemAtIndex(i);
        return nullptr;
    }
    void setChecked(EngSimilarImages &group, bool checked)
    {
        for (std::uint64_t i = 1; i < group.numberOfImages(); ++i)
            group.imageAtIndex(i)->setFlagSelected(checked);
        browser.updateTipsInfo();
    }
    // Remove Checked, confirmed; the removal has ended on return.
    void removeChecked()
    {
        QSignalSpy removed(&browser, &DupSimilarImagesBrowserWndCtrl::removalFinished);
        QTest::mouseClick(browser.window()->findChild<QPushButton *>("btnRemove"), Qt::LeftButton);
        confirmRemoval(browser.window());
        ASSERT_TRUE(removed.wait(kScanTimeoutMs));
    }
    // Ctrl+Z wherever the keyboard is.
    void pressUndo()
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Z, Qt::ControlModifier);
    }
    // Opens File › Recently Removed… of the main window and restores its
    // first removal; answers what it listed before.
    QStringList restoreFirstRemoval(MainWindowLayout &layout)
    {
        layout.ui().actionRecentlyRemoved->trigger();
        return restoreFirstRemoval(layout.window().findChild<RecentlyRemovedWindow *>());
    }
    QStringList restoreFirstRemoval(RecentlyRemovedWindow *history)
    {
        EXPECT_NE(history, nullptr);
        if (!history)
            return {};
        auto *list = history->findChild<QTreeWidget *>("removals");
        QStringList listed;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            listed.append(list->topLevelItem(row)->text(1) + QLatin1Char('/') + list->topLevelItem(row)->text(3));
        if (list->topLevelItemCount() == 0)
            return listed;
        list->topLevelItem(0)->setSelected(true);
        QTest::mouseClick(history->findChild<QPushButton *>("restoreButton"), Qt::LeftButton);
        return listed;
    }

    ts::TempDir dir{environment("HOME").toStdString()};
    std::filesystem::path album = std::filesystem::path(dir.path()) / "album";
    std::filesystem::path locked = album / "stones";
    std::map<std::string, std::string> before;
    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    RecordingAlerts alerts;
};

TEST_F(RemovalHistoryWindows, UndoAtOnceAfterARemovalAndAfterOneThatRemovedNothing)
{
    const auto layout = startAndScan();
    const auto photos = groupWith("photo"), stones = groupWith("stone");
    ASSERT_TRUE(photos && stones);
    setChecked(*stones, false);

    // Ctrl+Z right after the removal, where the keyboard is left, and in
    // the search field, which has no typing of its own to undo.
    QSignalSpy undone(&browser, &DupSimilarImagesBrowserWndCtrl::undoFinished);
    removeChecked();
    EXPECT_EQ(namesIn(trashFiles()).size(), 2);
    pressUndo();
    ASSERT_EQ(undone.count(), 1);
    removeChecked();
    browser.window()->findChild<QLineEdit *>("searchField")->setFocus();
    pressUndo();
    ASSERT_EQ(undone.count(), 2);
    EXPECT_TRUE(namesIn(trashFiles()).isEmpty());
    EXPECT_EQ(photos->numberOfImages(), 3u);
    EXPECT_EQ(contentsOf(album), before);

    // The photos go again; then the stone's folder refuses its removal.
    removeChecked();
    setChecked(*stones, true);
    {
        const ts::ReadOnlyFolder readOnly(locked.string());
        removeChecked();
    }
    QMessageBox *failures = waitForFailureList(browser.window());
    ASSERT_NE(failures, nullptr);
    QTest::mouseClick(failures->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    // As the desktop gives the window back its focus once the box goes.
    browser.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));
    EXPECT_EQ(namesIn(trashFiles()).size(), 2);
    // The removal that removed nothing left the earlier one to undo.
    ASSERT_TRUE(browser.menuBar()->findChild<QAction *>("actionUndo")->isEnabled());
    pressUndo();
    ASSERT_EQ(undone.count(), 3);
    EXPECT_EQ(contentsOf(album), before);
}

// Restored from the results window's File menu while its results are shown:
// the pictures come back into their groups, checked as before.
TEST_F(RemovalHistoryWindows, RecentlyRemovedPutsPicturesBackIntoTheGroupsShown)
{
    const auto layout = startAndScan();
    const auto photos = groupWith("photo");
    ASSERT_TRUE(photos);
    const QStringList checked = checkedPaths(*photos);
    removeChecked();
    EXPECT_EQ(photos->numberOfImages(), 1u);
    browser.menuBar()->findChild<QAction *>("actionRecentlyRemoved")->trigger();
    EXPECT_EQ(restoreFirstRemoval(browser.window()->findChild<RecentlyRemovedWindow *>()),
              QStringList{QStringLiteral("3 pictures/restorable")});
    EXPECT_EQ(photos->numberOfImages(), 3u);
    EXPECT_EQ(checkedPaths(*photos), checked);
    EXPECT_EQ(contentsOf(album), before);
    browser.window()->findChild<RecentlyRemovedWindow *>()->close();
}

TEST_F(RemovalHistoryWindows, RecentlyRemovedRestoresAfterTheProgramStartedAgain)
{
    {
        const auto layout = startAndScan();
        removeChecked();
        EXPECT_EQ(namesIn(trashFiles()).size(), 3);
        browser.window()->close();
    }
    // Started again: only the history knows where the pictures went.
    RecordingBrowser results;
    MainWindowLayout layout(results, alerts);
    ts::showAndWait(layout.window());
    EXPECT_EQ(restoreFirstRemoval(layout), QStringList{QStringLiteral("3 pictures/restorable")});
    EXPECT_TRUE(namesIn(trashFiles()).isEmpty());
    EXPECT_EQ(contentsOf(album), before);
}

// The program was killed after the first of two moves: the next start
// completes the removal from the Trash's info file, and it can be restored.
TEST_F(RemovalHistoryWindows, ARemovalCutShortByAKillIsCompletedAtTheNextStart)
{
    const QString moved = QString::fromStdString((album / "photo-2.png").string());
    const QString stayed = QString::fromStdString((album / "photo-3.png").string());
    RemovalJournal journal;
    ASSERT_TRUE(journal.begin(true, {{moved, 1}, {stayed, 1}})) << journal.error().toStdString();
    ASSERT_TRUE(platform::Trash::recycle({moved}).front().moved());

    RecordingBrowser results;
    MainWindowLayout layout(results, alerts);
    ts::showAndWait(layout.window());
    EXPECT_EQ(restoreFirstRemoval(layout), QStringList{QStringLiteral("1 picture/restorable")});
    EXPECT_EQ(contentsOf(album), before);
}

TEST_F(RemovalHistoryWindows, AHistoryThatCannotBeWrittenRefusesTheRemovalBeforeAnythingMoves)
{
    // Something that is no file has the history's name.
    ASSERT_TRUE(QDir().mkpath(RemovalJournal::defaultLocation()));
    const auto layout = startAndScan();
    QTest::mouseClick(browser.window()->findChild<QPushButton *>("btnRemove"), Qt::LeftButton);
    confirmRemoval(browser.window());
    QMessageBox *refused = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        refused = browser.window()->findChild<QMessageBox *>("removalRefused");
        return refused && refused->isVisible();
    }));
    EXPECT_TRUE(refused->informativeText().contains(RemovalJournal::defaultLocation()));
    QTest::mouseClick(refused->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_EQ(contentsOf(album), before);
    EXPECT_TRUE(namesIn(trashFiles()).isEmpty());
    QDir().rmdir(RemovalJournal::defaultLocation());
}

} // namespace
} // namespace apptest
