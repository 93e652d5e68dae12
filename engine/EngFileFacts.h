#pragma once

#include "engine/EngPictureFacts.h"

#include <cstdint>

namespace platform {
class OpenFile;
}

// What a picture file's header bytes tell of it: its encoding's quality, and
// whether it carries the camera's metadata. Read through the open file with a
// few bounded reads, never the whole file; a header that lies or ends early
// only leaves facts unknown.
class EngFileFacts {
public:
    // The file keeps a palette whatever its pixels use (a GIF).
    bool paletteFormat = false;
    // As EngPictureFacts keeps them.
    std::uint8_t quality = EngPictureFacts::kQualityUnknown;
    bool cameraMetadata = false;
    std::int64_t takenSeconds = 0;

    // The facts of the open file, read from its first byte on.
    static EngFileFacts read(const platform::OpenFile &file);

    // The quality (1 to 100) whose scaling of the standard luminance table
    // comes nearest to a JPEG's luminance table, its 64 entries in the
    // zigzag order a file keeps them in.
    static std::uint8_t estimatedJpegQuality(const std::uint16_t (&luminanceTable)[64]);
};
