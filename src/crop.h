#pragma once

// The border crop: the lines along each edge of a luminance map that together
// hold little of its luminance are cut off, so that a picture and the same
// picture with a plain frame sign alike.

#include "src/context.h"
#include "src/luma.h"
#include "src/status.h"

#include <cstdint>

enum SigAxis_ { SIG_AXIS_COLUMNS, SIG_AXIS_ROWS };

// The first and last line kept along one axis of the map. Returns 1 when the
// map is too small to crop (bounds cover the whole axis), 0 when the bounds
// were computed, -1 when memory runs out.
int sig_crop_axis(const SigContext_ *context, const SigLumaMap_ *map, SigAxis_ axis,
                  std::uint32_t *first, std::uint32_t *last);

// The rectangle of a map that the crop keeps: its first and last column and
// row.
struct SigCropBounds_ {
    std::uint32_t x0, x1, y0, y1;
};

// The bounds along both axes (the whole map when it is too small to crop).
// SIG_OK, or SIG_OUT_OF_MEMORY.
SigStatus_ sig_crop_bounds(const SigContext_ *context, const SigLumaMap_ *map, SigCropBounds_ *bounds);

// Crops the map in place to the bounds along both axes. SIG_OK, or
// SIG_OUT_OF_MEMORY.
SigStatus_ sig_crop_map(const SigContext_ *context, SigLumaMap_ *map);
