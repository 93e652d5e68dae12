#include "engine/EngPixelFacts.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t kChannels = 3;
constexpr std::size_t kWordBytes = 8;

// Odd 64-bit constants with their bits spread evenly (the golden ratio's
// fraction and a well-mixing multiplier): each multiply carries every input
// bit up into many output bits.
constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15;
constexpr std::uint64_t kMixer = 0xd6e8feb86659fd93;
// Each lane starts elsewhere, so that equal words in different lanes differ.
constexpr std::uint64_t kLaneStart = 0x243f6a8885a308d3;
constexpr int kRoundRotation = 31;

// The bytes as a little-endian word, whatever the machine's order: the hash
// is the same everywhere. One load where the machine is little-endian.
std::uint64_t wordAt(const std::uint8_t *bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, kWordBytes);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// The last bytes of a row, fewer than a word, padded with zeros: the row's
// length (from the width, which the hash holds) tells padding from zeros.
std::uint64_t partialWordAt(const std::uint8_t *bytes, std::size_t count)
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i)
        word |= std::uint64_t{bytes[i]} << (8 * i);
    return word;
}

// One word into a lane: a multiply, a rotation that brings the high bits the
// multiply filled back down, and a second multiply.
std::uint64_t round(std::uint64_t lane, std::uint64_t word)
{
    return std::rotl(lane + word * kMixer, kRoundRotation) * kMultiplier;
}

// Spreads every bit of the value over every bit of the result.
std::uint64_t finalMix(std::uint64_t value)
{
    value ^= value >> 33;
    value *= kMixer;
    value ^= value >> 29;
    value *= kMultiplier;
    value ^= value >> 32;
    return value;
}

void beginPicture(std::uint32_t width, std::uint32_t height, void *facts)
{
    static_cast<EngPixelFacts *>(facts)->begin(width, height);
}

void takeRow(const std::uint8_t *rgb, std::uint32_t y, void *facts)
{
    static_cast<EngPixelFacts *>(facts)->addRow(rgb, y);
}

} // namespace

SigRowVisitor_ EngPixelFacts::rowVisitor()
{
    return SigRowVisitor_{beginPicture, takeRow, this};
}

void EngPixelFacts::begin(std::uint32_t width, std::uint32_t height)
{
    _width = width;
    _height = height;
    _begun = true;
    for (int lane = 0; lane < kLanes; ++lane)
        _lanes[lane] = kLaneStart * (2 * lane + 1);
    if (_next != nullptr && _next->begin != nullptr)
        _next->begin(width, height, _next->user);
}

void EngPixelFacts::addRow(const std::uint8_t *rgb, std::uint32_t y)
{
    hashRow(rgb, std::size_t{_width} * kChannels);
    if (!countingDone())
        countColours(rgb);
    if (_next != nullptr && _next->row != nullptr)
        _next->row(rgb, y, _next->user);
}

void EngPixelFacts::hashRow(const std::uint8_t *bytes, std::size_t length)
{
    constexpr std::size_t kBlockBytes = kLanes * kWordBytes;
    std::uint64_t a = _lanes[0], b = _lanes[1], c = _lanes[2], d = _lanes[3];
    std::size_t at = 0;
    for (; at + kBlockBytes <= length; at += kBlockBytes) {
        a = round(a, wordAt(bytes + at));
        b = round(b, wordAt(bytes + at + kWordBytes));
        c = round(c, wordAt(bytes + at + 2 * kWordBytes));
        d = round(d, wordAt(bytes + at + 3 * kWordBytes));
    }
    _lanes = {a, b, c, d};
    // The rest of the row, fewer than one word per lane, goes to the first lanes.
    for (int lane = 0; at < length; ++lane, at += kWordBytes) {
        const std::size_t count = std::min(kWordBytes, length - at);
        _lanes[lane] = round(_lanes[lane], count == kWordBytes ? wordAt(bytes + at) : partialWordAt(bytes + at, count));
    }
}

