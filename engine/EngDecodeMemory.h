#pragma once

#include "platform/ImageLoader.h"
#include "platform/MemoryBudget.h"
#include "platform/OpenFile.h"
#include "src/context.h"

// Full-size decodes running at the same time share a quarter of the physical
// memory, so that a machine with more cores does not decode proportionally
// more large pictures at once. Made just before a picture is decoded, it
// holds, while it lives, the memory its decoder takes, by the size its header
// declares and by what the format's decoder takes for each pixel; a picture
// whose size nothing can tell costs nothing here (the decoders check the size
// limits themselves), and neither does one over the context's limits, which
// is refused before any decoder runs. `header` is what the platform loader
// read of the file's header (none when it recognised none).
class EngDecodeMemory {
public:
    EngDecodeMemory(const platform::OpenFile &file, const std::optional<platform::ImageLoader::Header> &header,
                    const SigContext_ *context);

private:
    platform::MemoryBudget::Share _share;
};
