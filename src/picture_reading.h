#pragma once

// From a picture file to its pixels: opening the file, telling its format,
// the size a header declares, and reading the picture through libgd, or a
// JPEG straight through libjpeg, into a luminance map and colour counts.

#include "src/context.h"
#include "src/luma.h"
#include "src/status.h"

#include <gd.h>

#include <cstdint>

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
// a device or a folder is refused without being waited on. SIG_OK, or
// SIG_UNREADABLE. The caller closes it with sig_picture_file_close.
SigStatus_ sig_picture_file_open(const char *path, SigPictureFile_ *file);
void sig_picture_file_close(SigPictureFile_ *file);

// The size libgd's GIF or BMP reader allocates for the file before it reads
// any pixel data, from the fixed fields of the header: a GIF's logical screen
// (libgd refuses a frame outside it) or a BMP's info header. 0 when the file
// starts like a GIF or a BMP, -1 otherwise. For files whose size no other
// reader can tell: these two readers accept headers that others refuse.
int sig_declared_size(const char *path, std::uint32_t *width, std::uint32_t *height);
int sig_declared_size_from(int descriptor, std::uint32_t *width, std::uint32_t *height);

// The luminance map and colour counts of a libgd picture, its rows shown to
// the visitor (which may be null). The histogram must have been cleared; the
// caller owns the map. SIG_OK, or SIG_OUT_OF_MEMORY.
SigStatus_ sig_fill_luma_from_picture(gdImagePtr picture, SigLumaMap_ *map, SigHistogram_ *histogram,
                                      const SigRowVisitor_ *visitor);

// Loads a picture through libgd alone: by the file name's extension first,
// then by the leading bytes of GIF, JPEG, PNG, WebP, HEIF and AVIF when that
// is another reader.
// Null when the file cannot be read, when a JPEG ends before its picture does,
// or when the picture exceeds the context's size limits. The caller destroys
// the image.
gdImagePtr sig_load_picture(const SigContext_ *context, const char *path);
gdImagePtr sig_load_picture_from(const SigContext_ *context, const SigPictureFile_ *file);

// The luminance map and colour counts of the file's picture, its rows shown
// to the visitor (which may be null) while they are read. The format is
// chosen as sig_load_picture_from chooses it, but a JPEG is read straight
// through libjpeg, to the same pixels. The histogram must have been cleared;
// the caller owns the map, which it frees whatever the result. Once a reader
// has found the picture's size, the map's width and height hold it, even when
// the picture is then refused.
// SIG_OK; SIG_TOO_LARGE over the context's limits; SIG_CUT_SHORT when the
// file ends before its picture does; SIG_NOT_A_PICTURE when its bytes are of
// no format a reader knows; SIG_DAMAGED when the reader of its format cannot
// decode it; SIG_OUT_OF_MEMORY; SIG_UNREADABLE when a read fails.
SigStatus_ sig_read_luma_map(const SigContext_ *context, const SigPictureFile_ *file, SigLumaMap_ *map,
                             SigHistogram_ *histogram, const SigRowVisitor_ *visitor);
