#include "src/crop.h"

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

    const auto maxCrop = static_cast<std::uint32_t>(std::round((lines - 1) * context->max_cropping_ratio));
    if (*first > maxCrop)
        *first = maxCrop;
    if (*last < lines - 1 - maxCrop)
        *last = lines - 1 - maxCrop;
    // A cropping ratio of one half or more would cross the bounds; keep the
    // whole axis rather than an empty or inverted one.
    if (*first > *last) {
        *first = 0;
        *last = lines - 1;
    }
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

SigStatus_ sig_crop_map(const SigContext_ *context, SigLumaMap_ *map)
{
    if (too_small_to_crop(map))
        return SIG_OK;
    // Both axes' totals from one pass over the map.
    const std::uint32_t width = map->map_width;
    const std::uint32_t height = map->map_height;
    auto *columns = static_cast<std::uint64_t *>(std::calloc(width, sizeof(std::uint64_t)));
    auto *rows = static_cast<std::uint64_t *>(std::malloc(height * sizeof(std::uint64_t)));
    const bool totalled = columns != nullptr && rows != nullptr && line_totals(map, columns, rows);
    std::uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (totalled) {
        bounds_of(context, columns, width, &x0, &x1);
        bounds_of(context, rows, height, &y0, &y1);
    }
    std::free(columns);
    std::free(rows);
    if (!totalled)
        return SIG_OUT_OF_MEMORY;
    SIG_CHECK(x0 <= x1 && x1 < width && y0 <= y1 && y1 < height);
    move_kept_rectangle(map, x0, x1, y0, y1);
    return SIG_OK;
}
