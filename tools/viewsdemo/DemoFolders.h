/*
 * Declares one object that serves as delegate to a folder list and a folder browser, so both show
 * the same data. The two interfaces ask the same questions under different names, and the answers
 * come from one shared list and one private lookup.
 */
#pragma once

#include "views/DupFolderBrowserViewDelegate.h"
#include "views/DupFolderListViewDelegate.h"

class DupFolderBrowserView;
class DupFolderListView;

// The folder list of the demo's main-window part, answering both folder
// views as the application controller will: drops add folders, Delete
// removes the selected ones.
class DemoFolders : public DupFolderListViewDelegate, public DupFolderBrowserViewDelegate {
public:
    DemoFolders(DupFolderListView *listView, DupFolderBrowserView *browserView);

    void addFolders(const QStringList &folders);
    void removeSelected();

    std::uint64_t numberOfFoldersListView(const DupFolderListView *) override;
    std::optional<QString> folderListView_atIndex(const DupFolderListView *, std::int64_t index) override;
    void folderListView_dropFolders(DupFolderListView *, const QStringList &folders) override;

    std::uint64_t numberOfFoldersForBrowser(const DupFolderBrowserView *) override;
    std::optional<QString> folderBrowserView_atIndex(const DupFolderBrowserView *, std::int64_t index) override;
    void folderBrowserView_dropFolders(DupFolderBrowserView *, const QStringList &folders) override;
    platform::IndexSet folderBrowserViewSelection(const DupFolderBrowserView *) override;
    void folderBrowserView_setSelectionAtIndexset(DupFolderBrowserView *, const platform::IndexSet &) override;

private:
    // Shared by both views' lookups; an index outside the list gives no value.
    std::optional<QString> folderAt(std::int64_t index) const;
    void reloadData();

    // Plain pointers handed in from outside: this class never deletes the views and uses them on
    // each reload, so they must still exist then.
    DupFolderListView *_listView;
    DupFolderBrowserView *_browserView;
    QStringList _folders;
    // Positions in _folders, not names. Appending keeps them right, but a removal does not.
    platform::IndexSet _selection;
};
