#pragma once

#include "platform/PictureTransform.h"

#include <QByteArray>
#include <QSize>

#include <optional>

class QIODevice;

namespace platform {

// What the boxes of a HEIF file say of its primary picture beyond what
// libheif tells: how its 'irot' and 'imir' properties turn it upright, its
// HEVC decoder configuration ('hvcC'), and the size the decoder allocates,
// from the configuration's parameter sets or, for a grid of tiles, from the
// grid's description and its tiles' configurations. Read from the file's
// 'meta' box, and the grid's description wherever it is.
struct HeifBoxes {
    // Anticlockwise, 0 to 3.
    int quarterTurns = 0;
    std::optional<MirrorAxis> mirror;
    // The picture's own, or that of the first picture it is made of.
    QByteArray hevcConfiguration;
    // On each side the largest a decoder allocates; none when it cannot be told.
    std::optional<QSize> codedSize;

    // None when the boxes cannot be read or name no primary picture.
    static std::optional<HeifBoxes> read(QIODevice *device);
};

} // namespace platform
