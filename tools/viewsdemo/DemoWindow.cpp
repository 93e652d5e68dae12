/*
 * Builds the demo window from two columns, folders on the left and groups with their pictures on
 * the right, then fills them with the given data. The views are created first, and the objects
 * that answer them are attached afterwards. From then on the views talk to those delegates, and
 * the window itself only sets the starting selection and can switch the picture list to icons.
 */
#include "DemoWindow.h"

#include "DemoFolders.h"
#include "DemoGroups.h"
#include "DemoPictures.h"

#include "views/DupBookmarkView.h"
#include "views/DupCompareView.h"
#include "views/DupFolderBrowserView.h"
#include "views/DupFolderListView.h"
#include "views/DupImageListView.h"
#include "views/DupSimilarImagesListView.h"

#include "platform/ClippingViewport.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

namespace {

constexpr int kStripHeight = 180;
constexpr int kBookmarkHeight = 40;
constexpr int kFolderColumnWidth = 520;
constexpr int kGroupListWidth = 420;
constexpr int kImageListHeight = 220;

// The list-like views size themselves inside a viewport.
platform::ClippingViewport *inViewport(platform::View *document)
{
    // Made without a parent; the layout that each caller adds it to gives it one, and with it an
    // owner.
    auto *viewport = new platform::ClippingViewport;
    viewport->setDocumentView(document);
    return viewport;
}

} // namespace

DemoWindow::DemoWindow(const DemoPictures &pictures, bool withData)
{
    setWindowTitle(QStringLiteral("Views demo"));
    auto *columns = new QHBoxLayout(this);
    // Both columns must be made before any data is set, since these calls create the views that
    // the rest of the constructor uses.
    columns->addWidget(makeFolderColumn());
    columns->addWidget(makeBrowserColumn(), 1);
    if (!withData) {
        // An empty window still gets its DemoGroups, so the group list has a delegate that answers
        // with zero groups.
        showGroups({});
        return;
    }
    _folders->addFolders(pictures.folders);
    // One tile starts selected, to show the highlight.
    _folderBrowserView->setSelectionIndexes({1});
    showGroups(pictures);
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

    _folderBrowserView = new DupFolderBrowserView;
    _folderBrowserView->setAcceptDrops(true);
    QWidget *strip = inViewport(_folderBrowserView);
    strip->setFixedHeight(kStripHeight);
    layout->addWidget(strip);

    // Takes both view pointers, so it can only be made once both views exist, and it must be there
    // before setDelegate is called.
    _folders = std::make_unique<DemoFolders>(_folderListView, _folderBrowserView);
    _folderListView->setDelegate(_folders.get());
    _folderBrowserView->setDelegate(_folders.get());
    // A shortcut works by default throughout the window of its parent, so Delete removes the
    // selected folders even when the browser view lacks the focus.
    auto *remove = new QShortcut(QKeySequence::Delete, _folderBrowserView);
    // Reaches _folders through the window at the time of the key press. Naming the window as the
    // context ends the connection when it is destroyed.
    connect(remove, &QShortcut::activated, this, [this] { _folders->removeSelected(); });
    return column;
}

QWidget *DemoWindow::makeBrowserColumn()
{
    auto *column = new QWidget;
    auto *layout = new QHBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    _groupListView = new DupSimilarImagesListView;
    QWidget *groups = inViewport(_groupListView);
    groups->setFixedWidth(kGroupListWidth);
    layout->addWidget(groups);
    layout->addWidget(makePicturesColumn(), 1);
    return column;
}

QWidget *DemoWindow::makePicturesColumn()
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    _imageListView = new DupImageListView;
    QWidget *pictures = inViewport(_imageListView);
    // The picture list and the bookmark strip have fixed heights, so the compare view takes up all
    // the height that is left.
    pictures->setFixedHeight(kImageListHeight);
    layout->addWidget(pictures);

    _bookmarkView = new DupBookmarkView;
    _bookmarkView->setFixedHeight(kBookmarkHeight);
    layout->addWidget(_bookmarkView);

    _compareView = new DupCompareView;
    layout->addWidget(_compareView, 1);
    return column;
}

// The first group starts current, sorted by size and with its first picture
// selected, to show the highlights, a sort chevron and two pictures compared.
void DemoWindow::showGroups(const DemoPictures &pictures)
{
    // The DemoGroups constructor makes itself the group list's delegate, so the reload has to come
    // after it.
    _groups = std::make_unique<DemoGroups>(pictures.groups, _groupListView,
                                           CurrentGroupPictures::Views{_imageListView, _bookmarkView, _compareView});
    _groupListView->reloadData();
    // Without groups there is no index 0 to select below.
    if (pictures.groups.empty())
        return;
    // The group is chosen first because the picture list shows the current group's pictures. The
    // picture is selected last, after the sort.
    _groupListView->setSelectedIndexset({0});
    _imageListView->setSortType(DupImageListView::SortBySize);
    _imageListView->setSelectionAtIndexset({0});
}

// Switches the mode as a user would, with a simulated click on the middle of the button, so the
// view's own mouse handling runs.
void DemoWindow::showPicturesAsIcons()
{
    const platform::Rect button = _imageListView->rectForIconListMode();
    const platform::Point centre{button.minX() + button.width() / 2, button.minY() + button.height() / 2};
    // The view's rectangles count y upwards from the bottom, Qt's pixels downwards from the top.
    // In a view 220 high, a centre at y 210 becomes pixel row 220 - 1 - 210 = 9.
    const QPoint pixel(int(centre.x), _imageListView->height() - 1 - int(centre.y));
    QTest::mouseClick(_imageListView, Qt::LeftButton, {}, pixel);
}
