#pragma once

#include "views/DupBookmarkViewDelegate.h"

#include <QWidget>

#include <memory>

class DemoFolders;
class DupBookmarkView;
class DupCompareView;
class DupFolderBrowserView;
class DupFolderListView;
struct DemoPictures;

// Every custom view in one window, on fixture data: on the left the main
// window's folder drop area and folder strip, on the right the browser's
// bookmark strip feeding the compare view. The browser column has room
// above the bookmark strip for the group and picture lists.
class DemoWindow : public QWidget, public DupBookmarkViewDelegate {
public:
    DemoWindow(const DemoPictures &pictures, bool withFolders);
    ~DemoWindow() override;

    void bookmarkView_selectionChanged_atFirst(DupBookmarkView *, const QString &path, bool atFirst) override;

private:
    QWidget *makeFolderColumn();
    QWidget *makeBrowserColumn(const QStringList &group);

    DupFolderListView *_folderListView = nullptr;
    DupFolderBrowserView *_folderBrowserView = nullptr;
    DupBookmarkView *_bookmarkView = nullptr;
    DupCompareView *_compareView = nullptr;
    std::unique_ptr<DemoFolders> _folders;
};
