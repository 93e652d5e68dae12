#pragma once

#include "engine/EngImageSignature.h"
#include "platform/FolderMove.h"
#include "platform/Trash.h"

#include <memory>
#include <optional>

class EngSimilarImages;

// Where the checked pictures go: to the Trash, nowhere (deleted for good), or
// into a folder the user chose, keeping their folders (see
// platform::FolderMove). The removal is the same walk for each.
class EngRemovalDestination {
public:
    enum class Kind { Trash, DeleteForGood, Folder };

    static EngRemovalDestination trashOrDeletion(bool toTrash)
    {
        return EngRemovalDestination(toTrash ? Kind::Trash : Kind::DeleteForGood, std::nullopt);
    }
    static EngRemovalDestination folder(platform::FolderMove move)
    {
        return EngRemovalDestination(Kind::Folder, std::move(move));
    }

    Kind kind() const { return _kind; }
    bool toTrash() const { return _kind == Kind::Trash; }
    bool toFolder() const { return _kind == Kind::Folder; }
    // Whether what it does can be undone: all but a deletion for good.
    bool keepsFiles() const { return _kind != Kind::DeleteForGood; }
    // Set for a folder.
    const std::optional<platform::FolderMove> &folderMove() const { return _folderMove; }

private:
    EngRemovalDestination(Kind kind, std::optional<platform::FolderMove> move)
        : _kind(kind), _folderMove(std::move(move))
    {
    }

    Kind _kind;
    std::optional<platform::FolderMove> _folderMove;
};

// What became of one checked picture when its group removed the checked
// pictures: removed (to the Trash or a folder, with the entry that puts it
// back, or for good), or not, and why.
struct EngRemoval {
    enum class Outcome {
        Removed,
        ChangedSinceScan, // replaced or changed: not the file the user checked
        AlreadyGone,      // nothing had its name any more
        NoPermission,
        NoTrash,          // no Trash usable on the file's device
        NameTooLong,      // too long a name for the Trash
        MoveUnsupported,  // its file system cannot move it to the Trash
        Failed,           // `error` says why, when the system told
    };

    std::shared_ptr<EngSimilarImages> group;
    std::shared_ptr<EngImageSignature> image;
    Outcome outcome = Outcome::Failed;
    // Where it went, when it was moved to the Trash or a folder.
    std::optional<platform::Trash::Entry> entry;
    // The system's error number of a failure that has no outcome of its own
    // (a full disk, for one); 0 when none.
    int error = 0;

    bool removed() const { return outcome == Outcome::Removed; }
};
