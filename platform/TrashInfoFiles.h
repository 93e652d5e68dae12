#pragma once

#include "platform/Trash.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform {

// The Trash's own record of what it holds: each entry's info file names the
// path the file came from and when it was trashed. Reading them finds where a
// file went when the program that trashed it did not live to say so.
class TrashInfoFiles {
public:
    // The newest entry trashed from that path at or after `since`, in the
    // home trash or in a trash at the top of a folder above the path, whose
    // file is still in the Trash; none when there is none.
    static std::optional<Trash::Entry> latestEntryFrom(const QString &originalPath, const QDateTime &since);
};

} // namespace platform
