#pragma once

// What became of reading and signing a picture: SIG_OK, or the reason it
// failed, which goes on to the user unchanged.

#include <cstdint>

enum SigStatus_ {
    SIG_OK = 0,
    // Over the context's size limits.
    SIG_TOO_LARGE,
    // The file ends before its picture does.
    SIG_CUT_SHORT,
    // No reader knows the file's bytes as a picture.
    SIG_NOT_A_PICTURE,
    // The file is of a format a reader knows, and that reader could not
    // decode it.
    SIG_DAMAGED,
    SIG_OUT_OF_MEMORY,
    // The file could not be opened as a regular file, or a read of it failed.
    SIG_UNREADABLE,
};

// A picture's size as its reader found it.
struct SigPictureSize_ {
    std::uint32_t width;
    std::uint32_t height;
};
