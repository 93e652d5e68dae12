#include "engine/EngDecodeMemory.h"

#include "engine/EngImageSignature.h"
#include "platform/ImageLoader.h"
#include "src/differences.h"

#include <algorithm>

namespace {

// libgd's true-colour pixel and the signature's luminance map.
constexpr std::uint64_t kBytesPerDecodedPixel = 4 + 1;
constexpr std::uint64_t kShareOfPhysicalMemory = 4;

platform::MemoryBudget &decodeBudget()
{
    // Every scan's decodes have ended before the scan reports completion, so
    // no worker uses the budget while the program exits.
    static platform::MemoryBudget budget(platform::MemoryBudget::physicalMemory() / kShareOfPhysicalMemory);
    return budget;
}

std::uint64_t decodeCost(const platform::OpenFile &file, const SigContext_ *context)
{
    const std::optional<QSize> declared = platform::ImageLoader::declaredSize(file);
    if (EngImageSignature::declaresOversizedPicture(file, declared, context))
        return 0;
    std::uint32_t width = 0, height = 0;
    if (declared) {
        width = static_cast<std::uint32_t>(std::max(0, declared->width()));
        height = static_cast<std::uint32_t>(std::max(0, declared->height()));
    } else if (sig_declared_size_from(file.descriptor(), &width, &height) != 0) {
        return 0;
    }
    return std::uint64_t(width) * height * kBytesPerDecodedPixel;
}

} // namespace

EngDecodeMemory::EngDecodeMemory(const platform::OpenFile &file, const SigContext_ *context)
    : _share(decodeBudget(), decodeCost(file, context))
{
}
