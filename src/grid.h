#pragma once

// The sampling grid: the mean luminance of a box around each of the
// lambdas x lambdas points spread over the middle of a luminance map.

#include "src/context.h"
#include "src/crop.h"
#include "src/luma.h"

// The grid's values, row by row, lambdas x lambdas of them; null when memory
// runs out. The caller frees them.
double *sig_grid_of_map(const SigContext_ *context, const SigLumaMap_ *map);
// The same of the rectangle of the map within the bounds: the grid of the
// map cropped to them, without moving its rows.
double *sig_grid_of_window(const SigContext_ *context, const SigLumaMap_ *map, const SigCropBounds_ &window);
