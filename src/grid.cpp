#include "src/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The pixels the grid is laid over: rows of `width` pixels, `stride` apart.
struct Window {
    const std::uint8_t *pixels;
    std::uint32_t width;
    std::uint32_t height;
    std::size_t stride;
};

// One sampling box along one axis: its first pixel and its length.
struct BoxSpan {
    std::uint32_t start;
    std::uint32_t size;
};

std::uint32_t box_side(const SigContext_ *context, std::uint32_t width, std::uint32_t height)
{
    const double lambdas = context->lambdas;
    const double smaller = width < height ? width : height;
    auto side = static_cast<std::uint32_t>(std::round(smaller / (context->p_ratio * (lambdas + 1.0))));
    constexpr std::uint32_t kSmallestSide = 2;
    return side <= kSmallestSide ? kSmallestSide : side;
}

// The boxes along an axis of the given extent: cells are spread over the
// middle of the axis, each box centred in its cell where the cell is larger.
void box_spans(const SigContext_ *context, std::uint32_t extent, std::uint32_t side, BoxSpan *spans)
{
    const std::uint32_t lambdas = context->lambdas;
    const double cells = lambdas + 1.0;
    const double last = extent - 1.0;
    const double margin = (extent - lambdas * static_cast<double>(extent) / cells) * 0.5;
    for (std::uint32_t i = 0; i < lambdas; ++i) {
        const double low = i * last / cells + margin;
        const auto span = static_cast<long long>(std::round((i + 1) * last / cells + margin - low));
        const long long start = static_cast<long long>(
            side < span ? std::round(low + static_cast<double>(span - side) * 0.5) : std::round(low));
        SIG_CHECK(start >= 0 && start < extent);
        spans[i].start = static_cast<std::uint32_t>(start);
        spans[i].size = extent - spans[i].start < side ? 1 : side;
    }
}

// A cell's value is the average, over its box, of each pixel's 3 x 3 mean
// (clipped at the map's edges). That sum separates into per-axis weights: map
// pixel q is counted once for each box pixel next to it along the axis,
// divided by the number of neighbours that box pixel has along the axis (2 at
// the map's edge, 1 on a one-pixel axis, else 3). Scaled by 6 the weights are
// whole numbers, so the sum is exact and the value is rounded only once.
constexpr std::uint32_t kWeightScale = 6;
static_assert(kWeightScale * 255 <= UINT16_MAX
              && (kSigLargestSide + 2) * std::uint64_t{kWeightScale * 255} <= UINT32_MAX);

// Weights of the map pixels from span.start - 1 to span.start + span.size,
// clipped to the map; returns the first pixel covered and the count.
std::uint32_t axis_weights(BoxSpan span, std::uint32_t extent, std::uint32_t *weights, std::uint32_t *first)
{
    *first = span.start > 0 ? span.start - 1 : 0;
    const std::uint32_t end = span.start + span.size < extent ? span.start + span.size + 1 : extent;
    for (std::uint32_t q = *first; q < end; ++q)
        weights[q - *first] = 0;
    for (std::uint32_t p = span.start; p < span.start + span.size; ++p) {
        const std::uint32_t neighbours = 1 + (p > 0 ? 1 : 0) + (p + 1 < extent ? 1 : 0);
        const std::uint32_t lo = p > 0 ? p - 1 : 0;
        const std::uint32_t hi = p + 1 < extent ? p + 1 : p;
        for (std::uint32_t q = lo; q <= hi; ++q)
            weights[q - *first] += kWeightScale / neighbours;
    }
    return end - *first;
}

// One line of a box: its pixels weighted by the box's column weights. A
// weight is at most kWeightScale and a pixel 255, so each product fits 16 bits
// and the sum 32 (a box is at most kSigLargestSide wide): the products go on
// 16-bit vector lanes.
std::uint32_t weighted_line(const std::uint8_t *line, const std::uint32_t *weights, std::uint32_t count)
{
    std::uint32_t sum = 0;
    for (std::uint32_t c = 0; c < count; ++c)
        sum += static_cast<std::uint16_t>(weights[c] * line[c]);
    return sum;
}

