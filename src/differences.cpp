#include "src/differences.h"

#include "src/crop.h"
#include "src/grid.h"

#include <cstdlib>

void sig_diffvec_init(SigDiffVec_ *diffvec)
{
    diffvec->sizeof_alloc = 0;
    diffvec->sizeof_vec = 0;
    diffvec->vec = nullptr;
}

void sig_diffvec_release(const SigContext_ *, SigDiffVec_ *diffvec)
{
    std::free(diffvec->vec);
    diffvec->vec = nullptr;
}

std::uint64_t sig_difference_count(const SigContext_ *context)
{
    // Along each axis the neighbourhoods of the cells span 3L - 2 lines
    // together (two at each edge, three elsewhere), so the cells with their
    // neighbourhoods number (3L - 2)^2, of which L^2 are the cells themselves.
    const std::uint64_t lambdas = context->lambdas;
    if (lambdas < 2)
        return 0;
    const std::uint64_t spans = 3 * lambdas - 2;
    return spans * spans - lambdas * lambdas;
}

namespace {

// Every cell minus each of its up to eight neighbours. The visiting order
// fixes each value's position, which signatures are compared by.
SigStatus_ fill_differences(const SigContext_ *context, const double *grid, SigDiffVec_ *diffvec)
{
    const std::uint32_t lambdas = context->lambdas;
    constexpr std::uint64_t kNeighbours = 8;
    diffvec->sizeof_alloc = static_cast<std::uint64_t>(lambdas) * lambdas * kNeighbours;
    diffvec->vec = static_cast<double *>(std::calloc(diffvec->sizeof_alloc, sizeof(double)));
    if (diffvec->vec == nullptr) {
        diffvec->sizeof_alloc = 0;
        return SIG_OUT_OF_MEMORY;
    }
    diffvec->sizeof_vec = 0;
    const auto below = [](std::uint32_t v) { return v > 0 ? v - 1 : 0; };
    const auto above = [lambdas](std::uint32_t v) { return v + 1 < lambdas ? v + 1 : lambdas - 1; };
    for (std::uint32_t x = 0; x < lambdas; ++x) {
        for (std::uint32_t y = 0; y < lambdas; ++y) {
            const double centre = grid[x + lambdas * y];
            for (std::uint32_t xx = below(x); xx <= above(x); ++xx) {
                for (std::uint32_t yy = below(y); yy <= above(y); ++yy) {
                    if (xx == x && yy == y)
                        continue;
                    diffvec->vec[diffvec->sizeof_vec++] = centre - grid[xx + lambdas * yy];
                }
            }
        }
    }
    return SIG_OK;
}

} // namespace

SigStatus_ sig_fill_diffvec_from_map(const SigContext_ *context, const SigLumaMap_ *map, SigDiffVec_ *diffvec)
{
    SIG_CHECK_CONTEXT(context);
    // The grid reads the kept rectangle where it lies: moving it into rows
    // of its own would copy most of the map.
    SigCropBounds_ kept{0, map->map_width - 1, 0, map->map_height - 1};
    if (context->enable_autocrop != 0) {
        const SigStatus_ cropped = sig_crop_bounds(context, map, &kept);
        if (cropped != SIG_OK)
            return cropped;
    }
    double *grid = sig_grid_of_window(context, map, kept);
    if (grid == nullptr)
        return SIG_OUT_OF_MEMORY;
    const SigStatus_ result = fill_differences(context, grid, diffvec);
    std::free(grid);
    return result;
}

SigStatus_ sig_fill_diffvec_from_open_file_visiting(const SigContext_ *context, SigDiffVec_ *diffvec,
                                                    SigHistogram_ *histogram, const SigPictureFile_ *file,
                                                    const SigRowVisitor_ *visitor, SigPictureSize_ *size)
{
    SIG_CHECK_CONTEXT(context);
    sig_diffvec_init(diffvec);
    // This function owns the map: every reader only writes into it.
    SigLumaMap_ map{};
    SigStatus_ result = sig_read_luma_map(context, file, &map, histogram, visitor);
    if (size != nullptr)
        *size = SigPictureSize_{map.map_width, map.map_height};
    if (result == SIG_OK)
        result = sig_fill_diffvec_from_map(context, &map, diffvec);
    sig_luma_map_release(&map);
    return result;
}

SigStatus_ sig_fill_diffvec_from_file(const SigContext_ *context, SigDiffVec_ *diffvec, SigHistogram_ *histogram,
                                      const char *path)
{
    sig_diffvec_init(diffvec);
    SigPictureFile_ file;
    const SigStatus_ opened = sig_picture_file_open(path, &file);
    if (opened != SIG_OK)
        return opened;
    const SigStatus_ result =
        sig_fill_diffvec_from_open_file_visiting(context, diffvec, histogram, &file, nullptr, nullptr);
    sig_picture_file_close(&file);
    return result;
}
