/*
 * Feeds gd's readers from an open descriptor through one buffer, treating the file as ending at a
 * given limit. The callbacks set up by init and the direct hand-out of buffered bytes share one
 * position, so both consume the same stream. Underneath, reads name their own file offset, so
 * seeking just moves a number. Reads that come up short leave marks in the source, which the
 * queries at the end turn into answers about the file.
 */
#include "src/file_source.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

SigFileSource_ *source_of(gdIOCtxPtr ctx)
{
    // Holds only while ctx lies at offset 0 of the source, since gd hands back just the ctx
    // pointer.
    return reinterpret_cast<SigFileSource_ *>(ctx);
}

bool buffer_holds(const SigFileSource_ *source, std::uint64_t at)
{
    // A length of 0, as after init or a failed refill, makes this false for every offset.
    return at >= source->buffered_from && at < source->buffered_from + source->buffered_length;
}

// Refills the buffer from `at`, which lies before the limit; false at the end
// of the file.
bool refill(SigFileSource_ *source, std::uint64_t at)
{
    const std::uint64_t left = source->limit - at;
    source->buffered_from = at;
    source->buffered_length =
        sig_read_at(source->descriptor, at, source->buffer,
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, kSigFileSourceBuffer)), &source->read_error);
    return source->buffered_length > 0;
}

// Counts the reads in a row that found nothing left, and notes one that
// found less than it asked for.
void note_read(SigFileSource_ *source, std::size_t got, std::size_t wanted)
{
    source->reads_past_end = got == 0 && wanted > 0 ? source->reads_past_end + 1 : 0;
    if (got < wanted)
        source->asked_past_end = true;
}

int read_bytes(gdIOCtxPtr ctx, void *buffer, int wanted)
{
    SigFileSource_ *source = source_of(ctx);
    auto *out = static_cast<unsigned char *>(buffer);
    // A seek may put the position beyond the limit, where the plain subtraction would wrap to a
    // huge count.
    const std::uint64_t left = source->limit > source->position ? source->limit - source->position : 0;
    const auto asked = static_cast<std::size_t>(std::min<std::uint64_t>(left, wanted > 0 ? wanted : 0));
    std::size_t got = 0;
    while (got < asked) {
        const std::uint64_t at = source->position + got;
        if (!buffer_holds(source, at)) {
            // Large reads go straight to the caller's memory.
            if (asked - got >= kSigFileSourceBuffer) {
                const std::size_t read =
                    sig_read_at(source->descriptor, at, out + got, asked - got, &source->read_error);
                // The buffer is left as it was, and a short count here already means the end or an
                // error, so there is no second try.
                got += read;
                break;
            }
            if (!refill(source, at))
                break;
            // The buffer now starts at this offset, so the next turn copies. With bytes 0 to 99
            // buffered, 30 asked at position 90 takes 10, refills from 100, then takes 20.
            continue;
        }
        const std::size_t offset = static_cast<std::size_t>(at - source->buffered_from);
        const std::size_t take = std::min(asked - got, source->buffered_length - offset);
        std::memcpy(out + got, source->buffer + offset, take);
        got += take;
    }
    source->position += got;
    note_read(source, got, wanted > 0 ? static_cast<std::size_t>(wanted) : 0);
    return static_cast<int>(got);
}

// Some readers take their whole input a byte at a time: a byte already in
// the buffer is handed out without the general path.
int read_byte(gdIOCtxPtr ctx)
{
    SigFileSource_ *source = source_of(ctx);
    const std::uint64_t at = source->position;
    if (at < source->limit && buffer_holds(source, at)) {
        source->position = at + 1;
        source->reads_past_end = 0;
        return source->buffer[at - source->buffered_from];
    }
    unsigned char byte = 0;
    // The byte is unsigned, so 255 stays distinct from EOF.
    return read_bytes(ctx, &byte, 1) == 1 ? byte : EOF;
}

int seek_to(gdIOCtxPtr ctx, const int position)
{
    if (position < 0)
        return 0;
    SigFileSource_ *source = source_of(ctx);
    // The limit is not checked here: a position past it makes the next read find nothing. The
    // buffer stays, so a short step back costs no file read.
    source->position = static_cast<std::uint64_t>(position);
    source->reads_past_end = 0;
    return 1;
}

long tell(gdIOCtxPtr ctx)
{
    return static_cast<long>(std::min<std::uint64_t>(source_of(ctx)->position, LONG_MAX));
}

// The source owns nothing: the caller closes the descriptor.
void free_nothing(gdIOCtxPtr) {}

} // namespace

std::size_t sig_read_at(int descriptor, std::uint64_t offset, unsigned char *bytes, std::size_t length, int *error)
{
    std::size_t got = 0;
    while (got < length) {
        const ssize_t read = ::pread(descriptor, bytes + got, length - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        // Keeps the first error; later ones don't overwrite it.
        if (read < 0 && error != nullptr && *error == 0)
            *error = errno;
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    return got;
}

void sig_file_source_init(SigFileSource_ *source, int descriptor, std::uint64_t limit)
{
    source->ctx = gdIOCtx{};
    source->ctx.getC = read_byte;
    source->ctx.getBuf = read_bytes;
    source->ctx.seek = seek_to;
    source->ctx.tell = tell;
    source->ctx.gd_free = free_nothing;
    source->descriptor = descriptor;
    source->position = 0;
    source->limit = limit;
    source->reads_past_end = 0;
    source->read_error = 0;
    source->asked_past_end = false;
    source->buffered_from = 0;
    source->buffered_length = 0;
}

// The pointer leads into the source's own buffer and holds until the next refill. At the end it
// returns 0 and leaves *bytes unset.
std::size_t sig_file_source_next(SigFileSource_ *source, const unsigned char **bytes)
{
    const std::uint64_t at = source->position;
    std::size_t got = 0;
    if (buffer_holds(source, at) || (at < source->limit && refill(source, at))) {
        const auto offset = static_cast<std::size_t>(at - source->buffered_from);
        *bytes = source->buffer + offset;
        got = source->buffered_length - offset;
    }
    source->position += got;
    // Any byte will do: only none is short.
    note_read(source, got, 1);
    return got;
}

bool sig_file_source_ran_out(const SigFileSource_ *source)
{
    constexpr int kReadsOfACompleteFile = 1;
    // One empty read is allowed, as a reader may probe for the end; the second in a row gives
    // true. A successful read or a seek starts the count again.
    return source->reads_past_end > kReadsOfACompleteFile;
}

bool sig_file_source_reached_end(const SigFileSource_ *source)
{
    // Stays set even after seeking back; reading exactly up to the limit does not set it.
    return source->asked_past_end;
}

bool sig_file_source_failed(const SigFileSource_ *source)
{
    return source->read_error != 0;
}
