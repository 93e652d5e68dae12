/*
 * Keeps one list of folders and one selection, and answers two views from them. A drop on either
 * view ends in addFolders, and each change to the list ends in reloadData, which refreshes both
 * views so that they can't drift apart. The selection belongs to the browser view alone, which
 * reads and writes it through the delegate methods.
 */
#include "DemoFolders.h"

#include "views/DupFolderBrowserView.h"
#include "views/DupFolderListView.h"

DemoFolders::DemoFolders(DupFolderListView *listView, DupFolderBrowserView *browserView)
    : _listView(listView), _browserView(browserView)
{
}

void DemoFolders::addFolders(const QStringList &folders)
{
    _folders.append(folders);
    reloadData();
}

void DemoFolders::removeSelected()
{
    // Goes from the highest index down, because a removal shifts all later folders. With A B C D
    // and 1 and 3 selected, D goes first and then B, leaving A C.
    for (auto index = _selection.end(); index != _selection.begin();)
        _folders.removeAt(qsizetype(*--index));
    // The old indexes would now name other folders or lie past the end, so they are dropped before
    // the views reload.
    _selection.clear();
    reloadData();
}

void DemoFolders::reloadData()
{
    _listView->setNeedsDisplay();
    _browserView->reloadData();
}

std::optional<QString> DemoFolders::folderAt(std::int64_t index) const
{
    // The index is signed, so -1 has to be caught as well as one equal to the size.
    if (index < 0 || index >= _folders.size())
        return std::nullopt;
    return _folders[index];
}

std::uint64_t DemoFolders::numberOfFoldersListView(const DupFolderListView *)
{
    return std::uint64_t(_folders.size());
}

std::optional<QString> DemoFolders::folderListView_atIndex(const DupFolderListView *, std::int64_t index)
{
    return folderAt(index);
}

void DemoFolders::folderListView_dropFolders(DupFolderListView *, const QStringList &folders)
{
    addFolders(folders);
}

std::uint64_t DemoFolders::numberOfFoldersForBrowser(const DupFolderBrowserView *)
{
    return std::uint64_t(_folders.size());
}

std::optional<QString> DemoFolders::folderBrowserView_atIndex(const DupFolderBrowserView *, std::int64_t index)
{
    return folderAt(index);
}

void DemoFolders::folderBrowserView_dropFolders(DupFolderBrowserView *, const QStringList &folders)
{
    addFolders(folders);
}

platform::IndexSet DemoFolders::folderBrowserViewSelection(const DupFolderBrowserView *)
{
    return _selection;
}

void DemoFolders::folderBrowserView_setSelectionAtIndexset(DupFolderBrowserView *, const platform::IndexSet &selection)
{
    _selection = selection;
}
