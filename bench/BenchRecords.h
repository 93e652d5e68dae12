#pragma once

// Picture records made straight from pictures in memory, as a signature
// store gives them back: for benchmarks of the grouping that need more
// pictures than are worth writing to files.

#include "engine/EngImageSignature.h"

#include <gd.h>

#include <QString>

#include <memory>
#include <optional>

namespace bench {

// What a store would keep of the picture, with no thumbnail; none when it
// cannot be signed.
std::optional<EngStoredPicture> storedOfPicture(gdImagePtr picture, const SigContext_ *context);

// The record of the picture under that name, with no thumbnail; none when
// it cannot be signed.
std::shared_ptr<EngImageSignature> recordOfPicture(gdImagePtr picture, const QString &name,
                                                   const SigContext_ *context);

// The peak and present resident memory of this process, in bytes.
struct Memory {
    double peak = 0;
    double present = 0;
};
Memory memoryUse();

} // namespace bench
