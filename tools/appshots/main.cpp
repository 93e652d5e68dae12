// Pictures of the program in its states, for the documentation: the main
// window empty, with folders, a folder tile's menu and the chooser of a
// sub-folder to exclude, with the scan overlay over it, and the
// results browser after a scan, a group selected and two of its pictures
// compared, with a picture's context menu open, with the reasons of its
// check marks, and with the pictures as icon tiles, what a scan passed over,
// the question a removal of nearly everything asks, the question of a
// removal under a search that takes a whole group, the question of a move
// to a folder, the removals listed in
// Recently Removed, and a phone's picture stored on its side shown upright.
//
//   appshots OUTPUT_FOLDER
//
// Drives the real windows and controllers on fixture folders; writes
// main-window-empty.png, main-window-folders.png, folder-menu.png,
// exclude-subfolder.png, main-window-scan.png,
// results-browser.png, results-reasons.png, results-edit-menu.png, results-file-menu.png,
// results-menu.png, results-icons.png, removal-confirmation.png,
// move-confirmation.png, removal-report.png, results-scan-problems.png, removal-sweeping.png,
// removal-under-search.png, recently-removed.png and
// results-phone-upright.png. Removed pictures go to a
// Trash of its own. Menus are windows of their own, so their pictures are
// taken from the screen: run it under a virtual display (xvfb-run) rather
// than the offscreen platform.

#include "../viewsdemo/DemoPictures.h"

#include "app/AppDelegate.h"
#include "app/ApplicationIdentity.h"
#include "app/DupScanProcessViewCtrl.h"
#include "app/DupSimilarImagesBrowserWndCtrl.h"
#include "app/ExcludedFolders.h"
#include "app/ExcludedFoldersWindow.h"
#include "app/KeepChoices.h"
#include "app/MainWindowLayout.h"
#include "app/RecentlyRemovedWindow.h"
#include "app/RemovalConfirmation.h"

#include "engine/EngSimilarContext.h"
#include "engine/EngSimilarImages.h"
#include "views/DupFolderBrowserView.h"
#include "views/DupImageListView.h"
#include "views/DupSimilarImagesListView.h"

#include "ui_MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Enough pictures for the scan to be caught under way.
constexpr int kScanPictures = 400;
constexpr int kReportsBeforeShot = 60;
constexpr int kScanTimeoutMs = 120000;
// The folders whose groups the browser shows; the last demo folder holds
// the many pictures of the overlay's scan.
constexpr int kBrowsedFolders = 5;
// The screen around a menu or a dialog that its picture includes.
constexpr int kMenuShotMargin = 16;
constexpr int kDialogShotMargin = 24;
// The groups whose checked pictures the everyday removal takes.
constexpr std::size_t kEverydayRemovalGroups = 3;

void writeScanPictures(const QString &folder)
{
    QDir().mkpath(folder);
    for (int i = 0; i < kScanPictures; ++i) {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv((i * 37) % 360, 120 + i % 100, 200));
        QPainter painter(&picture);
        painter.fillRect(20 + i % 60, 20, 60, 60, QColor::fromHsv((i * 11) % 360, 200, 120));
        picture.save(QDir(folder).filePath(QStringLiteral("IMG_%1.png").arg(i, 4, 10, QLatin1Char('0'))));
    }
}

bool save(QWidget &window, const QString &folder, const char *name)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    if (window.grab().save(path))
        return true;
    std::fprintf(stderr, "appshots: cannot write %s\n", qPrintable(path));
    return false;
}

// What the screen shows in the area, pop-up menus and dialogs included.
bool saveScreenArea(const QRect &area, const QString &folder, const char *name)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    if (QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path))
        return true;
    std::fprintf(stderr, "appshots: cannot write %s\n", qPrintable(path));
    return false;
}

// A menu of the menu bar (by its position) open over the results window.
bool shootMenu(DupSimilarImagesBrowserWndCtrl &browser, const QString &output, int position, const char *name)
{
    QWidget *window = browser.window();
    QMenuBar *bar = browser.menuBar();
    QAction *title = bar->actions().value(position);
    bar->setActiveAction(title);
    QMenu *menu = title ? title->menu() : nullptr;
    if (!menu || !QTest::qWaitForWindowExposed(menu))
        return false;
    QTest::qWait(200);
    // The window's top, down to just below the open menu.
    QRect area = window->frameGeometry().united(menu->geometry());
    area.setBottom(menu->geometry().bottom() + kMenuShotMargin);
    const bool saved = saveScreenArea(area, output, name);
    menu->close();
    return saved;
}

