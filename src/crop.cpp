#include "src/crop.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// 32-bit partial sums stay exact for this many bytes: they let the adds run
// eight to a 256-bit lane, where 64-bit ones run four.
constexpr std::uint32_t kBytesPerPartial = UINT32_MAX / UINT8_MAX;

std::uint64_t row_total(const std::uint8_t *row, std::uint32_t width)
{
    std::uint64_t total = 0;
    for (std::uint32_t start = 0; start < width; start += kBytesPerPartial) {
        const std::uint32_t end = width - start < kBytesPerPartial ? width : start + kBytesPerPartial;
        std::uint32_t partial = 0;
        for (std::uint32_t x = start; x < end; ++x)
            partial += row[x];
        total += partial;
    }
    return total;
}

// Adds rows [first, end) into each column's total (when columns is not null),
// through 32-bit partials, and sets each row's total (when rows is not null):
// both from one read of each row.
void add_line_totals(const SigLumaMap_ *map, std::uint32_t first, std::uint32_t end, std::uint32_t *partials,
                     std::uint64_t *columns, std::uint64_t *rows)
{
    const std::uint32_t width = map->map_width;
    if (columns != nullptr)
        std::memset(partials, 0, width * sizeof(std::uint32_t));
    for (std::uint32_t y = first; y < end; ++y) {
        const std::uint8_t *row = map->map_pixels + static_cast<std::size_t>(y) * width;
        if (columns != nullptr) {
            for (std::uint32_t x = 0; x < width; ++x)
                partials[x] += row[x];
        }
        if (rows != nullptr)
            rows[y] = row_total(row, width);
    }
    if (columns != nullptr) {
        for (std::uint32_t x = 0; x < width; ++x)
            columns[x] += partials[x];
    }
}

// Luminance totals of every column and of every row of the map, into the
// arrays given (either may be null; columns must be zeroed). Integer sums are
// exact, and converting them to double gives the same values as summing in
// double. False when memory runs out.
bool line_totals(const SigLumaMap_ *map, std::uint64_t *columns, std::uint64_t *rows)
{
    const std::uint32_t height = map->map_height;
    std::uint32_t *partials = nullptr;
    if (columns != nullptr) {
        partials = static_cast<std::uint32_t *>(std::malloc(map->map_width * sizeof(std::uint32_t)));
        if (partials == nullptr)
            return false;
    }
    for (std::uint32_t first = 0; first < height; first += kBytesPerPartial)
        add_line_totals(map, first, height - first < kBytesPerPartial ? height : first + kBytesPerPartial, partials,
                        columns, rows);
    std::free(partials);
    return true;
}

constexpr std::uint32_t kSmallestCroppedSide = 100;

bool too_small_to_crop(const SigLumaMap_ *map)
{
    return map->map_width < kSmallestCroppedSide || map->map_height < kSmallestCroppedSide;
}

// Bounds within what the cropping ratio allows: a cropping ratio of one half
// or more would cross them, and keeps the whole axis rather than an empty or
// inverted one.
void limit_bounds(const SigContext_ *context, std::uint32_t lines, std::uint32_t *first, std::uint32_t *last)
{
    const auto maxCrop = static_cast<std::uint32_t>(std::round((lines - 1) * context->max_cropping_ratio));
    if (*first > maxCrop)
        *first = maxCrop;
    if (*last < lines - 1 - maxCrop)
        *last = lines - 1 - maxCrop;
    if (*first > *last) {
        *first = 0;
        *last = lines - 1;
    }
}

// A barrier above the whole luminance total (a contrast barrier over 1) is
// reached by no running total but that of a black map, whose barrier is 0:
// then the totals of the lines are not needed. The line totals are whole
// numbers, so their sums in doubles are exact and never exceed the total.
bool barrier_out_of_reach(const SigContext_ *context)
{
    const double barrier = context->contrast_barrier_for_cropping;
    return barrier > 1.0 && std::isfinite(barrier);
}

bool is_black(const SigLumaMap_ *map)
{
    const std::uint8_t *pixels = map->map_pixels;
    const std::size_t count = static_cast<std::size_t>(map->map_width) * map->map_height;
    return std::all_of(pixels, pixels + count, [](std::uint8_t pixel) { return pixel == 0; });
}

// The bounds of an axis when the barrier is out of reach: every line is
// counted as cropped from either side, as far as the ratio allows, unless the
// map is black, which is not cropped.
void bounds_out_of_reach(const SigContext_ *context, std::uint32_t lines, bool black, std::uint32_t *first,
                         std::uint32_t *last)
{
    *first = black ? 0 : lines - 1;
    *last = black ? lines - 1 : 0;
    limit_bounds(context, lines, first, last);
}

