#include "engine/EngDecodeMemory.h"

#include "engine/EngImageSignature.h"
#include "platform/ImageLoader.h"
#include "src/differences.h"
#include "src/picture_format.h"

#include <algorithm>

namespace {

// What decoding takes for each pixel: libgd's true-colour pixel and the
// signature's luminance map.
constexpr std::uint64_t kLumaMapBytesPerPixel = 1;
constexpr std::uint64_t kGdBytesPerPixel = 4 + kLumaMapBytesPerPixel;

// The newer formats' decoders take far more: their own planes of samples
// (16 bits each above 8-bit depth), an RGB copy, then libgd's picture, all
// at once, and the file's bytes. Measured as the growth of the peak resident
// memory of a process that decodes one 3000 x 3000 picture of random 7 x 5
// blocks through libgd (libheif 1.15 with libde265, libavif 0.11 with dav1d,
// libwebp 1.2), rounded up, plus the luminance map. Bytes per pixel:
//                 8-bit 4:2:0  8-bit 4:4:4  10/12-bit 4:2:0  10/12-bit 4:4:4  alpha adds
//   HEIF             10.7         14.4          15.2             16.4         up to 3.9
//   AVIF             11.4         13.2          14.3             17.7         up to 4.3
//   WebP lossy 8.3 (10.3 with alpha), lossless 12.0 (12.0).
struct CodingCosts {
    std::uint64_t subsampled, fullChroma, deepSubsampled, deepFullChroma, alpha;
};
constexpr CodingCosts kHeifBytesPerPixel{11 + kLumaMapBytesPerPixel, 15 + kLumaMapBytesPerPixel,
                                         16 + kLumaMapBytesPerPixel, 17 + kLumaMapBytesPerPixel, 4};
constexpr CodingCosts kAvifBytesPerPixel{12 + kLumaMapBytesPerPixel, 14 + kLumaMapBytesPerPixel,
                                         15 + kLumaMapBytesPerPixel, 18 + kLumaMapBytesPerPixel, 5};
constexpr std::uint64_t kLossyWebpBytesPerPixel = 11 + kLumaMapBytesPerPixel;
constexpr std::uint64_t kLosslessWebpBytesPerPixel = 13 + kLumaMapBytesPerPixel;
constexpr int kLeastDeepBitDepth = 10;

constexpr std::uint64_t kShareOfPhysicalMemory = 4;

platform::MemoryBudget &decodeBudget()
{
    // Every scan's decodes have ended before the scan reports completion, so
    // no worker uses the budget while the program exits.
    static platform::MemoryBudget budget(platform::MemoryBudget::physicalMemory() / kShareOfPhysicalMemory);
    return budget;
}

std::uint64_t costOf(const CodingCosts &costs, const platform::ParsedPictureHandler::Coding &coding)
{
    const bool deep = coding.bitDepth >= kLeastDeepBitDepth;
    const std::uint64_t samples = deep ? (coding.fullChroma ? costs.deepFullChroma : costs.deepSubsampled)
                                       : (coding.fullChroma ? costs.fullChroma : costs.subsampled);
    return samples + (coding.alpha ? costs.alpha : 0);
}

// The newer formats' coding is told by the loader's header (HEIF, AVIF) or
// the file's chunks (WebP); a picture whose coding is not told counts as the
// costliest of its format.
std::uint64_t bytesPerPixel(const platform::OpenFile &file,
                            const std::optional<platform::ImageLoader::Header> &header)
{
    const platform::ParsedPictureHandler::Coding costliest{kLeastDeepBitDepth, true, true};
    const auto coding = header && header->coding ? *header->coding : costliest;
    switch (sig_modern_format_from(file.descriptor())) {
    case SIG_FORMAT_HEIF: return costOf(kHeifBytesPerPixel, coding);
    case SIG_FORMAT_AVIF: return costOf(kAvifBytesPerPixel, coding);
    case SIG_FORMAT_WEBP:
        return sig_webp_is_lossless_from(file.descriptor()) ? kLosslessWebpBytesPerPixel : kLossyWebpBytesPerPixel;
    case SIG_FORMAT_OTHER: break;
    }
    return kGdBytesPerPixel;
}

std::uint64_t decodeCost(const platform::OpenFile &file, const std::optional<platform::ImageLoader::Header> &header,
                         const SigContext_ *context)
{
    const std::optional<QSize> declared = header ? std::optional(header->size) : std::nullopt;
    if (EngImageSignature::declaresOversizedPicture(file, declared, context))
        return 0;
    std::uint32_t width = 0, height = 0;
    if (declared) {
        width = static_cast<std::uint32_t>(std::max(0, declared->width()));
        height = static_cast<std::uint32_t>(std::max(0, declared->height()));
    } else if (sig_declared_size_from(file.descriptor(), &width, &height) != 0) {
        return 0;
    }
    return std::uint64_t(width) * height * bytesPerPixel(file, header);
}

} // namespace

EngDecodeMemory::EngDecodeMemory(const platform::OpenFile &file,
                                 const std::optional<platform::ImageLoader::Header> &header, const SigContext_ *context)
    : _share(decodeBudget(), decodeCost(file, header, context))
{
}
