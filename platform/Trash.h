#pragma once

#include <QStringList>

#include <vector>

namespace platform {

// The desktop's Trash, as file managers share it on Linux (the freedesktop.org
// Trash): a file on the home folder's device goes to the home trash
// ($XDG_DATA_HOME/Trash), a file on another device to that device's own trash
// at its mount point, so nothing is ever copied between devices. Each entry
// gets an info file with its original path and the deletion time, which file
// managers use to show and restore it. A symbolic link is trashed as the link.
class Trash {
public:
    // Moves each file to the Trash, blocking until done; the answer tells, path
    // by path, whether it went. A file that could not be moved stays where it
    // was. Call it from a worker thread; thread-safe.
    static std::vector<bool> recycle(const QStringList &paths);
};

} // namespace platform