// The confirmation on the window, once it is up and drawn.
RemovalConfirmation *waitForConfirmation(QWidget *window)
{
    RemovalConfirmation *dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = window->findChild<RemovalConfirmation *>()) && dialog->isVisible(); })
        || !QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    QTest::qWait(200);
    return dialog;
}

bool saveDialog(QWidget &dialog, const QString &output, const char *name)
{
    const QRect area = dialog.frameGeometry().adjusted(-kDialogShotMargin, -kDialogShotMargin, kDialogShotMargin,
                                                       kDialogShotMargin);
    return saveScreenArea(area, output, name);
}

// File › Excluded Folders… with a pattern kept and one refused, the reason
// shown; the user's own list is left as it was.
bool shootExcludedFolders(MainWindowLayout &layout, const QString &output)
{
    const QString example = QStringLiteral("*/@eaDir/*");
    const bool added = !ExcludedFolders::addPattern(example);
    layout.showExcludedFolders();
    auto *dialog = layout.window().findChild<ExcludedFoldersWindow *>();
    bool saved = false;
    if (dialog && QTest::qWaitForWindowExposed(dialog)) {
        auto *pattern = dialog->findChild<QLineEdit *>(QStringLiteral("patternEdit"));
        pattern->setText(QStringLiteral("*/[thumbnails/*"));
        QTest::keyClick(pattern, Qt::Key_Return);
        QTest::qWait(200);
        saved = saveDialog(*dialog, output, "excluded-folders.png");
        dialog->close();
    }
    if (added)
        ExcludedFolders::removePattern(example);
    return saved;
}

// Remove Checked: the question, then the report line once it is done.
// An everyday removal, from the first groups: the checks of every group
// would take most of the demo pictures, which are nearly all copies.
void keepEverydayChecks(DupSimilarImagesBrowserWndCtrl &browser)
{
    const EngSimilarResult::Groups groups = browser.displaySimilarImages();
    for (std::size_t i = kEverydayRemovalGroups; i < groups.size(); ++i)
        groups[i]->uncheckAll();
    browser.updateTipsInfo();
}

// The question File › Move Checked To… asks, answered with Cancel: nothing
// moves.
bool shootMoveConfirmation(DupSimilarImagesBrowserWndCtrl &browser, const QString &output)
{
    keepEverydayChecks(browser);
    if (!browser.moveCheckedToFolder(QDir::homePath() + QStringLiteral("/Sorted")))
        return false;
    RemovalConfirmation *dialog = waitForConfirmation(browser.window());
    if (!dialog || !saveDialog(*dialog, output, "move-confirmation.png"))
        return false;
    dialog->reject();
    return true;
}

bool shootRemoval(DupSimilarImagesBrowserWndCtrl &browser, const QString &output)
{
    QWidget *window = browser.window();
    keepEverydayChecks(browser);
    browser.removeSimilarImages(nullptr);
    RemovalConfirmation *dialog = waitForConfirmation(window);
    if (!dialog || !saveDialog(*dialog, output, "removal-confirmation.png"))
        return false;
    bool finished = false;
    QObject::connect(&browser, &DupSimilarImagesBrowserWndCtrl::removalFinished, window, [&] { finished = true; });
    dialog->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
    if (!QTest::qWaitFor([&] { return finished; }, kScanTimeoutMs))
        return false;
    QTest::qWait(200);
    return save(*window, output, "removal-report.png");
}

