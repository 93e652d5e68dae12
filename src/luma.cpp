#include "src/luma.h"

#include "src/context.h"
#include "src/kernels.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#if SIG_VECTOR_KERNELS
#include <immintrin.h>
#endif

namespace {

constexpr int kChannels = 3;

// Integer luminance with weights summing to 256; the 128 rounds to nearest.
// Every sum fits 16 bits, which lets a 256-bit register take 16 pixels.
inline std::uint8_t luminance(int red, int green, int blue)
{
    // The result always fits a byte: white gives (255 * 256 + 128) >> 8 = 255.
    return static_cast<std::uint8_t>((77 * red + 151 * green + 28 * blue + 128) >> 8);
}

// A loop of its own, apart from the counts, so that it runs on vector lanes.
inline void luminance_of(const std::uint8_t *__restrict rgb, std::uint8_t *__restrict out, std::uint32_t width)
{
    for (std::size_t x = 0; x < width; ++x)
        out[x] = luminance(rgb[kChannels * x], rgb[kChannels * x + 1], rgb[kChannels * x + 2]);
}

// The plain kernel, which every processor runs.
void luminance_narrow(const std::uint8_t *rgb, std::uint8_t *out, std::uint32_t width)
{
    luminance_of(rgb, out, width);
}

#if SIG_VECTOR_KERNELS
using Luminance = void (*)(const std::uint8_t *, std::uint8_t *, std::uint32_t);

// Sixteen pixels are 48 bytes, three 16-byte parts. kGather[channel][part]
// moves that channel's bytes of the part to their pixel's place and clears
// the others (a shuffle index with its top bit set gives 0), so that one
// shuffle of each part, or-ed together, holds the channel of all sixteen.
constexpr int kGatherPixels = 16;
constexpr auto kGather = [] {
    struct Table {
        alignas(16) std::uint8_t index[kChannels][kChannels][kGatherPixels];
    } table{};
    constexpr std::uint8_t kCleared = 0x80;
    for (int channel = 0; channel < kChannels; ++channel)
        for (int part = 0; part < kChannels; ++part)
            for (int pixel = 0; pixel < kGatherPixels; ++pixel) {
                const int at = kChannels * pixel + channel - kGatherPixels * part;
                table.index[channel][part][pixel] =
                    at >= 0 && at < kGatherPixels ? static_cast<std::uint8_t>(at) : kCleared;
            }
    return table;
}();

// 16 bytes from each address, the first in the low half.
__attribute__((target("avx2"))) inline __m256i halves(const std::uint8_t *low, const std::uint8_t *high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i *>(high)), 1);
}

// Written out rather than left to the compiler, whose gathers of every third
// byte take twice the shuffles: each 128-bit half of a register takes sixteen
// pixels, and the halves stay in order through the widening and the packing,
// which work within halves too.
__attribute__((target("avx2"))) void luminance_wide(const std::uint8_t *rgb, std::uint8_t *out, std::uint32_t width)
{
    constexpr std::uint32_t kPixels = 2 * kGatherPixels;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights[kChannels] = {_mm256_set1_epi16(77), _mm256_set1_epi16(151), _mm256_set1_epi16(28)};
    const __m256i rounding = _mm256_set1_epi16(128);
    __m256i gather[kChannels][kChannels];
    for (int channel = 0; channel < kChannels; ++channel)
        for (int part = 0; part < kChannels; ++part)
            gather[channel][part] = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i *>(kGather.index[channel][part])));
    std::uint32_t x = 0;
    for (; x + kPixels <= width; x += kPixels) {
        const std::uint8_t *block = rgb + std::size_t{kChannels} * x;
        constexpr int kHalfBytes = kChannels * kGatherPixels;
        __m256i parts[kChannels];
        for (int part = 0; part < kChannels; ++part)
            parts[part] = halves(block + kGatherPixels * part, block + kHalfBytes + kGatherPixels * part);
        __m256i low = rounding, high = rounding;
        for (int channel = 0; channel < kChannels; ++channel) {
            const __m256i values = _mm256_or_si256(
                _mm256_or_si256(_mm256_shuffle_epi8(parts[0], gather[channel][0]),
                                _mm256_shuffle_epi8(parts[1], gather[channel][1])),
                _mm256_shuffle_epi8(parts[2], gather[channel][2]));
            // Each weighted sum is below 2^16: the 16-bit adds never wrap.
            low = _mm256_add_epi16(low, _mm256_mullo_epi16(_mm256_unpacklo_epi8(values, zero), weights[channel]));
            high = _mm256_add_epi16(high, _mm256_mullo_epi16(_mm256_unpackhi_epi8(values, zero), weights[channel]));
        }
        const __m256i luma = _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), luma);
    }
    luminance_of(rgb + std::size_t{kChannels} * x, out + x, width - x);
}
#endif

