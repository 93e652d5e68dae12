#pragma once

#include "platform/FileSystem.h"
#include "platform/MountTable.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform {

// The desktop's Trash, as file managers share it on Linux (the freedesktop.org
// Trash): a file on the home folder's device goes to the home trash
// ($XDG_DATA_HOME/Trash), a file on another device to that device's own trash
// at the top of its mount, so nothing is ever copied between devices or
// mounts (a bind mount counts as a mount of its own). Each entry
// gets an info file with its original path and the deletion time, which file
// managers use to show and restore it. A symbolic link is trashed as the link.
class Trash {
public:
    // Where a file went: enough to put it back. A file moved to a folder
    // rather than the Trash has one too, without an info file.
    struct Entry {
        QString originalPath;
        QString filePath; // in the trash's files/ folder, or where it was moved
        QString infoPath; // its .trashinfo; empty for a file moved to a folder
        // The entry right after the move: only that very file is put back,
        // not one trashed later under the same name.
        NameStamp stamp;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // Why a file did not go.
    enum class Failure {
        None,
        AlreadyGone,  // nothing had that name
        NoTrash,      // no trash usable on the file's mount
        NoPermission, // the folder or the file refuses the move
        NameTooLong,  // even a shortened name does not fit in the trash
        Unsupported,  // the file system cannot make the move (or, on FUSE, refuses it)
        Other,
    };

    struct Recycled {
        std::optional<Entry> entry; // set when the file went
        Failure failure = Failure::None;
        bool moved() const { return entry.has_value(); }
    };

    // Moves each file to the Trash, blocking until done; the answer tells, path
    // by path, where it went or why not. A file that could not be moved stays
    // where it was. Call it from a worker thread; thread-safe.
    static std::vector<Recycled> recycle(const QStringList &paths);
    // The same with the mount points given rather than read from the system.
    static std::vector<Recycled> recycle(const QStringList &paths, const MountTable &mounts);

    // Why a move failed, from the system's error number; on FUSE a refusal
    // (EPERM) is the file system's own limit, not a matter of permissions.
    static Failure failureOfMove(int error, bool onFuse);

    enum class Restored {
        Done,
        OriginalTaken, // something has the original name now: the entry stays
        FolderGone,    // the original folder is gone: nothing is recreated
        EntryMissing,  // the trashed file is no longer in the trash (or another has its name)
        Failed,
    };

    // Puts a trashed file back at its original path, never over something
    // that has that name now, and drops its info file. Only the very file that
    // was trashed goes back: whatever else has its name in the trash now stays,
    // with its info file. An entry without an info file is a file moved to a
    // folder (see FolderMove): it goes back the same way, across devices too.
    static Restored restore(const Entry &entry);
};

} // namespace platform
