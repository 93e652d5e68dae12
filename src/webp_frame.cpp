/*
 * Reads a WebP picture from a gd input into a true-colour gd image. The whole input is first
 * gathered into one buffer, because both decoders work from memory. The parsed header then decides
 * the path: a still picture goes to libgd's decoder, an animation to libwebp's animation decoder
 * for one composed frame. Null means that the header, the decoder or the allocation of the picture
 * failed.
 */
#include "src/webp_frame.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <vector>

namespace {

// The input is taken whole, as libgd's WebP reader takes it, in steps of this
// many bytes.
constexpr int kReadStep = 64 * 1024;
constexpr int kRgbaChannels = 4;

std::vector<std::uint8_t> whole_input(gdIOCtxPtr input)
{
    std::vector<std::uint8_t> bytes;
    for (;;) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kReadStep);
        const int read = input->getBuf(input, bytes.data() + at, kReadStep);
        // A negative count from a failed read is taken as 0, so the size can't wrap. A short read
        // ends the loop: 100,000 bytes arrive as 65,536 and then 34,464.
        bytes.resize(at + static_cast<std::size_t>(read > 0 ? read : 0));
        if (read < kReadStep)
            return bytes;
    }
}

// libgd keeps 7 bits of transparency where WebP keeps 8 of opacity.
int gd_alpha(std::uint8_t opacity)
{
    // Opacity 255 gives 127 - 127 = 0, gd's opaque; opacity 0 gives 127, fully transparent.
    return gdAlphaMax - (opacity >> 1);
}

gdImagePtr first_frame(const std::vector<std::uint8_t> &bytes)
{
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return nullptr;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr)
        return nullptr;
    WebPAnimInfo info;
    std::uint8_t *canvas = nullptr;
    int timestamp = 0;
    gdImagePtr picture = nullptr;
    if (WebPAnimDecoderGetInfo(decoder, &info) && WebPAnimDecoderGetNext(decoder, &canvas, &timestamp))
        picture = gdImageCreateTrueColor(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height));
    if (picture != nullptr) {
        // The canvas belongs to the decoder, so its pixels are copied before the decoder is
        // deleted. Its rows have no padding, so one pointer walks through them all.
        const std::uint8_t *rgba = canvas;
        for (int y = 0; y < gdImageSY(picture); ++y) {
            int *row = picture->tpixels[y];
            for (int x = 0; x < gdImageSX(picture); ++x, rgba += kRgbaChannels)
                row[x] = gdTrueColorAlpha(rgba[0], rgba[1], rgba[2], gd_alpha(rgba[3]));
        }
    }
    WebPAnimDecoderDelete(decoder);
    return picture;
}

} // namespace

gdImagePtr sig_webp_first_frame_ctx(gdIOCtxPtr input)
{
    std::vector<std::uint8_t> bytes = whole_input(input);
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
        return nullptr;
    if (features.has_animation)
        return first_frame(bytes);
    return gdImageCreateFromWebpPtr(static_cast<int>(bytes.size()), bytes.data());
}
