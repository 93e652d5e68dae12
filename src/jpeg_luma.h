#pragma once

// JPEG read straight through libjpeg, scanline by scanline, into the
// luminance map and the colour counts: the pixels libgd's JPEG reader gives
// (the same library with the same settings and libgd's own CMYK conversion),
// without the cost of building a libgd picture of them.

#include "src/context.h"
#include "src/file_source.h"
#include "src/luma.h"

// Reads the JPEG from the source's position, never past its limit; the
// caller keeps the source and its descriptor. The histogram must have been cleared. 0 on success; -1
// when the file is not a JPEG libjpeg can decode, when its data stops before
// the end-of-image marker (libgd would fill the missing rows with grey), when
// the picture is over the context's size limits (refused from the header,
// before any pixel is decoded) or when memory runs out. Damage inside the
// data of a complete file is decoded as libjpeg recovers from it, as libgd
// does. On failure the map holds no allocation and the histogram's counts are
// as they were; on success the caller frees the map.
int sig_jpeg_fill_luma(const SigContext_ *context, SigFileSource_ *source, SigLumaMap_ *map, SigHistogram_ *histogram,
                       const SigRowVisitor_ *visitor);
