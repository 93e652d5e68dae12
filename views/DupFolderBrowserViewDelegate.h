#pragma once

#include "platform/IndexSet.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class DupFolderBrowserView;
class QAction;

// The folder list and its selection behind the folder strip, kept by its
// owner. Questions get the view as a read-only pointer; only the reports of
// a drop and of a new selection may act on it.
class DupFolderBrowserViewDelegate {
public:
    virtual ~DupFolderBrowserViewDelegate() = default;

    virtual std::uint64_t numberOfFoldersForBrowser(const DupFolderBrowserView *) { return 0; }
    virtual std::optional<QString> folderBrowserView_atIndex(const DupFolderBrowserView *, std::int64_t /*index*/)
    {
        return std::nullopt;
    }
    // Folders dropped on the view, in the order of the drag.
    virtual void folderBrowserView_dropFolders(DupFolderBrowserView *, const QStringList & /*folders*/) {}
    virtual platform::IndexSet folderBrowserViewSelection(const DupFolderBrowserView *) { return {}; }
    virtual void folderBrowserView_setSelectionAtIndexset(DupFolderBrowserView *, const platform::IndexSet &) {}
    // Whether the user prefers the pictures in the folder at the index: the
    // tile carries a mark.
    virtual bool folderBrowserView_isPreferredAtIndex(const DupFolderBrowserView *, std::int64_t /*index*/)
    {
        return false;
    }
    // Whether the user protects the pictures in the folder at the index from
    // being checked: the tile carries a mark.
    virtual bool folderBrowserView_isProtectedAtIndex(const DupFolderBrowserView *, std::int64_t /*index*/)
    {
        return false;
    }

    // The commands of the context menu on an item, which the view has made
    // the selection first unless it was selected already; none for no menu.
    // The actions are the delegate's and outlive the menu.
    virtual QList<QAction *> folderBrowserView_actionsForItemAtIndex(DupFolderBrowserView *, std::int64_t /*index*/)
    {
        return {};
    }
};
