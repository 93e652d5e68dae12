#include "DemoWindow.h"

#include "DemoFolders.h"
#include "DemoPictures.h"

#include "views/DupBookmarkView.h"
#include "views/DupCompareView.h"
#include "views/DupFolderBrowserView.h"
#include "views/DupFolderListView.h"

#include "platform/ClippingViewport.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kStripHeight = 180;
constexpr int kBookmarkHeight = 40;
constexpr int kFolderColumnWidth = 520;

} // namespace

DemoWindow::DemoWindow(const DemoPictures &pictures, bool withFolders)
{
    setWindowTitle(QStringLiteral("Views demo"));
    auto *columns = new QHBoxLayout(this);
    columns->addWidget(makeFolderColumn());
    columns->addWidget(makeBrowserColumn(pictures.group), 1);
    if (withFolders) {
        _folders->addFolders(pictures.folders);
        // One tile starts selected, to show the highlight.
        _folderBrowserView->setSelectionIndexes({1});
    }
}

DemoWindow::~DemoWindow() = default;

QWidget *DemoWindow::makeFolderColumn()
{
    auto *column = new QWidget;
    column->setFixedWidth(kFolderColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    _folderListView = new DupFolderListView;
    _folderListView->setAcceptDrops(true);
    layout->addWidget(_folderListView, 1);

    auto *viewport = new platform::ClippingViewport;
    viewport->setFixedHeight(kStripHeight);
    _folderBrowserView = new DupFolderBrowserView;
    _folderBrowserView->setAcceptDrops(true);
    viewport->setDocumentView(_folderBrowserView);
    layout->addWidget(viewport);

    _folders = std::make_unique<DemoFolders>(_folderListView, _folderBrowserView);
    _folderListView->setDelegate(_folders.get());
    _folderBrowserView->setDelegate(_folders.get());
    auto *remove = new QShortcut(QKeySequence::Delete, _folderBrowserView);
    connect(remove, &QShortcut::activated, this, [this] { _folders->removeSelected(); });
    return column;
}

QWidget *DemoWindow::makeBrowserColumn(const QStringList &group)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    _bookmarkView = new DupBookmarkView;
    _bookmarkView->setFixedHeight(kBookmarkHeight);
    _bookmarkView->setDelegate(this);
    layout->addWidget(_bookmarkView);

    _compareView = new DupCompareView;
    layout->addWidget(_compareView, 1);

    _bookmarkView->setItemsForSelected(group);
    _compareView->setImageFile1(_bookmarkView->firstSelected());
    _compareView->setImageFile2(_bookmarkView->secondSelected());
    return column;
}

void DemoWindow::bookmarkView_selectionChanged_atFirst(DupBookmarkView *, const QString &path, bool atFirst)
{
    if (atFirst)
        _compareView->setImageFile1(path);
    else
        _compareView->setImageFile2(path);
}
