#pragma once

#include <QString>

namespace platform {

// Moving one file to a new name without ever replacing what has that name.
// On one file system the move is a rename. Across devices it is a copy under
// the new name, read back and compared byte for byte with the source, and only
// then is the source deleted: a source is never deleted before its copy is
// known good, and a copy that fails partway (a full disk, a read error) is
// removed. Each answers 0, or the system's error number of what stopped it
// (EEXIST when the name is taken). Thread-safe; call from a worker.
class FileTransfer {
public:
    // A rename, or on a file system without renameat2's guarantee a hard link
    // and an unlink; ENOTSUP when it offers neither, EXDEV across devices.
    static int renameWithoutReplacing(const QString &from, const QString &to);
    // The rename, else (across devices) the copy, its check and the deletion
    // of the source. The copy keeps the file's permissions and modification
    // time; a symbolic link is moved as the link.
    static int moveWithoutReplacing(const QString &from, const QString &to);
    // The copy and its check alone, the source left in place: 0 once `to`
    // holds the same bytes, else nothing is left at `to`.
    static int copyVerified(const QString &from, const QString &to);
};

} // namespace platform