std::uint64_t EngPixelFacts::pixelHash() const
{
    if (!_begun)
        return 0;
    std::uint64_t hash = (std::uint64_t{_width} << 32 | _height) * kMultiplier;
    for (const std::uint64_t lane : _lanes)
        hash = round(hash, finalMix(lane));
    hash = finalMix(hash);
    // 0 says "not known"; one value in 2^64 moves aside.
    return hash == 0 ? 1 : hash;
}

void EngPixelFacts::countColours(const std::uint8_t *rgb)
{
    const std::uint8_t *end = rgb + std::size_t{_width} * kChannels;
    if (_grey) {
        if (isGrey(rgb, end)) {
            for (const std::uint8_t *pixel = rgb; pixel != end; pixel += kChannels)
                _greyLevels[*pixel] = true;
            return;
        }
        _grey = false;
        addGreyLevels();
    }
    for (const std::uint8_t *pixel = rgb; pixel != end; pixel += kChannels) {
        const std::uint32_t colour = std::uint32_t{pixel[0]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[2];
        if (colour == _lastColour)
            continue;
        _lastColour = colour;
        addColour(colour);
        if (countingDone())
            return;
    }
}

// Whether every pixel of the row is grey: a word at a time, each byte
// compared with the one after it where both are of the same pixel.
bool EngPixelFacts::isGrey(const std::uint8_t *rgb, const std::uint8_t *end)
{
    // Eight pixels are three words; in word w, byte b is a pixel's blue, which
    // has no next byte of its pixel, when (8w + b) % 3 == 2.
    constexpr std::size_t kPixelWords = kChannels;
    constexpr auto sameMask = [](std::size_t word) {
        std::uint64_t mask = 0;
        for (std::size_t byte = 0; byte < kWordBytes; ++byte) {
            if ((kWordBytes * word + byte) % kChannels != kChannels - 1)
                mask |= std::uint64_t{0xFF} << (8 * byte);
        }
        return mask;
    };
    constexpr std::uint64_t kMasks[kPixelWords] = {sameMask(0), sameMask(1), sameMask(2)};
    constexpr std::size_t kBlockBytes = kPixelWords * kWordBytes;
    const auto length = static_cast<std::size_t>(end - rgb);
    std::uint64_t differences = 0;
    std::size_t at = 0;
    // Each block reads one byte past itself.
    for (; at + kBlockBytes + 1 <= length; at += kBlockBytes) {
        for (std::size_t word = 0; word < kPixelWords; ++word) {
            const std::uint8_t *bytes = rgb + at + word * kWordBytes;
            differences |= (wordAt(bytes) ^ wordAt(bytes + 1)) & kMasks[word];
        }
    }
    for (; at < length; at += kChannels)
        differences |= (rgb[at] ^ rgb[at + 1]) | (rgb[at + 1] ^ rgb[at + 2]);
    return differences == 0;
}

void EngPixelFacts::addGreyLevels()
{
    for (std::uint32_t level = 0; level < _greyLevels.size(); ++level) {
        if (_greyLevels[level])
            addColour(level << 16 | level << 8 | level);
    }
}

void EngPixelFacts::addColour(std::uint32_t colour)
{
    constexpr std::uint32_t kSpread = 0x9e3779b1;
    constexpr int kSlotBits = std::countr_zero(static_cast<unsigned>(kColourSlots));
    const std::uint32_t kept = colour + 1;
    for (std::uint32_t slot = (colour * kSpread) >> (32 - kSlotBits);; slot = (slot + 1) % kColourSlots) {
        if (_colourSet[slot] == kept)
            return;
        if (_colourSet[slot] == 0) {
            _colourSet[slot] = kept;
            ++_distinct;
            return;
        }
    }
}

EngPictureFacts::Colours EngPixelFacts::colours(bool paletteFile) const
{
    using Colours = EngPictureFacts::Colours;
    if (_grey)
        return Colours::Greyscale;
    return paletteFile || _distinct <= kPaletteColours ? Colours::Palette : Colours::Full;
}
