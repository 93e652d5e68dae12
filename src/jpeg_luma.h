#pragma once

// JPEG read straight through libjpeg, scanline by scanline, into the
// luminance map and the colour counts: the pixels libgd's JPEG reader gives
// (the same library with the same settings and libgd's own CMYK conversion),
// without the cost of building a libgd picture of them.

#include "src/context.h"
#include "src/file_source.h"
#include "src/luma.h"

// Reads the JPEG from the source's position, never past its limit; the
// caller keeps the source and its descriptor, and owns the map, which it
// frees whatever the result. The histogram must have been cleared. SIG_OK;
// SIG_NOT_A_PICTURE when the file is no JPEG; SIG_CUT_SHORT when its data
// stops before the end-of-image marker (libgd would fill the missing rows
// with grey); SIG_TOO_LARGE when the picture is over the context's size
// limits (refused from the header, before any pixel is decoded, its size left
// in the map); SIG_DAMAGED when libjpeg cannot decode it; SIG_OUT_OF_MEMORY;
// SIG_UNREADABLE when a read of the file failed. Damage inside the data of a
// complete file is decoded as libjpeg recovers from it, as libgd does. On
// failure the histogram's counts are as they were.
SigStatus_ sig_jpeg_fill_luma(const SigContext_ *context, SigFileSource_ *source, SigLumaMap_ *map,
                              SigHistogram_ *histogram, const SigRowVisitor_ *visitor);