double cell_value(std::uint64_t weighted, BoxSpan column, BoxSpan row)
{
    const double boxPixels = static_cast<double>(column.size) * row.size;
    return static_cast<double>(weighted) / (static_cast<double>(kWeightScale * kWeightScale) * boxPixels);
}

// The cells band by band (a row of the grid): the boxes of a band share their
// rows, and each of those rows is read once, across all the band's boxes, where
// box after box would go down the map again for each.
double *grid_of(const SigContext_ *context, const Window &map)
{
    const std::uint32_t lambdas = context->lambdas;
    const std::uint32_t side = box_side(context, map.width, map.height);
    // A box and its neighbouring lines along an axis.
    const std::size_t reach = static_cast<std::size_t>(side) + 2;
    auto *grid = static_cast<double *>(std::calloc(static_cast<std::size_t>(lambdas) * lambdas, sizeof(double)));
    auto *columns = static_cast<BoxSpan *>(std::calloc(lambdas, sizeof(BoxSpan)));
    auto *rows = static_cast<BoxSpan *>(std::calloc(lambdas, sizeof(BoxSpan)));
    auto *columnWeights = static_cast<std::uint32_t *>(std::calloc(lambdas * reach, sizeof(std::uint32_t)));
    auto *columnFirsts = static_cast<std::uint32_t *>(std::calloc(lambdas, sizeof(std::uint32_t)));
    auto *columnCounts = static_cast<std::uint32_t *>(std::calloc(lambdas, sizeof(std::uint32_t)));
    auto *rowWeights = static_cast<std::uint32_t *>(std::calloc(reach, sizeof(std::uint32_t)));
    auto *weighted = static_cast<std::uint64_t *>(std::calloc(lambdas, sizeof(std::uint64_t)));
    if (grid != nullptr && columns != nullptr && rows != nullptr && columnWeights != nullptr && columnFirsts != nullptr
        && columnCounts != nullptr && rowWeights != nullptr && weighted != nullptr) {
        box_spans(context, map.width, side, columns);
        box_spans(context, map.height, side, rows);
        // The same for every band.
        for (std::uint32_t i = 0; i < lambdas; ++i)
            columnCounts[i] = axis_weights(columns[i], map.width, columnWeights + i * reach, &columnFirsts[i]);
        for (std::uint32_t j = 0; j < lambdas; ++j) {
            std::uint32_t y0;
            const std::uint32_t lines = axis_weights(rows[j], map.height, rowWeights, &y0);
            std::fill(weighted, weighted + lambdas, std::uint64_t{0});
            for (std::uint32_t r = 0; r < lines; ++r) {
                const std::uint8_t *line = map.pixels + (y0 + r) * map.stride;
                for (std::uint32_t i = 0; i < lambdas; ++i)
                    weighted[i] += std::uint64_t{weighted_line(line + columnFirsts[i], columnWeights + i * reach,
                                                               columnCounts[i])}
                        * rowWeights[r];
            }
            for (std::uint32_t i = 0; i < lambdas; ++i)
                grid[i + lambdas * j] = cell_value(weighted[i], columns[i], rows[j]);
        }
    } else {
        std::free(grid);
        grid = nullptr;
    }
    std::free(columns);
    std::free(rows);
    std::free(columnWeights);
    std::free(columnFirsts);
    std::free(columnCounts);
    std::free(rowWeights);
    std::free(weighted);
    return grid;
}

} // namespace

double *sig_grid_of_map(const SigContext_ *context, const SigLumaMap_ *map)
{
    return grid_of(context, Window{map->map_pixels, map->map_width, map->map_height, map->map_width});
}

double *sig_grid_of_window(const SigContext_ *context, const SigLumaMap_ *map, const SigCropBounds_ &window)
{
    const std::uint8_t *origin = map->map_pixels + static_cast<std::size_t>(window.y0) * map->map_width + window.x0;
    return grid_of(context, Window{origin, window.x1 - window.x0 + 1, window.y1 - window.y0 + 1, map->map_width});
}
