#pragma once

// A libgd input over a file descriptor that is already open: bytes are taken
// with pread from offset 0, so one descriptor serves several readers in turn,
// and never past a limit, so a reader cannot be led through more data than the
// caller allows (a sparse file of gigabytes, a file that grows while read).

#include <gd.h>
#include <gd_io.h>

#include <cstddef>
#include <cstdint>

// Readers that take a byte at a time (GIF) are served from a buffer, not by a
// system call per byte.
constexpr std::size_t kSigFileSourceBuffer = 64 * 1024;

struct SigFileSource_ {
    gdIOCtx ctx; // first: libgd hands this back to the callbacks
    int descriptor;
    std::uint64_t position;
    std::uint64_t limit;
    // Reads in a row that found no data left.
    int reads_past_end;
    // The errno of the first read of the file that failed; 0 while none has.
    int read_error;
    // Whether a read asked for bytes past the end of the file or the limit.
    bool asked_past_end;
    // The bytes of the file from buffered_from, buffered_length of them.
    std::uint64_t buffered_from;
    std::size_t buffered_length;
    unsigned char buffer[kSigFileSourceBuffer];
};

// Up to `length` bytes of the file at `offset`, with pread; fewer only at the
// end of the file or on a read error, whose errno goes to *error when that is
// given and holds none yet. How many there were.
std::size_t sig_read_at(int descriptor, std::uint64_t offset, unsigned char *bytes, std::size_t length,
                        int *error = nullptr);

// Readies the source to read the descriptor from its first byte up to limit.
void sig_file_source_init(SigFileSource_ *source, int descriptor, std::uint64_t limit);

// The next bytes of the file, as many as are buffered from the position on
// (refilling the buffer when none are), lent from the source's own buffer
// until the next read: for readers that keep their own input pointer
// (libjpeg), without a second buffer. 0 at the end of the file or the limit.
std::size_t sig_file_source_next(SigFileSource_ *source, const unsigned char **bytes);

// Whether the reader asked for more data after it had been told the data had
// ended. libgd's JPEG reader does so when the file ends before the picture
// does, and then goes on with a made-up end marker and grey pixels; a
// complete file is read to its end at most once.
bool sig_file_source_ran_out(const SigFileSource_ *source);

// Whether the reader asked for more bytes than the file holds (or the limit
// allows): a reader that reads no further than it decodes, and then fails,
// found the file cut short.
bool sig_file_source_reached_end(const SigFileSource_ *source);

// Whether a read of the file failed (an I/O error, not its end): what the
// reader made of the short data says nothing of the picture then.
bool sig_file_source_failed(const SigFileSource_ *source);
