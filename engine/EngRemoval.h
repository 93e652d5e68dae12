#pragma once

#include "engine/EngImageSignature.h"
#include "platform/Trash.h"

#include <memory>
#include <optional>

class EngSimilarImages;

// What became of one checked picture when its group removed the checked
// pictures: removed (to the Trash, with the entry that puts it back, or for
// good), or not, and why.
struct EngRemoval {
    enum class Outcome {
        Removed,
        ChangedSinceScan, // replaced or changed: not the file the user checked
        AlreadyGone,      // nothing had its name any more
        NoPermission,
        NoTrash,          // no Trash usable on the file's device
        NameTooLong,      // too long a name for the Trash
        MoveUnsupported,  // its file system cannot move it to the Trash
        Failed,
    };

    std::shared_ptr<EngSimilarImages> group;
    std::shared_ptr<EngImageSignature> image;
    Outcome outcome = Outcome::Failed;
    // Where it went, when it was moved to the Trash.
    std::optional<platform::Trash::Entry> trashEntry;

    bool removed() const { return outcome == Outcome::Removed; }
};
