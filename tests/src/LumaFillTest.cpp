// The luminance map and colour counts of a fill, against a plain per-pixel
// computation, for widths around the lengths the fill works in.

#include "src/context.h"
#include "src/luma.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kChannels = 3;

std::uint8_t plainLuminance(const std::uint8_t *pixel)
{
    return static_cast<std::uint8_t>((77 * pixel[0] + 151 * pixel[1] + 28 * pixel[2] + 128) >> 8);
}

class LumaFillWidths : public ::testing::TestWithParam<std::uint32_t> {};

// Runs of one colour as well as noise: equal values in a row are what the
// count lanes split.
TEST_P(LumaFillWidths, MatchesAPlainCountOfEveryPixel)
{
    const std::uint32_t width = GetParam();
    constexpr std::uint32_t kHeight = 3;
    std::mt19937 random(width);
    std::vector<std::uint8_t> rgb(std::size_t{width} * kHeight * kChannels);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (i / kChannels) % 5 < 2 ? 200 : static_cast<std::uint8_t>(random());

    SigContext_ context{};
    sig_context_init(&context);
    SigHistogram_ histogram;
    sig_histogram_clear(&context, &histogram);
    SigLumaMap_ map{};
    SigLumaFill_ fill;
    ASSERT_EQ(sig_luma_fill_begin(&fill, &map, &histogram, nullptr, width, kHeight), SIG_OK);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        sig_luma_fill_row(&fill, rgb.data() + std::size_t{y} * width * kChannels, y);
    sig_luma_fill_end(&fill);

    std::int32_t expected[3][256] = {};
    for (std::size_t pixel = 0; pixel < std::size_t{width} * kHeight; ++pixel) {
        const std::uint8_t *at = rgb.data() + pixel * kChannels;
        ASSERT_EQ(map.map_pixels[pixel], plainLuminance(at)) << "pixel " << pixel;
        for (int channel = 0; channel < kChannels; ++channel)
            ++expected[channel][at[channel]];
    }
    EXPECT_EQ(std::memcmp(histogram.valueCount, expected, sizeof expected), 0);
    EXPECT_EQ(histogram.sizeof_pixels, std::uint64_t{width} * kHeight);
    sig_luma_map_release(&map);
}

INSTANTIATE_TEST_SUITE_P(AroundLaneAndVectorLengths, LumaFillWidths,
                         ::testing::Values(1u, 3u, 4u, 5u, 7u, 8u, 9u, 31u, 32u, 33u, 67u, 257u));

} // namespace
