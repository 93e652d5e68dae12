// One session as a person has it, through the real windows and input: drop
// a folder, scan, browse the group found, remove its checked pictures to the
// Trash, come back to the main window, and scan again.
#include "AppFixture.h"
#include "GroupFixtures.h"

#include "app/DupScanProcessViewCtrl.h"
#include "app/DupSimilarImagesBrowserWndCtrl.h"

#include "views/DupSimilarImagesListView.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

#include <cstdlib>

namespace apptest {
namespace {

constexpr int kScanTimeoutMs = 60000;
constexpr int kSide = 48;
constexpr int kBlock = 6;

QString homeFolder(const char *variable)
{
    return QString::fromLocal8Bit(std::getenv(variable));
}

// Three copies of one picture, its mirror image and an unrelated picture.
QString fixtureFolder(const ts::TempDir &dir)
{
    const std::filesystem::path folder = std::filesystem::path(dir.path()) / "holiday";
    std::filesystem::create_directories(folder);
    const ts::PixelFunction picture = ts::blocks(1, kBlock);
    ts::writePicture((folder / "copy0.png").string(), kSide, kSide, ts::Format::Png, picture);
    for (const char *copy : {"copy1.png", "copy2.png"})
        std::filesystem::copy_file(folder / "copy0.png", folder / copy);
    ts::writePicture((folder / "mirror.png").string(), kSide, kSide, ts::Format::Png, ts::mirrored(picture, kSide));
    ts::writePicture((folder / "other.png").string(), kSide, kSide, ts::Format::Png, ts::blocks(77, kBlock));
    return QString::fromStdString(folder.string());
}

QString sizeTextOfFiles(const QStringList &paths)
{
    std::uint64_t size = 0;
    for (const QString &path : paths)
        size += std::uint64_t(QFileInfo(path).size());
    return DupSimilarImagesListView::formatSize(size);
}

QStringList fileNamesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(EndToEnd, ScanBrowseRemoveToTheTrashAndScanAgain)
{
    Identity identity;
    const QString trash = homeFolder("XDG_DATA_HOME") + QStringLiteral("/Trash");
    QDir(trash).removeRecursively();
    // On the home's device, so removed pictures go to the home's Trash.
    ts::TempDir dir(homeFolder("HOME").toStdString());
    const QString folder = fixtureFolder(dir);

    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    QStringList summaries;
    QObject::connect(&browser, &DupSimilarImagesBrowserWndCtrl::tipsForCheckedItemsChanged,
                     [&](const QString &tips) { summaries.append(tips); });
    // Repeats left out: the overlay says "Waiting..." when it loads and again when the scan starts.
    QStringList overlayTexts;
    QObject::connect(&DupScanProcessViewCtrl::shareProcessViewCtrl(), &DupScanProcessViewCtrl::processTipsChanged,
                     [&](const QString &tips) {
                         if (overlayTexts.isEmpty() || overlayTexts.last() != tips)
                             overlayTexts.append(tips);
                     });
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
    QTRY_VERIFY_WITH_TIMEOUT(browser.window()->isVisible(), kScanTimeoutMs);
    ASSERT_GE(overlayTexts.size(), 2);
    EXPECT_EQ(overlayTexts.first(), QStringLiteral("Waiting..."));
    const QRegularExpression progress(QStringLiteral("^[0-3] similar images were found in [1-5] images\\.\\.\\.$"));
    for (const QString &text : overlayTexts.mid(1))
        EXPECT_TRUE(progress.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(overlayTexts.last(), QStringLiteral("3 similar images were found in 5 images..."));
    EXPECT_FALSE(window.isVisible());

    // One group: the copies and the mirror, which joins by its colours.
    auto *groupList = browser.window()->findChild<DupSimilarImagesListView *>("similarImagesListView");
    ASSERT_EQ(groupList->numberOfItems(), 1u);
    const std::shared_ptr<EngSimilarImages> group = groupList->itemAtIndex(0);
    EXPECT_EQ(group->numberOfImages(), 4u);
    EXPECT_FALSE(group->description().contains(QLatin1String("other.png")));
    const QStringList checked = checkedPaths(*group);
    ASSERT_EQ(checked.size(), 3);
    const QString summary = QStringLiteral("3 image checked, ocupancy %1 disk space.").arg(sizeTextOfFiles(checked));
    EXPECT_EQ(browser.window()->findChild<QLabel *>("tipsForCheckedItems")->text(), summary);
    EXPECT_EQ(summaries, (QStringList{"No item checked.", summary}));

    // The browser is the key window: the main window's help waits, contact does not.
    ASSERT_TRUE(QTest::qWaitForWindowActive(browser.window()));
    EXPECT_FALSE(window.findChild<QAction *>("actionShowHelp")->isEnabled());
    EXPECT_TRUE(window.findChild<QAction *>("actionContactUs")->isEnabled());

    QSignalSpy removed(&browser, &DupSimilarImagesBrowserWndCtrl::removalFinished);
    QTest::mouseClick(browser.window()->findChild<QPushButton *>("btnRemove"), Qt::LeftButton);
    ASSERT_TRUE(removed.wait(kScanTimeoutMs));

    QStringList checkedNames;
    for (const QString &path : checked)
        checkedNames.append(QFileInfo(path).fileName());
    checkedNames.sort();
    EXPECT_EQ(fileNamesIn(trash + QStringLiteral("/files")), checkedNames);
    for (const QString &path : checked) {
        QFile info(trash + QStringLiteral("/info/") + QFileInfo(path).fileName() + QStringLiteral(".trashinfo"));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(info.readAll().contains("Path=" + QUrl::toPercentEncoding(path, "/"))) << path.toStdString();
    }
    const QStringList kept = fileNamesIn(folder);
    EXPECT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept.contains(QStringLiteral("other.png")));
    EXPECT_EQ(groupList->numberOfItems(), 0u);
    EXPECT_EQ(summaries.last(), QStringLiteral("0 image checked, ocupancy 0B disk space."));

    browser.window()->close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(layout.appDelegate().folders(), QStringList{folder});
    EXPECT_EQ(layout.ui().folderBrowserView->numberOfFloders(), 1u);

    // What is left holds no duplicates.
    QSignalSpy scanning(&layout.appDelegate(), &AppDelegate::isScaningChanged);
    QTest::mouseClick(layout.ui().startButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(scanning.count() == 2, kScanTimeoutMs);
    EXPECT_EQ(alerts.shown, (std::vector<Alert>{{"No similar image were found.",
                                                 "2 images were scaned, no similar image were found."}}));
    EXPECT_FALSE(browser.window()->isVisible());
    EXPECT_TRUE(window.isVisible());
}

} // namespace
} // namespace apptest
