#pragma once

// From a picture file to its difference vector: the picture read into a
// luminance map, the border crop, the sampling grid and the differences
// between neighbouring grid cells.

#include "src/context.h"
#include "src/luma.h"
#include "src/picture_reading.h"
#include "src/status.h"

#include <cstdint>

struct SigDiffVec_ {
    std::uint64_t sizeof_alloc;
    std::uint64_t sizeof_vec;
    double *vec;
};

void sig_diffvec_init(SigDiffVec_ *diffvec);
void sig_diffvec_release(const SigContext_ *context, SigDiffVec_ *diffvec);

// How many differences a difference vector holds (and entries a signature):
// one per cell and neighbour of the context's grid.
std::uint64_t sig_difference_count(const SigContext_ *context);

// The difference vector of a luminance map: the crop, when enabled, then the
// grid of what it keeps. SIG_OK, or SIG_OUT_OF_MEMORY.
SigStatus_ sig_fill_diffvec_from_map(const SigContext_ *context, const SigLumaMap_ *map, SigDiffVec_ *diffvec);

// The difference vector of the file's picture, the histogram filled from the
// same decode (it must have been cleared by the caller): SIG_OK, or why the
// picture could not be read (see sig_read_luma_map). The visitor, which may
// be null, sees the picture's rows while they are read, so that a caller
// reuses the one decode; *size, when given, takes the picture's size once a
// reader found it (0 x 0 before), so that a picture refused as too large
// tells how large.
SigStatus_ sig_fill_diffvec_from_open_file_visiting(const SigContext_ *context, SigDiffVec_ *diffvec,
                                                    SigHistogram_ *histogram, const SigPictureFile_ *file,
                                                    const SigRowVisitor_ *visitor, SigPictureSize_ *size);
// The same for the file at path, which may also be SIG_UNREADABLE.
SigStatus_ sig_fill_diffvec_from_file(const SigContext_ *context, SigDiffVec_ *diffvec, SigHistogram_ *histogram,
                                      const char *path);
