#pragma once

// From a picture file to its difference vector and colour counts: loading,
// the luminance map, the border crop, the sampling grid and the differences
// between neighbouring grid cells.

#include "src/context.h"
#include "src/luma.h"

#include <gd.h>

#include <cstdint>

struct SigDiffVec_ {
    std::uint64_t sizeof_alloc;
    std::uint64_t sizeof_vec;
    double *vec;
};

enum SigAxis_ { SIG_AXIS_COLUMNS, SIG_AXIS_ROWS };

void sig_histogram_clear(const SigContext_ *context, SigHistogram_ *histogram);

void sig_diffvec_init(SigDiffVec_ *diffvec);
void sig_diffvec_release(const SigContext_ *context, SigDiffVec_ *diffvec);

// A picture file open for reading. Every reader takes its bytes with pread
// from the first byte, so the one descriptor serves them all in turn, and
// none reads past read_limit.
struct SigPictureFile_ {
    int descriptor;
    // The file's name or path: its extension chooses the first reader.
    const char *name;
    std::uint64_t read_limit;
};

// Opens the regular file at path for reading, its whole size allowed; a pipe,
// a device or a folder is refused without being waited on. 0 on success, -1
// otherwise. The caller closes it with sig_picture_file_close.
int sig_picture_file_open(const char *path, SigPictureFile_ *file);
void sig_picture_file_close(SigPictureFile_ *file);

// How many differences a difference vector holds (and entries a signature):
// one per cell and neighbour of the context's grid.
std::uint64_t sig_difference_count(const SigContext_ *context);

// Loads a picture through libgd alone: by the file name's extension first,
// then by the leading bytes of GIF, JPEG, PNG, WebP, HEIF and AVIF when that
// is another reader.
// Null when the file cannot be read, when a JPEG ends before its picture does,
// or when the picture exceeds the context's size limits. The caller destroys
// the image. The fills below choose the format the same way but read a JPEG
// straight through libjpeg, to the same pixels.
gdImagePtr sig_load_picture(const SigContext_ *context, const char *path);
gdImagePtr sig_load_picture_from(const SigContext_ *context, const SigPictureFile_ *file);

// The luminance map and colour counts of a libgd picture, its rows shown to
// the visitor (which may be null). The histogram must have been cleared. 0, or
// -1 when memory runs out; the caller frees the map in both cases.
int sig_fill_luma_from_picture(gdImagePtr picture, SigLumaMap_ *map, SigHistogram_ *histogram,
                               const SigRowVisitor_ *visitor);

// The size libgd's GIF or BMP reader allocates for the file before it reads
// any pixel data, from the fixed fields of the header: a GIF's logical screen
// (libgd refuses a frame outside it) or a BMP's info header. 0 when the file
// starts like a GIF or a BMP, -1 otherwise. For files whose size no other
// reader can tell: these two readers accept headers that others refuse.
int sig_declared_size(const char *path, std::uint32_t *width, std::uint32_t *height);
int sig_declared_size_from(int descriptor, std::uint32_t *width, std::uint32_t *height);

// 0 on success, -1 when the picture cannot be loaded or memory runs out. The
// histogram must have been cleared by the caller. The visiting variant shows
// the picture's rows to the visitor while they are read, so that a caller
// reuses the one decode.
int sig_fill_diffvec_from_file(const SigContext_ *context, SigDiffVec_ *diffvec,
                               SigHistogram_ *histogram, const char *path);
int sig_fill_diffvec_from_open_file_visiting(const SigContext_ *context, SigDiffVec_ *diffvec,
                                             SigHistogram_ *histogram, const SigPictureFile_ *file,
                                             const SigRowVisitor_ *visitor);

// The difference vector of a luminance map: the crop, when enabled, then the
// grid. Crops the map in place. 0, or -1 when memory runs out.
int sig_fill_diffvec_from_map(const SigContext_ *context, SigLumaMap_ *map, SigDiffVec_ *diffvec);

// The first and last line kept along one axis of the map. Returns 1 when the
// map is too small to crop (bounds cover the whole axis), 0 when the bounds
// were computed, -1 when memory runs out.
int sig_crop_axis(const SigContext_ *context, const SigLumaMap_ *map, SigAxis_ axis,
                  std::uint32_t *first, std::uint32_t *last);
