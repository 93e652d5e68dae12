#pragma once

#include <QWidget>

#include <memory>

class DemoFolders;
class DemoGroups;
class DupBookmarkView;
class DupCompareView;
class DupFolderBrowserView;
class DupFolderListView;
class DupImageListView;
class DupSimilarImagesListView;
struct DemoPictures;

// Every custom view in one window, on fixture data: on the left the main
// window's folder drop area and folder strip; on the right the results
// browser's group list beside the picture list, the bookmark strip and the
// compare view, wired as the browser wires them.
class DemoWindow : public QWidget {
public:
    // Without data the folder views and the group list start empty.
    DemoWindow(const DemoPictures &pictures, bool withData);
    ~DemoWindow() override;

    // Presses the picture list's icon-mode button, as the user would; the
    // window must be on screen.
    void showPicturesAsIcons();

private:
    QWidget *makeFolderColumn();
    QWidget *makeBrowserColumn();
    QWidget *makePicturesColumn();
    void showGroups(const DemoPictures &pictures);

    DupFolderListView *_folderListView = nullptr;
    DupFolderBrowserView *_folderBrowserView = nullptr;
    DupBookmarkView *_bookmarkView = nullptr;
    DupCompareView *_compareView = nullptr;
    DupSimilarImagesListView *_groupListView = nullptr;
    DupImageListView *_imageListView = nullptr;
    std::unique_ptr<DemoFolders> _folders;
    std::unique_ptr<DemoGroups> _groups;
};
