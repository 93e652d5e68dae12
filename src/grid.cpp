#include "src/grid.h"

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

double cell_value(const Window &map, BoxSpan column, BoxSpan row, std::uint32_t *columnWeights,
                  std::uint32_t *rowWeights)
{
    std::uint32_t x0, y0;
    const std::uint32_t columns = axis_weights(column, map.width, columnWeights, &x0);
    const std::uint32_t rows = axis_weights(row, map.height, rowWeights, &y0);
    std::uint64_t weighted = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint8_t *line = map.pixels + (y0 + r) * map.stride + x0;
        // A weight is at most kWeightScale and a pixel 255, so each product
        // fits 16 bits and a line's sum 32 (a box is at most kSigLargestSide
        // wide): the products go on 16-bit vector lanes.
        std::uint32_t lineSum = 0;
        for (std::uint32_t c = 0; c < columns; ++c)
            lineSum += static_cast<std::uint16_t>(columnWeights[c] * line[c]);
        weighted += std::uint64_t{lineSum} * rowWeights[r];
    }
    const double boxPixels = static_cast<double>(column.size) * row.size;
    return static_cast<double>(weighted) / (static_cast<double>(kWeightScale * kWeightScale) * boxPixels);
}

double *grid_of(const SigContext_ *context, const Window &map)
{
    const std::uint32_t lambdas = context->lambdas;
    const std::uint32_t side = box_side(context, map.width, map.height);
    auto *grid = static_cast<double *>(std::calloc(static_cast<std::size_t>(lambdas) * lambdas, sizeof(double)));
    auto *columns = static_cast<BoxSpan *>(std::calloc(lambdas, sizeof(BoxSpan)));
    auto *rows = static_cast<BoxSpan *>(std::calloc(lambdas, sizeof(BoxSpan)));
    auto *weights = static_cast<std::uint32_t *>(std::calloc(2 * (static_cast<std::size_t>(side) + 2), sizeof(std::uint32_t)));
    if (grid != nullptr && columns != nullptr && rows != nullptr && weights != nullptr) {
        box_spans(context, map.width, side, columns);
        box_spans(context, map.height, side, rows);
        for (std::uint32_t j = 0; j < lambdas; ++j)
            for (std::uint32_t i = 0; i < lambdas; ++i)
                grid[i + lambdas * j] = cell_value(map, columns[i], rows[j], weights, weights + side + 2);
    } else {
        std::free(grid);
        grid = nullptr;
    }
    std::free(columns);
    std::free(rows);
    std::free(weights);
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
