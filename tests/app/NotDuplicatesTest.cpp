// Not Duplicates through the real windows: remembered on chosen pictures and
// on a group, the groups made again at once, kept across a restart in the
// signature store, refused with the reason when the store cannot take it,
// and brought back by Forget "Not Duplicates".
#include "AppFixture.h"

#include "app/DupSimilarImagesBrowserWndCtrl.h"
#include "app/GroupingChoice.h"
#include "app/KeepChoices.h"
#include "app/NotDuplicatesCommands.h"

#include "ui_MainWindow.h"

#include "engine/EngNotDuplicates.h"
#include "engine/EngSignatureStore.h"
#include "tests/support/ReadOnlyFolder.h"

#include "views/DupImageListView.h"
#include "views/DupSimilarImagesListView.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>

namespace apptest {
namespace {

constexpr int kScanTimeoutMs = 60000;
constexpr int kSide = 48;
constexpr int kBlock = 6;

// Three copies of a beach and two of a stone.
QString albumFolder(const ts::TempDir &dir)
{
    const std::filesystem::path folder = std::filesystem::path(dir.path()) / "album";
    std::filesystem::create_directories(folder);
    ts::writePicture((folder / "beach-1.png").string(), kSide, kSide, ts::Format::Png, ts::blocks(1, kBlock));
    ts::writePicture((folder / "stone-1.png").string(), kSide, kSide, ts::Format::Png, ts::blocks(9, kBlock));
    for (const char *copy : {"beach-2.png", "beach-3.png"})
        std::filesystem::copy_file(folder / "beach-1.png", folder / copy);
    std::filesystem::copy_file(folder / "stone-1.png", folder / "stone-2.png");
    return QString::fromStdString(folder.string());
}

// Each group shown as its file names, sorted, the groups sorted too.
QStringList groupsShown(DupSimilarImagesBrowserWndCtrl &browser)
{
    QStringList groups;
    for (const auto &group : browser.displaySimilarImages()) {
        QStringList names = group->filenameOfImageSign();
        names.sort();
        groups.append(names.join(' '));
    }
    groups.sort();
    return groups;
}

QAction *named(const QList<QAction *> &actions, const QString &name)
{
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&](const QAction *action) { return action->objectName() == name; });
    return found == actions.end() ? nullptr : *found;
}

// The item of that name in the window's menus.
QAction *menuItem(DupSimilarImagesBrowserWndCtrl &browser, const QString &name)
{
    for (QAction *menu : browser.menuBar()->actions())
        if (QAction *item = menu->menu() ? named(menu->menu()->actions(), name) : nullptr)
            return item;
    return nullptr;
}

// The message box of that name over the window, once it is up; null when none comes.
QMessageBox *waitForBox(QWidget *window, const char *name)
{
    QMessageBox *box = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        box = window->findChild<QMessageBox *>(QLatin1String(name));
        return box && box->isVisible();
    });
    return shown ? box : nullptr;
}

class NotDuplicatesSession {
public:
    explicit NotDuplicatesSession(const QString &folder)
    {
        window().resize(900, 640);
        ts::showAndWait(window());
        layout.appDelegate().dragFolders({folder});
    }

    QMainWindow &window() { return layout.window(); }
    AppDelegate &app() { return layout.appDelegate(); }

    // Scans from the main window, or waits for the scan a command started,
    // until the results are shown again.
    void scan()
    {
        QSignalSpy scanning(&app(), &AppDelegate::isScaningChanged);
        QTest::mouseClick(layout.ui().startButton, Qt::LeftButton);
        waitForResults(scanning);
    }
    void waitForResults(QSignalSpy &scanning)
    {
        QTRY_VERIFY_WITH_TIMEOUT(scanning.count() == 2, kScanTimeoutMs);
        QTRY_VERIFY(browser.window()->isVisible());
    }
    // Runs the command and waits for the scan it starts.
    void rescanAfter(QAction *command)
    {
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        QSignalSpy scanning(&app(), &AppDelegate::isScaningChanged);
        command->trigger();
        waitForResults(scanning);
    }

    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    RecordingAlerts alerts;
    MainWindowLayout layout{browser, alerts};
};

