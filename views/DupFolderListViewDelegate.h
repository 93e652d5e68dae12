#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class DupFolderListView;

// The folder list behind the drop area, kept by its owner. Questions get the
// view as a read-only pointer; only the drop report may act on it.
class DupFolderListViewDelegate {
public:
    virtual ~DupFolderListViewDelegate() = default;

    virtual std::uint64_t numberOfFoldersListView(const DupFolderListView *) { return 0; }
    virtual std::optional<QString> folderListView_atIndex(const DupFolderListView *, std::int64_t /*index*/)
    {
        return std::nullopt;
    }
    // Folders dropped on the view, in the order of the drag.
    virtual void folderListView_dropFolders(DupFolderListView *, const QStringList & /*folders*/) {}
};
