#pragma once

#include "platform/PictureTransform.h"

#include <QByteArray>

#include <optional>

class QIODevice;

namespace platform {

// What the boxes of a HEIF file say of its primary picture beyond what
// libheif tells: how its 'irot' and 'imir' properties turn it upright, and
// its HEVC decoder configuration ('hvcC'), whose parameter sets give the size
// the decoder allocates. Read from the file's 'meta' box alone.
struct HeifBoxes {
    // Anticlockwise, 0 to 3.
    int quarterTurns = 0;
    std::optional<MirrorAxis> mirror;
    // Empty for a picture made of others (a grid of tiles).
    QByteArray hevcConfiguration;

    // None when the boxes cannot be read or name no primary picture.
    static std::optional<HeifBoxes> read(QIODevice *device);
};

} // namespace platform
