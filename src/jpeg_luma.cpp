#include "src/jpeg_luma.h"

#include <csetjmp>
#include <cstdlib>

#include <jpeglib.h>
// jpeglib.h must come first: it defines the types this header uses.
#include <jerror.h>

namespace {

constexpr int kRgbChannels = 3;
constexpr int kCmykChannels = 4;
constexpr int kFullScale = 255;

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the decode, which then refuses the file. Warnings about
// damaged data are ignored, as libgd ignores them, except the one for data
// that stops early.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

[[noreturn]] void escape_on_error(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorTrap *>(info->err)->escape, 1);
}

void escape_when_data_ends_early(j_common_ptr info, int level)
{
    constexpr int kWarning = -1;
    if (level == kWarning && info->err->msg_code == JWRN_JPEG_EOF)
        escape_on_error(info);
}

void stay_silent(j_common_ptr) {}

// libjpeg's input from the file source: libjpeg reads straight from the
// source's buffer. When the data ends before the picture does, it is told so
// as its own file reader tells it (the warning above, which refuses the file),
// never given a made-up end marker to decode on.
struct SourceReader {
    jpeg_source_mgr manager; // first: libjpeg hands this back to the callbacks
    SigFileSource_ *source;
};

void start_reading(j_decompress_ptr) {}

boolean fill_from_source(j_decompress_ptr info)
{
    auto *reader = reinterpret_cast<SourceReader *>(info->src);
    const unsigned char *bytes = nullptr;
    const std::size_t got = sig_file_source_next(reader->source, &bytes);
    if (got == 0)
        WARNMS(info, JWRN_JPEG_EOF);
    reader->manager.next_input_byte = bytes;
    reader->manager.bytes_in_buffer = got;
    return TRUE;
}

void skip_in_source(j_decompress_ptr info, long count)
{
    jpeg_source_mgr &manager = *info->src;
    while (count > static_cast<long>(manager.bytes_in_buffer)) {
        count -= static_cast<long>(manager.bytes_in_buffer);
        manager.bytes_in_buffer = 0;
        manager.fill_input_buffer(info);
    }
    if (count > 0) {
        manager.next_input_byte += count;
        manager.bytes_in_buffer -= static_cast<std::size_t>(count);
    }
}

void stop_reading(j_decompress_ptr) {}

void read_from(SourceReader *reader, SigFileSource_ *source)
{
    reader->source = source;
    reader->manager.next_input_byte = nullptr;
    reader->manager.bytes_in_buffer = 0;
    reader->manager.init_source = start_reading;
    reader->manager.fill_input_buffer = fill_from_source;
    reader->manager.skip_input_data = skip_in_source;
    reader->manager.resync_to_restart = jpeg_resync_to_restart;
    reader->manager.term_source = stop_reading;
}

// libgd's CMYK conversion. A file with an Adobe marker stores the inks
// inverted, as Adobe's programs write them.
inline void cmyk_to_rgb(const JSAMPLE *cmyk, std::uint8_t *rgb, bool inverted)
{
    const int key = inverted ? cmyk[3] : kFullScale - cmyk[3];
    for (int channel = 0; channel < kRgbChannels; ++channel) {
        const int ink = inverted ? cmyk[channel] : kFullScale - cmyk[channel];
        rgb[channel] = static_cast<std::uint8_t>(ink * key / kFullScale);
    }
}

// Everything a decode owns, kept outside the function that calls setjmp so
// that nothing it must release lives in a local variable across the jump.
struct Decode {
    jpeg_decompress_struct info;
    ErrorTrap trap;
    SourceReader reader;
    JSAMPLE *scanline;   // one row as libjpeg writes it
    std::uint8_t *rgb;   // the row as red, green, blue, for CMYK pictures
};

bool within_limits(const SigContext_ *context, const jpeg_decompress_struct &info)
{
    return info.image_width <= context->max_width && info.image_height <= context->max_height;
}

// libgd asks libjpeg for CMYK where the file holds CMYK or YCCK, and for RGB
// from everything else (greyscale included).
bool holds_inks(const jpeg_decompress_struct &info)
{
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// Why libjpeg gave up, from the message it gave up with.
SigStatus_ status_of_escape(const Decode &decode)
{
    switch (decode.trap.manager.msg_code) {
    case JWRN_JPEG_EOF: return decode.reader.source->position == 0 ? SIG_NOT_A_PICTURE : SIG_CUT_SHORT;
    case JERR_NO_SOI: return SIG_NOT_A_PICTURE;
    case JERR_OUT_OF_MEMORY: return SIG_OUT_OF_MEMORY;
    default: return SIG_DAMAGED;
    }
}

SigStatus_ decode_rows(Decode *decode, const SigContext_ *context, SigLumaMap_ *map, SigHistogram_ *histogram,
                       const SigRowVisitor_ *visitor)
{
    jpeg_decompress_struct &info = decode->info;
    if (setjmp(decode->trap.escape) != 0)
        return status_of_escape(*decode);
    jpeg_create_decompress(&info);
    info.src = &decode->reader.manager;
    jpeg_read_header(&info, TRUE);
    map->map_width = info.image_width;
    map->map_height = info.image_height;
    if (!within_limits(context, info))
        return SIG_TOO_LARGE;
    const bool inks = holds_inks(info);
    info.out_color_space = inks ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t width = info.output_width;
    decode->scanline = static_cast<JSAMPLE *>(std::malloc(width * (inks ? kCmykChannels : kRgbChannels)));
    decode->rgb = inks ? static_cast<std::uint8_t *>(std::malloc(width * kRgbChannels)) : nullptr;
    if (decode->scanline == nullptr || (inks && decode->rgb == nullptr))
        return SIG_OUT_OF_MEMORY;
    SigLumaFill_ fill;
    const SigStatus_ begun = sig_luma_fill_begin(&fill, map, histogram, visitor, info.output_width, info.output_height);
    if (begun != SIG_OK)
        return begun;
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        JSAMPROW rows[] = {decode->scanline};
        jpeg_read_scanlines(&info, rows, 1);
        if (inks) {
            for (std::size_t x = 0; x < width; ++x)
                cmyk_to_rgb(decode->scanline + kCmykChannels * x, decode->rgb + kRgbChannels * x, inverted);
        }
        sig_luma_fill_row(&fill, inks ? decode->rgb : decode->scanline, y);
    }
    // Reads on to the end-of-image marker, so that a file cut after its last
    // row but before its end is refused too.
    jpeg_finish_decompress(&info);
    sig_luma_fill_end(&fill);
    return SIG_OK;
}

} // namespace

SigStatus_ sig_jpeg_fill_luma(const SigContext_ *context, SigFileSource_ *source, SigLumaMap_ *map,
                              SigHistogram_ *histogram, const SigRowVisitor_ *visitor)
{
    SIG_CHECK_CONTEXT(context);
    Decode decode{};
    decode.info.err = jpeg_std_error(&decode.trap.manager);
    decode.trap.manager.error_exit = escape_on_error;
    decode.trap.manager.emit_message = escape_when_data_ends_early;
    decode.trap.manager.output_message = stay_silent;
    read_from(&decode.reader, source);
    const SigStatus_ result = decode_rows(&decode, context, map, histogram, visitor);
    // Safe after a failure anywhere, even in the creation.
    jpeg_destroy_decompress(&decode.info);
    std::free(decode.scanline);
    std::free(decode.rgb);
    // Data a failed read never delivered tells nothing of the picture.
    return result != SIG_OK && sig_file_source_failed(source) ? SIG_UNREADABLE : result;
}