// A search shows one group, every picture of it checked: the question
// starts narrowed to the groups shown and counts what the guard lets go. It
// is cancelled, and the marks and the search are as before.
bool shootRemovalUnderSearch(DupSimilarImagesBrowserWndCtrl &browser, const QString &output)
{
    QWidget *window = browser.window();
    auto *search = window->findChild<QLineEdit *>(QStringLiteral("searchField"));
    search->setText(QStringLiteral("sunset"));
    const EngSimilarResult::Groups shown = browser.displaySimilarImages();
    if (shown.empty())
        return false;
    const EngSimilarImages::Pictures pictures = shown.front()->picturesSnapshot();
    std::vector<bool> marks;
    for (const auto &picture : pictures) {
        marks.push_back(picture->flagSelected());
        picture->setFlagSelected(true);
    }
    browser.updateTipsInfo();
    browser.removeSimilarImages(nullptr);
    RemovalConfirmation *dialog = waitForConfirmation(window);
    const bool saved = dialog && saveDialog(*dialog, output, "removal-under-search.png");
    if (dialog)
        dialog->reject();
    for (std::size_t i = 0; i < pictures.size(); ++i)
        pictures[i]->setFlagSelected(marks[i]);
    search->clear();
    browser.updateTipsInfo();
    return saved;
}

// File › Recently Removed… after the removal, its pictures listed.
bool shootRecentlyRemoved(DupSimilarImagesBrowserWndCtrl &browser, const QString &output)
{
    browser.showRecentlyRemoved();
    auto *dialog = browser.window()->findChild<RecentlyRemovedWindow *>();
    if (!dialog || !QTest::qWaitForWindowExposed(dialog))
        return false;
    auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("removals"));
    if (list->topLevelItemCount() == 0)
        return false;
    list->expandItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    QTest::qWait(200);
    const bool saved = saveDialog(*dialog, output, "recently-removed.png");
    dialog->close();
    return saved;
}

// Runs a scan to its end.
bool scanAndWait(AppDelegate &app)
{
    bool finished = false;
    const QMetaObject::Connection watch = QObject::connect(
        &app, &AppDelegate::isScaningChanged, &app, [&](bool scanning) { finished = !scanning; });
    app.startScan(nullptr);
    const bool ended = QTest::qWaitFor([&] { return finished; }, kScanTimeoutMs);
    QObject::disconnect(watch);
    return ended;
}

// The group whose description names the picture, as a person would pick it
// in the list, with its first picture selected.
bool selectGroupNaming(DupSimilarImagesBrowserWndCtrl &browser, const QString &name)
{
    QWidget *window = browser.window();
    auto *groups = window->findChild<DupSimilarImagesListView *>(QStringLiteral("similarImagesListView"));
    for (std::uint64_t i = 0; i < groups->numberOfItems(); ++i) {
        if (groups->itemAtIndex(i)->description().contains(name)) {
            groups->setSelectedIndexset({i});
            groups->reloadData();
            window->findChild<DupImageListView *>(QStringLiteral("detailImageListView"))->setSelectionAtIndexset({0});
            return true;
        }
    }
    std::fprintf(stderr, "appshots: no group names %s\n", qPrintable(name));
    return false;
}

// Long enough for the tiles' pictures, read on workers, to arrive.
constexpr int kTilePicturesMs = 1500;

// The window as the screen shows it, with any menu open over it.
bool saveFromScreen(QWidget &window, const QString &folder, const char *name)
{
    return saveScreenArea(window.frameGeometry(), folder, name);
}

// The widget pixel in the middle of a rectangle of the view's unflipped
// coordinates.
QPoint centreOf(QWidget &view, const platform::Rect &rect)
{
    return {int(rect.minX() + rect.width() / 2), view.height() - 1 - int(rect.minY() + rect.height() / 2)};
}

bool shootFolderMenuAndChooser(QMainWindow &window, DupFolderBrowserView &strip, const QString &output)
{
    const QPoint tile = strip.mapTo(&window, centreOf(strip, strip.rectForFolderAtIndex(0)));
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, tile);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || !QTest::qWaitForWindowExposed(menu) || !saveFromScreen(window, output, "folder-menu.png"))
        return false;
    QAction *exclude = nullptr;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions)
        if (action->objectName() == QStringLiteral("actionExcludeSubfolder"))
            exclude = action;
    menu->close();
    if (!exclude)
        return false;
    exclude->trigger();
    auto *chooser = window.findChild<QFileDialog *>(QStringLiteral("excludeSubfolderDialog"));
    if (!chooser || !QTest::qWaitForWindowExposed(chooser))
        return false;
    QTest::qWait(300); // the chooser lists the folder's contents on a thread of its own
    const bool saved = saveDialog(*chooser, output, "exclude-subfolder.png");
    chooser->reject();
    return saved;
}