void luminance_row(const std::uint8_t *rgb, std::uint8_t *out, std::uint32_t width)
{
#if SIG_VECTOR_KERNELS
    static const Luminance chosen = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? luminance_wide : luminance_narrow;
    }();
    chosen(rgb, out, width);
#else
    luminance_narrow(rgb, out, width);
#endif
}

using CountLanes = std::uint32_t[kSigCountLanes][kChannels][256];

// Eight pixels are three 64-bit words.
constexpr std::uint32_t kWordPixels = 8;
constexpr std::size_t kWordBytes = 8;
constexpr std::size_t kBlockWords = kChannels * kWordPixels / kWordBytes;

// The bytes as a little-endian word, whatever the machine's order.
inline std::uint64_t word_at(const std::uint8_t *bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, kWordBytes);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// Counts the bytes of word `word` of a block of eight pixels.
template <std::size_t word>
inline void count_word(std::uint64_t bytes, CountLanes &lanes)
{
    for (std::size_t byte = 0; byte < kWordBytes; ++byte) {
        constexpr std::size_t kFirst = word * kWordBytes;
        const std::size_t at = kFirst + byte;
        ++lanes[(at / kChannels) % kSigCountLanes][at % kChannels][(bytes >> (8 * byte)) & 0xFF];
    }
}

// A block's bytes are taken from three words held in registers: a load of
// each byte of its own would double the loads the increments already make,
// and loads, not adds, are what the counting waits on.
void count_colours(const std::uint8_t *rgb, std::uint32_t width, CountLanes &lanes)
{
    static_assert(kWordPixels % kSigCountLanes == 0, "every block starts at lane 0");
    std::uint32_t x = 0;
    for (; x + kWordPixels <= width; x += kWordPixels) {
        const std::uint8_t *block = rgb + std::size_t{kChannels} * x;
        const std::uint64_t words[kBlockWords] = {word_at(block), word_at(block + kWordBytes),
                                                  word_at(block + 2 * kWordBytes)};
        count_word<0>(words[0], lanes);
        count_word<1>(words[1], lanes);
        count_word<2>(words[2], lanes);
    }
    for (int lane = 0; x < width; ++x, lane = (lane + 1) % kSigCountLanes)
        for (int channel = 0; channel < kChannels; ++channel)
            ++lanes[lane][channel][rgb[std::size_t{kChannels} * x + channel]];
}

} // namespace

void sig_histogram_clear(const SigContext_ *, SigHistogram_ *histogram)
{
    histogram->sizeof_pixels = 0;
    histogram->sizeof_panels = 0;
    std::memset(histogram->valueCount, 0, sizeof histogram->valueCount);
}

void sig_luma_map_release(SigLumaMap_ *map)
{
    std::free(map->map_pixels);
    map->map_pixels = nullptr;
}

SigStatus_ sig_luma_fill_begin(SigLumaFill_ *fill, SigLumaMap_ *map, SigHistogram_ *histogram,
                               const SigRowVisitor_ *visitor, std::uint32_t width, std::uint32_t height)
{
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    // The counts are 32-bit; the size setters keep every picture within the
    // limits below that.
    SIG_CHECK(pixels <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    fill->map = map;
    fill->histogram = histogram;
    fill->visitor = visitor;
    std::memset(fill->lanes, 0, sizeof fill->lanes);
    if (pixels == 0)
        return SIG_DAMAGED;
    // On failure the map keeps what it held, for its owner to free.
    auto *sized = static_cast<std::uint8_t *>(std::realloc(map->map_pixels, pixels));
    if (sized == nullptr)
        return SIG_OUT_OF_MEMORY;
    map->map_pixels = sized;
    map->map_width = width;
    map->map_height = height;
    map->sizeof_pixels = pixels;
    histogram->sizeof_pixels = pixels;
    histogram->sizeof_panels = kChannels;
    if (visitor != nullptr && visitor->begin != nullptr)
        visitor->begin(width, height, visitor->user);
    return SIG_OK;
}

void sig_luma_fill_row(SigLumaFill_ *fill, const std::uint8_t *rgb, std::uint32_t y)
{
    const std::uint32_t width = fill->map->map_width;
    luminance_row(rgb, fill->map->map_pixels + static_cast<std::size_t>(y) * width, width);
    count_colours(rgb, width, fill->lanes);
    if (fill->visitor != nullptr && fill->visitor->row != nullptr)
        fill->visitor->row(rgb, y, fill->visitor->user);
}

void sig_luma_fill_end(SigLumaFill_ *fill)
{
    for (int panel = 0; panel < kChannels; ++panel) {
        for (int value = 0; value < 256; ++value) {
            std::uint32_t count = 0;
            for (const auto &lane : fill->lanes)
                count += lane[panel][value];
            fill->histogram->valueCount[panel][value] += static_cast<std::int32_t>(count);
        }
    }
}
