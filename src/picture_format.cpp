#include "src/picture_format.h"

#include "src/file_source.h"

#include <cstring>

namespace {

constexpr std::size_t kFourCC = 4;

// Enough for the type box with a few compatible brands.
constexpr std::size_t kHeadBytes = 64;

// "RIFF", the chunk's size, then "WEBP".
constexpr std::size_t kWebpFormatAt = 8;

// After the RIFF header, chunks: a four-character code, a 32-bit little-endian
// size, the data, padded to an even length. An extended file ("VP8X") puts
// colour profiles and metadata ahead of the picture's chunk; a few chunks are
// enough to reach it.
constexpr std::size_t kWebpFirstChunkAt = 12;
constexpr std::size_t kWebpChunkHeader = 8;
constexpr int kWebpChunksLookedAt = 8;

// An ISO media file starts with its type box: size, "ftyp", the major brand,
// a minor version, then the compatible brands up to the end of the box.
constexpr std::size_t kBoxTypeAt = 4;
constexpr std::size_t kMajorBrandAt = 8;
constexpr std::size_t kCompatibleBrandsAt = 16;

constexpr const char *kAvifBrands[] = {"avif", "avis"};
constexpr const char *kHeifBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};

std::uint32_t big_endian(const unsigned char *bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

bool is_fourcc(const unsigned char *bytes, const char *code)
{
    return std::memcmp(bytes, code, kFourCC) == 0;
}

template <std::size_t N>
bool is_one_of(const unsigned char *brand, const char *const (&brands)[N])
{
    for (const char *candidate : brands) {
        if (is_fourcc(brand, candidate))
            return true;
    }
    return false;
}

// Whether the type box, as far as it lies within the bytes, names one of the
// brands.
template <std::size_t N>
bool names_brand(const unsigned char *head, std::size_t end, const char *const (&brands)[N])
{
    if (is_one_of(head + kMajorBrandAt, brands))
        return true;
    for (std::size_t at = kCompatibleBrandsAt; at + kFourCC <= end; at += kFourCC) {
        if (is_one_of(head + at, brands))
            return true;
    }
    return false;
}

std::uint32_t little_endian(const unsigned char *bytes)
{
    return std::uint32_t(bytes[3]) << 24 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[1]) << 8 | bytes[0];
}

} // namespace

SigModernFormat_ sig_modern_format_of(const unsigned char *head, std::size_t length)
{
    if (length >= kWebpFormatAt + kFourCC && is_fourcc(head, "RIFF") && is_fourcc(head + kWebpFormatAt, "WEBP"))
        return SIG_FORMAT_WEBP;
    if (length < kMajorBrandAt + kFourCC || !is_fourcc(head + kBoxTypeAt, "ftyp"))
        return SIG_FORMAT_OTHER;
    const std::size_t boxEnd = big_endian(head);
    const std::size_t end = boxEnd < length ? boxEnd : length;
    if (names_brand(head, end, kAvifBrands))
        return SIG_FORMAT_AVIF;
    if (names_brand(head, end, kHeifBrands))
        return SIG_FORMAT_HEIF;
    return SIG_FORMAT_OTHER;
}

SigModernFormat_ sig_modern_format_from(int descriptor)
{
    unsigned char head[kHeadBytes];
    return sig_modern_format_of(head, sig_read_at(descriptor, 0, head, sizeof head));
}

bool sig_webp_is_lossless_from(int descriptor)
{
    std::uint64_t at = kWebpFirstChunkAt;
    for (int chunk = 0; chunk < kWebpChunksLookedAt; ++chunk) {
        unsigned char header[kWebpChunkHeader];
        if (sig_read_at(descriptor, at, header, sizeof header) != sizeof header)
            return false;
        if (is_fourcc(header, "VP8L") || is_fourcc(header, "ANIM"))
            return true;
        if (is_fourcc(header, "VP8 "))
            return false;
        const std::uint64_t size = little_endian(header + kFourCC);
        at += kWebpChunkHeader + size + (size & 1);
    }
    return false;
}
