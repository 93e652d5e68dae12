#pragma once

#include "platform/ViewEvents.h"

#include <QStringList>

#include <optional>

class QMimeData;

namespace platform {

// Folders dragged in from the file manager. The desktop offers dragged file
// names as "text/uri-list" with local file URLs; only the paths that exist and
// are directories (symbolic links followed) count as folders, in the order
// of the drag. Files, missing paths and other URLs are left out silently.
class FolderDrop {
public:
    // None when the drag offers no file names at all.
    static std::optional<QStringList> filePaths(const QMimeData &data);

    // Copy as soon as one dragged path is a folder, otherwise nothing.
    static DragOperation operationFor(const QMimeData &data);

    // The dragged folders; none when there is not a single one, which fails
    // the drop.
    static std::optional<QStringList> folders(const QMimeData &data);
};

} // namespace platform