std::uint64_t pairsRemembered()
{
    QString error;
    return EngNotDuplicates::countPairsAt(EngSignatureStore::defaultLocation(), &error).value_or(0);
}

TEST(NotDuplicates, RememberedThroughTheMenusKeptAcrossARestartRefusedWhenItCannotBeAndForgotten)
{
    Identity identity;
    KeepChoices::setKeptAfterScan(KeepChoices::KeptAfterScan::BestCopy);
    GroupingChoice::setGrouping(GroupingChoice::Grouping::WholePhotos);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(EngSignatureStore::defaultLocation() + QLatin1String(suffix));
    ts::TempDir dir;
    const QString folder = albumFolder(dir);
    const QStringList bothGroups{"beach-1.png beach-2.png beach-3.png", "stone-1.png stone-2.png"};
    QStringList chosen; // the beach's pictures told apart first

    {
        NotDuplicatesSession session(folder);
        session.app().setRemembersSignatures(true);
        session.scan();
        DupSimilarImagesBrowserWndCtrl &browser = session.browser;
        ASSERT_EQ(groupsShown(browser), bothGroups);
        auto *groupList = browser.window()->findChild<DupSimilarImagesListView *>("similarImagesListView");
        auto *pictureList = browser.window()->findChild<DupImageListView *>("detailImageListView");
        const auto rowOf = [&](const QString &name) {
            for (std::uint64_t row = 0; row < groupList->numberOfItems(); ++row)
                if (groupList->itemAtIndex(row)->description().contains(name))
                    return row;
            return std::uint64_t(0);
        };

        // Two of the beach's pictures chosen: one picture alone offers nothing.
        browser.similarImagesListView_setSelection(groupList, platform::IndexSet{rowOf("beach")});
        pictureList->setSelectionAtIndexset(platform::IndexSet{0});
        QAction *onPictures = named(browser.imageListView_actionsForItemAtIndex(pictureList, 0),
                                    QStringLiteral("actionNotDuplicatesSelected"));
        ASSERT_NE(onPictures, nullptr);
        EXPECT_FALSE(onPictures->isEnabled());
        pictureList->setSelectionAtIndexset(platform::IndexSet::withRange(0, 2));
        chosen = QStringList{pictureList->imageSignatureAtIndex(0)->filename(),
                             pictureList->imageSignatureAtIndex(1)->filename()};
        EXPECT_EQ(named(browser.imageListView_actionsForItemAtIndex(pictureList, 0),
                        QStringLiteral("actionNotDuplicatesSelected")),
                  onPictures);
        // The third copy is alike with both: the whole photo keeps all three.
        session.rescanAfter(onPictures);
        EXPECT_EQ(pairsRemembered(), 1u);
        EXPECT_EQ(groupsShown(browser), bothGroups);
        // Nor is one checked as a copy of the other, should that be the one kept.
        const auto beach = groupList->itemAtIndex(rowOf("beach"));
        const auto kept = beach->keptImage();
        ASSERT_TRUE(kept);
        const bool keptIsChosen = chosen.contains(kept->filename());
        for (const auto &picture : beach->imageSignatures()) {
            if (picture != kept) {
                EXPECT_EQ(picture->flagSelected(), !(keptIsChosen && chosen.contains(picture->filename())))
                    << picture->filename().toStdString();
            }
        }

        // On the stone's row: the group is gone at once.
        QAction *onGroup = named(browser.similarImagesListView_actionsForItemAtIndex(groupList, rowOf("stone")),
                                 QStringLiteral("actionNotDuplicatesMenuGroup"));
        session.rescanAfter(onGroup);
        EXPECT_EQ(groupsShown(browser), QStringList{bothGroups[0]});
    }

    // A restart opens the store afresh: the stones stay apart.
    NotDuplicatesSession session(folder);
    session.scan();
    DupSimilarImagesBrowserWndCtrl &browser = session.browser;
    EXPECT_EQ(groupsShown(browser), QStringList{bothGroups[0]});
    QWidget *results = browser.window();
    auto *groupList = results->findChild<DupSimilarImagesListView *>("similarImagesListView");
    browser.similarImagesListView_setSelection(groupList, platform::IndexSet{0});

    // Where the memory cannot be written, the command says why and nothing changes.
    QAction *editMenuCommand = menuItem(browser, QStringLiteral("actionNotDuplicates"));
    ASSERT_NE(editMenuCommand, nullptr);
    const auto expectRefusal = [&](const QString &reason) {
        editMenuCommand->trigger();
        QMessageBox *refused = waitForBox(results, "notDuplicatesRefused");
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->text(), QStringLiteral("The pictures cannot be remembered as not duplicates."));
        EXPECT_TRUE(refused->informativeText().contains(reason)) << refused->informativeText().toStdString();
        QTest::mouseClick(refused->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(results->findChild<QMessageBox *>("notDuplicatesRefused") == nullptr);
        EXPECT_TRUE(results->isVisible());
        EXPECT_EQ(groupsShown(browser), QStringList{bothGroups[0]});
        EXPECT_EQ(pairsRemembered(), 2u);
    };
    {
        const ts::ReadOnlyFolder readOnly(EngSignatureStore::defaultLocation().toStdString());
        expectRefusal(QStringLiteral("cannot be written: attempt to write a readonly database"));
    }
    session.app().setRemembersSignatures(false);
    expectRefusal(QStringLiteral("File › Remember Signatures is off"));
    session.app().setRemembersSignatures(true);

    // With two pictures selected, the Edit menu's command takes those alone.
    auto *pictureList = results->findChild<DupImageListView *>("detailImageListView");
    const std::uint64_t unchosen = [&] {
        for (std::uint64_t row = 0; row < 3; ++row)
            if (!chosen.contains(pictureList->imageSignatureAtIndex(row)->filename()))
                return row;
        return std::uint64_t(0);
    }();
    const QString third = pictureList->imageSignatureAtIndex(unchosen)->filename();
    const QString partner = pictureList->imageSignatureAtIndex((unchosen + 1) % 3)->filename();
    pictureList->setSelectionAtIndexset(platform::IndexSet{unchosen, (unchosen + 1) % 3});
    session.rescanAfter(editMenuCommand);
    EXPECT_EQ(pairsRemembered(), 3u);
    // One link is left: the third picture with the first pair's other picture.
    QStringList linked{third, chosen[0] == partner ? chosen[1] : chosen[0]};
    linked.sort();
    EXPECT_EQ(groupsShown(browser), QStringList{linked.join(' ')});

    // Forget asks first, naming the pairs; the stones come back.
    QAction *forget = menuItem(browser, QStringLiteral("actionForgetNotDuplicates"));
    ASSERT_NE(forget, nullptr);
    QSignalSpy scanning(&session.app(), &AppDelegate::isScaningChanged);
    forget->trigger();
    QMessageBox *question = waitForBox(results, "forgetNotDuplicates");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Forget the 3 pairs of pictures remembered as not duplicates?"));
    QTest::mouseClick(question->findChild<QPushButton *>("forgetButton"), Qt::LeftButton);
    session.waitForResults(scanning);
    EXPECT_EQ(pairsRemembered(), 0u);
    EXPECT_EQ(groupsShown(browser), bothGroups);

    // The main window offers Forget too, for when no group is left to show.
    results->close();
    QAction *forgetHere = named(session.layout.ui().fileMenu->actions(), QStringLiteral("actionForgetNotDuplicates"));
    ASSERT_NE(forgetHere, nullptr);
    forgetHere->trigger();
    QMessageBox *nothing = waitForBox(&session.window(), "forgetNotDuplicates");
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->text(), QStringLiteral("No pictures are remembered as not duplicates."));
    QTest::mouseClick(nothing->button(QMessageBox::Ok), Qt::LeftButton);
}

} // namespace
} // namespace apptest
