#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Where the desktop's Trash folders are, as file managers share them on Linux
// (the freedesktop.org Trash): the home trash, $XDG_DATA_HOME/Trash, and at
// the top of other devices .Trash-UID, or .Trash/UID set up by their owner.
// What is in a Trash was thrown away: a scan never takes it for a picture of
// the library, nor a copy there for the one to keep.
class TrashLocations {
public:
    // The home trash's folder (whether it exists or not); none when neither
    // XDG_DATA_HOME nor HOME says where it is.
    static std::optional<QString> homeTrash();
    // Whether a folder of that name is a device's trash: .Trash-UID (any
    // user's) or .Trash.
    static bool isTrashFolderName(const QByteArray &name);
    // Whether the absolute, clean path lies below a folder named as a device's trash.
    static bool liesInADeviceTrash(const QString &path);
    // Whether the absolute, clean path lies in a Trash: below the home trash
    // or in a device's.
    static bool isInsideTrash(const QString &path);
};

} // namespace platform
