#pragma once

// A picture's rows, as they are decoded, reduced to the two things its
// signature and its histogram test read: the 8-bit luminance map and the
// counts of every red, green and blue value. Every reader delivers its rows
// here, so that every format gives the same map for the same pixels.

#include "src/status.h"

#include <cstdint>

// A picture's red, green and blue counts. Panel 0 red, 1 green, 2 blue;
// panel 3 holds no counts.
struct SigHistogram_ {
    std::uint64_t sizeof_pixels;
    std::int32_t sizeof_panels;
    std::int32_t valueCount[4][256];
};

struct SigContext_;
void sig_histogram_clear(const SigContext_ *context, SigHistogram_ *histogram);

// 8-bit luminance, row-major, rows top to bottom. Whoever declares a map owns
// its pixels and frees them once, with sig_luma_map_release, whatever the
// readers that wrote into it returned: no reader frees a map it was lent.
struct SigLumaMap_ {
    std::uint32_t map_width;
    std::uint32_t map_height;
    std::uint64_t sizeof_pixels;
    std::uint8_t *map_pixels;
};

void sig_luma_map_release(SigLumaMap_ *map);

// Sees the rows of a picture while it is read, top to bottom, each as packed
// red, green, blue bytes valid only during the call: lets a caller make what
// it needs of the pixels (a thumbnail) without a second decode or a
// full-size copy. Either function may be null.
struct SigRowVisitor_ {
    // Called once, with the picture's size, before its first row.
    void (*begin)(std::uint32_t width, std::uint32_t height, void *user);
    void (*row)(const std::uint8_t *rgb, std::uint32_t y, void *user);
    void *user;
};

// Pixels counted into tables of their own, one after the other (see below).
inline constexpr int kSigCountLanes = 4;

// The fill in progress: the map and the histogram being written, the
// visitor, and the counts so far.
struct SigLumaFill_ {
    SigLumaMap_ *map;
    SigHistogram_ *histogram;
    const SigRowVisitor_ *visitor;
    // Counting the same colour in consecutive pixels makes each increment wait
    // for the previous one; pixel x counts into lane x % kSigCountLanes, which
    // cuts that chain to one increment in every kSigCountLanes pixels. The
    // lanes are summed at the end, leaving the counts exact.
    std::uint32_t lanes[kSigCountLanes][3][256];
};

// Starts a fill of a width x height picture within the context's limits:
// sizes the map's pixels (reusing what an earlier reader left in it), sets
// the histogram's pixel and panel counts and tells the visitor. The histogram
// must have been cleared. SIG_OK; SIG_DAMAGED for a picture without pixels;
// SIG_OUT_OF_MEMORY.
SigStatus_ sig_luma_fill_begin(SigLumaFill_ *fill, SigLumaMap_ *map, SigHistogram_ *histogram,
                               const SigRowVisitor_ *visitor, std::uint32_t width, std::uint32_t height);

// Takes row y, map-width pixels of packed red, green, blue bytes.
void sig_luma_fill_row(SigLumaFill_ *fill, const std::uint8_t *rgb, std::uint32_t y);

// Adds the counts into the histogram once every row has been taken.
void sig_luma_fill_end(SigLumaFill_ *fill);
