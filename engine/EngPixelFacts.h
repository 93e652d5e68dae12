#pragma once

#include "engine/EngPictureFacts.h"
#include "src/luma.h"

#include <array>
#include <cstdint>

// What a picture's decoded pixels tell of it besides its signature: a hash of
// them and how many colours they use. Made from the rows a signature fill
// reads, which it hands on to the next visitor (the thumbnail's), so the
// facts cost no second decode and no copy of the picture.
class EngPixelFacts {
public:
    // The most distinct colours a palette holds.
    static constexpr int kPaletteColours = 256;

    // `next`, when not null, sees every row after this; it must outlive the fill.
    explicit EngPixelFacts(const SigRowVisitor_ *next = nullptr) : _next(next) {}

    // Feeds these facts from the rows a signature fill reads. The facts must
    // outlive the fill.
    SigRowVisitor_ rowVisitor();

    // The picture's size, before its first row.
    void begin(std::uint32_t width, std::uint32_t height);
    // Row y as packed red, green, blue bytes, `width` pixels; rows arrive top
    // to bottom.
    void addRow(const std::uint8_t *rgb, std::uint32_t y);

    // A hash of the size and of every row's bytes: the same on every machine
    // for the same pixels, whatever file they came from. Never 0 once begun
    // (0 means not known).
    std::uint64_t pixelHash() const;
    // Greyscale when every pixel was grey, else Palette when they used at
    // most kPaletteColours colours or the file keeps a palette whatever its
    // pixels use (`paletteFile`: a GIF), else Full.
    EngPictureFacts::Colours colours(bool paletteFile) const;

private:
    // Independent hash lanes: each word waits only for the multiply of its
    // own lane, so several run at once.
    static constexpr int kLanes = 4;

    void hashRow(const std::uint8_t *bytes, std::size_t length);
    void countColours(const std::uint8_t *rgb);
    bool countingDone() const { return !_grey && _distinct > kPaletteColours; }
    void addColour(std::uint32_t colour);
    void addGreyLevels();
    static bool isGrey(const std::uint8_t *rgb, const std::uint8_t *end);

    // Twice the colours it must tell apart, a power of two: probes stay short.
    static constexpr int kColourSlots = 2 * kPaletteColours;

    const SigRowVisitor_ *_next;
    std::uint32_t _width = 0;
    std::uint32_t _height = 0;
    bool _begun = false;
    std::array<std::uint64_t, kLanes> _lanes{};
    // While every row so far is grey, the grey levels seen: at most 256, so
    // a grey picture needs no count, and these are the colours the count
    // starts from once a row is not grey.
    std::array<bool, 256> _greyLevels{};
    bool _grey = true;
    // Distinct colours, each kept as colour + 1 so that 0 marks an empty
    // slot; counting stops once there are more than a palette holds.
    std::array<std::uint32_t, kColourSlots> _colourSet{};
    int _distinct = 0;
    // The colour of the pixel before: runs of one colour are looked up once.
    std::uint32_t _lastColour = ~std::uint32_t{0};
};