// The first and last line kept of an axis of `lines` lines with these totals.
void bounds_of(const SigContext_ *context, const std::uint64_t *totals, std::uint32_t lines, std::uint32_t *first,
               std::uint32_t *last)
{
    *first = 0;
    *last = lines - 1;
    double sum = 0;
    for (std::uint32_t k = 0; k < lines; ++k)
        sum += static_cast<double>(totals[k]);
    const double barrier = sum * context->contrast_barrier_for_cropping;

    double running = 0;
    for (std::uint32_t k = 0; k < lines; ++k) {
        running += static_cast<double>(totals[k]);
        if (running >= barrier)
            break;
        *first = k + 1;
        if (*first >= lines - 1)
            break;
    }
    running = 0;
    for (std::uint32_t k = lines - 1; k > 0; --k) {
        running += static_cast<double>(totals[k]);
        if (running >= barrier)
            break;
        *last = k - 1;
    }
    limit_bounds(context, lines, first, last);
}

} // namespace

int sig_crop_axis(const SigContext_ *context, const SigLumaMap_ *map, SigAxis_ axis,
                  std::uint32_t *first, std::uint32_t *last)
{
    const std::uint32_t lines = axis == SIG_AXIS_COLUMNS ? map->map_width : map->map_height;
    *first = 0;
    *last = lines - 1;
    if (too_small_to_crop(map))
        return 1;
    if (barrier_out_of_reach(context)) {
        bounds_out_of_reach(context, lines, is_black(map), first, last);
        return 0;
    }
    auto *totals = static_cast<std::uint64_t *>(std::calloc(lines, sizeof(std::uint64_t)));
    if (totals == nullptr
        || !line_totals(map, axis == SIG_AXIS_COLUMNS ? totals : nullptr, axis == SIG_AXIS_ROWS ? totals : nullptr)) {
        std::free(totals);
        return -1;
    }
    bounds_of(context, totals, lines, first, last);
    std::free(totals);
    return 0;
}

namespace {

void move_kept_rectangle(SigLumaMap_ *map, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                         std::uint32_t y1)
{
    const std::uint32_t width = x1 - x0 + 1;
    const std::uint32_t height = y1 - y0 + 1;
    for (std::uint32_t y = y0; y <= y1; ++y) {
        std::memmove(map->map_pixels + static_cast<std::size_t>(y - y0) * width,
                     map->map_pixels + static_cast<std::size_t>(y) * map->map_width + x0, width);
    }
    map->map_width = width;
    map->map_height = height;
    map->sizeof_pixels = static_cast<std::uint64_t>(width) * height;
}

} // namespace

SigStatus_ sig_crop_bounds(const SigContext_ *context, const SigLumaMap_ *map, SigCropBounds_ *bounds)
{
    const std::uint32_t width = map->map_width;
    const std::uint32_t height = map->map_height;
    *bounds = SigCropBounds_{0, width - 1, 0, height - 1};
    if (too_small_to_crop(map))
        return SIG_OK;
    if (barrier_out_of_reach(context)) {
        const bool black = is_black(map);
        bounds_out_of_reach(context, width, black, &bounds->x0, &bounds->x1);
        bounds_out_of_reach(context, height, black, &bounds->y0, &bounds->y1);
        return SIG_OK;
    }
    // Both axes' totals from one pass over the map.
    auto *columns = static_cast<std::uint64_t *>(std::calloc(width, sizeof(std::uint64_t)));
    auto *rows = static_cast<std::uint64_t *>(std::malloc(height * sizeof(std::uint64_t)));
    const bool totalled = columns != nullptr && rows != nullptr && line_totals(map, columns, rows);
    if (totalled) {
        bounds_of(context, columns, width, &bounds->x0, &bounds->x1);
        bounds_of(context, rows, height, &bounds->y0, &bounds->y1);
    }
    std::free(columns);
    std::free(rows);
    if (!totalled)
        return SIG_OUT_OF_MEMORY;
    SIG_CHECK(bounds->x0 <= bounds->x1 && bounds->x1 < width && bounds->y0 <= bounds->y1 && bounds->y1 < height);
    return SIG_OK;
}

SigStatus_ sig_crop_map(const SigContext_ *context, SigLumaMap_ *map)
{
    if (too_small_to_crop(map))
        return SIG_OK;
    SigCropBounds_ bounds;
    const SigStatus_ bounded = sig_crop_bounds(context, map, &bounds);
    if (bounded != SIG_OK)
        return bounded;
    move_kept_rectangle(map, bounds.x0, bounds.x1, bounds.y0, bounds.y1);
    return SIG_OK;
}