// A folder tile's menu, then the chooser its Exclude a Sub-folder… opens at
// that folder, which holds a sub-folder for the picture; nothing is excluded.
bool shootFolderMenu(MainWindowLayout &layout, const QString &output)
{
    QMainWindow &window = layout.window();
    const QDir folder(layout.appDelegate().folders().value(0));
    const QString subfolder = QStringLiteral("Edited");
    folder.mkdir(subfolder);
    const bool saved = shootFolderMenuAndChooser(window, *layout.ui().folderBrowserView, output);
    folder.rmdir(subfolder);
    return saved;
}

bool shootMenuAndTiles(DupSimilarImagesBrowserWndCtrl &browser, const QString &output)
{
    QWidget &window = *browser.window();
    auto *pictures = window.findChild<DupImageListView *>(QStringLiteral("detailImageListView"));
    // Through the window, which turns the right button into a menu request.
    // The reduced copy: the compare view then shows it beside the original.
    const QPoint row = pictures->mapTo(&window, centreOf(*pictures, pictures->rectForItemCaptionAtIndex(2)));
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, row);
    QWidget *menu = QApplication::activePopupWidget();
    if (!menu || !QTest::qWaitForWindowExposed(menu) || !saveFromScreen(window, output, "results-menu.png"))
        return false;
    menu->close();
    QTest::mouseClick(pictures, Qt::LeftButton, {}, centreOf(*pictures, pictures->rectForIconListMode()));
    QTest::qWait(kTilePicturesMs);
    return save(window, output, "results-icons.png");
}

// A scan that passes over a picture it cannot read and a folder gone since
// it was added: the line of the results window, with its Details list open.
// The folders are scanned again as they were afterwards.
bool shootScanProblems(AppDelegate &app, const QStringList &folders, const QString &output)
{
    QFile broken(QDir(folders.first()).filePath(QStringLiteral("notes named as a photo.jpg")));
    if (!broken.open(QIODevice::WriteOnly) || broken.write("words, not a picture") < 0)
        return false;
    broken.close();
    app.cleanFolders(nullptr);
    app.dragFolders(folders + QStringList{QFileInfo(folders.first()).dir().filePath(QStringLiteral("Old Camera"))});
    if (!scanAndWait(app))
        return false;
    QWidget &window = *DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl().window();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.findChild<QPushButton *>(QStringLiteral("scanProblemsDetails"))->click();
    QWidget *list = nullptr;
    if (!QTest::qWaitFor([&] {
            list = window.findChild<QWidget *>(QStringLiteral("scanProblemsList"));
            return list && list->isVisible();
        })
        || !QTest::qWaitForWindowExposed(list))
        return false;
    QTest::qWait(200);
    const QRect area = window.frameGeometry().united(list->frameGeometry());
    if (!saveScreenArea(area, output, "results-scan-problems.png"))
        return false;
    list->close();
    broken.remove();
    app.cleanFolders(nullptr);
    app.dragFolders(folders);
    return scanAndWait(app);
}

// The picture list of the group shown, its rows telling why each picture
// is kept or checked.
bool shootReasons(DupSimilarImagesBrowserWndCtrl &browser, const QString &output)
{
    auto *list = browser.window()->findChild<QWidget *>(QStringLiteral("detailListViewport"));
    return list && save(*list, output, "results-reasons.png");
}

// At similarity 0 every picture is alike: one group of all of them, nearly
// all checked. Remove Checked warns, Cancel by default; it is cancelled.
bool shootSweepingRemoval(AppDelegate &app, const QStringList &folders, const QString &output)
{
    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    browser.window()->close();
    app.cleanFolders(nullptr);
    app.dragFolders(folders);
    app.setSimilarLevel(0);
    const bool scanned = scanAndWait(app);
    app.setSimilarLevel(EngSimilarContext::kDefaultSimilarLevel);
    if (!scanned || !QTest::qWaitForWindowExposed(browser.window()))
        return false;
    browser.removeSimilarImages(nullptr);
    RemovalConfirmation *dialog = waitForConfirmation(browser.window());
    if (!dialog || !saveDialog(*dialog, output, "removal-sweeping.png"))
        return false;
    dialog->reject();
    return true;
}

