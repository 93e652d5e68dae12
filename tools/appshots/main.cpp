// Pictures of the main window in its states, for the documentation: empty,
// with folders, and with the scan overlay over it.
//
//   appshots OUTPUT_FOLDER
//
// Drives the real window and controller on fixture folders; writes
// main-window-empty.png, main-window-folders.png and main-window-scan.png.

#include "../viewsdemo/DemoPictures.h"

#include "app/AppDelegate.h"
#include "app/ApplicationIdentity.h"
#include "app/DupScanProcessViewCtrl.h"
#include "app/MainWindowLayout.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Enough pictures for the scan to be caught under way.
constexpr int kScanPictures = 400;
constexpr int kReportsBeforeShot = 60;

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

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    setApplicationIdentity();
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
    if (!save(window, output, "main-window-folders.png"))
        return 1;

    DupScanProcessViewCtrl &overlay = DupScanProcessViewCtrl::shareProcessViewCtrl();
    int reports = 0;
    bool saved = false;
    QObject::connect(&overlay, &DupScanProcessViewCtrl::processTipsChanged, &app, [&](const QString &tips) {
        // Once the fade is over, so the picture shows the overlay as it stays.
        if (!tips.endsWith(QLatin1String("images...")) || ++reports < kReportsBeforeShot || saved
            || overlay.view()->graphicsEffect())
            return;
        saved = save(window, output, "main-window-scan.png");
        overlay.cancelScan();
    });
    bool finished = false;
    QObject::connect(&app, &AppDelegate::isScaningChanged, &app, [&](bool scanning) { finished = !scanning; });
    app.startScan(nullptr);
    constexpr int kScanTimeoutMs = 120000;
    if (!QTest::qWaitFor([&] { return finished; }, kScanTimeoutMs))
        return 1;
    return saved ? 0 : 1;
}
