#include "src/file_source.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <unistd.h>

namespace {

SigFileSource_ *source_of(gdIOCtxPtr ctx)
{
    return reinterpret_cast<SigFileSource_ *>(ctx);
}

int read_bytes(gdIOCtxPtr ctx, void *buffer, int wanted)
{
    SigFileSource_ *source = source_of(ctx);
    const std::uint64_t left = source->limit > source->position ? source->limit - source->position : 0;
    const auto asked = static_cast<std::size_t>(std::min<std::uint64_t>(left, wanted > 0 ? wanted : 0));
    std::size_t got = 0;
    while (got < asked) {
        const ssize_t read = ::pread(source->descriptor, static_cast<char *>(buffer) + got, asked - got,
                                     static_cast<off_t>(source->position + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    source->position += got;
    source->reads_past_end = got == 0 && wanted > 0 ? source->reads_past_end + 1 : 0;
    return static_cast<int>(got);
}

int read_byte(gdIOCtxPtr ctx)
{
    unsigned char byte = 0;
    return read_bytes(ctx, &byte, 1) == 1 ? byte : EOF;
}

int seek_to(gdIOCtxPtr ctx, const int position)
{
    if (position < 0)
        return 0;
    SigFileSource_ *source = source_of(ctx);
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
}

bool sig_file_source_ran_out(const SigFileSource_ *source)
{
    constexpr int kReadsOfACompleteFile = 1;
    return source->reads_past_end > kReadsOfACompleteFile;
}