bool shootBrowser(AppDelegate &app, QMainWindow &window, const QStringList &folders, const QString &output)
{
    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    // The overlay's cancelled scan may have opened the browser already.
    browser.window()->close();
    app.cleanFolders(nullptr);
    app.dragFolders(folders);
    if (!scanAndWait(app) || window.isVisible())
        return false;
    return QTest::qWaitForWindowExposed(browser.window())
        && selectGroupNaming(browser, QStringLiteral("beach edited.png"))
        && save(*browser.window(), output, "results-browser.png") && shootReasons(browser, output)
        && shootMenu(browser, output, 1, "results-edit-menu.png")
        && shootMenu(browser, output, 0, "results-file-menu.png")
        && shootMenuAndTiles(browser, output) && shootScanProblems(app, folders, output)
        && shootRemovalUnderSearch(browser, output) && shootMoveConfirmation(browser, output)
        && shootRemoval(browser, output)
        && shootRecentlyRemoved(browser, output);
}

// A phone's portrait photo and its smaller copy, both stored on their side
// with an EXIF orientation: the compare view and the list show them upright.
bool shootPhonePictures(AppDelegate &app, const QString &folder, const QString &output)
{
    DupSimilarImagesBrowserWndCtrl &browser = DupSimilarImagesBrowserWndCtrl::shareSimilarImagesBrowserWndCtrl();
    browser.window()->close();
    DemoPictures::writePhonePictures(folder);
    app.cleanFolders(nullptr);
    app.dragFolders({folder});
    if (!scanAndWait(app) || !QTest::qWaitForWindowExposed(browser.window())
        || !selectGroupNaming(browser, QStringLiteral("IMG_2041")))
        return false;
    QTest::qWait(kTilePicturesMs);
    return save(*browser.window(), output, "results-phone-upright.png");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    setApplicationIdentity();
    QTemporaryDir dataHome;
    // The pictures removed for the report's picture go to a Trash of their
    // own, not the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    KeepChoices::setConfirmsTrashRemoval(true);
    if (argc != 2) {
        std::fprintf(stderr, "usage: appshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir fixtures;
    const DemoPictures pictures = DemoPictures::writeInto(fixtures.path());
    writeScanPictures(pictures.folders[5]);

    MainWindowLayout layout;
    QMainWindow &window = layout.window();
    window.resize(900, 640);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !save(window, output, "main-window-empty.png"))
        return 1;

    AppDelegate &app = layout.appDelegate();
    app.dragFolders(pictures.folders.mid(0, 6));
    app.folderBrowserView_setSelectionAtIndexset(nullptr, {1});
    // The first folder preferred and the second protected, as their marks
    // show; only for the picture.
    KeepChoices::setPreferredFolder(pictures.folders[0], true);
    KeepChoices::setProtectedFolder(pictures.folders[1], true);
    const bool foldersSaved = save(window, output, "main-window-folders.png");
    KeepChoices::setPreferredFolder(pictures.folders[0], false);
    KeepChoices::setProtectedFolder(pictures.folders[1], false);
    if (!foldersSaved || !shootExcludedFolders(layout, output) || !shootFolderMenu(layout, output))
        return 1;

    DupScanProcessViewCtrl &overlay = DupScanProcessViewCtrl::shareProcessViewCtrl();
    bool saved = false;
    // The count comes last in each report, after the text; the view is
    // loaded first, so its bar has taken the count when the picture is taken.
    overlay.view();
    QObject::connect(&overlay, &DupScanProcessViewCtrl::processCountChanged, &app,
                     [&](std::uint64_t done, std::uint64_t total) {
                         // Once the fade is over and the files are counted, so the
                         // picture shows the overlay as it stays, its bar with a length.
                         if (done < kReportsBeforeShot || total == 0 || saved || overlay.view()->graphicsEffect())
                             return;
                         saved = save(window, output, "main-window-scan.png");
                         overlay.cancelScan();
                     });
    if (!scanAndWait(app) || !saved)
        return 1;
    return shootBrowser(app, window, pictures.folders.mid(0, kBrowsedFolders), output)
            && shootSweepingRemoval(app, pictures.folders.mid(0, 6), output)
            && shootPhonePictures(app, fixtures.filePath(QStringLiteral("Phone")), output)
        ? 0
        : 1;
}
