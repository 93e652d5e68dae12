#include "PictureMemory.h"

#include <malloc.h>

namespace platform {

namespace {

// Large enough for the decoded rows and luminance map of a 100-megapixel
// picture to come from the heap and stay there between pictures.
constexpr int kKeptBytes = 512 << 20;

} // namespace

void keepPictureMemoryForReuse()
{
    mallopt(M_MMAP_THRESHOLD, kKeptBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptBytes);
}

} // namespace platform
