#pragma once

#include "platform/FileSystem.h"
#include "platform/OpenFile.h"

#include <QString>

#include <optional>

// A picture file a scan examines, already open: the header check, the
// decoders and the icon all read this one opening, so nothing reopens the
// file by its name while it is read.
struct EngPictureFile {
    QString path;
    platform::OpenFile file;
    // The name as it was met, a link counting as itself; none when it could
    // not be examined.
    std::optional<platform::NameStamp> nameStamp;
};
