#include "src/luma.h"

#include "src/context.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr int kChannels = 3;

// Integer luminance with weights summing to 256; the 128 rounds to nearest.
inline std::uint8_t luminance(int red, int green, int blue)
{
    return static_cast<std::uint8_t>((77 * red + 151 * green + 28 * blue + 128) >> 8);
}

inline void take_pixel(const std::uint8_t *rgb, std::uint8_t *out, std::uint32_t (&table)[3][256])
{
    *out = luminance(rgb[0], rgb[1], rgb[2]);
    ++table[0][rgb[0]];
    ++table[1][rgb[1]];
    ++table[2][rgb[2]];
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
    std::memset(fill->even, 0, sizeof fill->even);
    std::memset(fill->odd, 0, sizeof fill->odd);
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
    std::uint8_t *out = fill->map->map_pixels + static_cast<std::size_t>(y) * width;
    std::uint32_t x = 0;
    for (; x + 1 < width; x += 2) {
        take_pixel(rgb + kChannels * x, out + x, fill->even);
        take_pixel(rgb + kChannels * (x + 1), out + x + 1, fill->odd);
    }
    if (x < width)
        take_pixel(rgb + kChannels * x, out + x, fill->even);
    if (fill->visitor != nullptr && fill->visitor->row != nullptr)
        fill->visitor->row(rgb, y, fill->visitor->user);
}

void sig_luma_fill_end(SigLumaFill_ *fill)
{
    for (int panel = 0; panel < kChannels; ++panel)
        for (int value = 0; value < 256; ++value)
            fill->histogram->valueCount[panel][value] +=
                static_cast<std::int32_t>(fill->even[panel][value] + fill->odd[panel][value]);
}
