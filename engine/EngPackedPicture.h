#pragma once

#include "engine/EngImageSignature.h"
#include "engine/EngMemberScreen.h"
#include "engine/EngSignatureProjection.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture as the grouping index compares it: its signature as bit planes
// in sketch order, its colour counts as three means and coarse proportions,
// and its codes for the screen. Packed once per picture; a search of several
// pictures hands each back packed, so that joining the index packs it no
// more.
struct EngPackedPicture {
    static constexpr int kPanels = 3;
    static constexpr int kCoarseBins = 8;
    static constexpr int kScreenBins = 4;          // coarse bins per panel of the screen's histogram codes
    static constexpr int kPlanes = 3;              // positive, negative, strong (magnitude 2)
    static constexpr std::size_t kHeadWords = 4;   // the first 256 sketch entries
    static constexpr std::size_t kBitsPerWord = 64;
    static constexpr double kShareUnit = 65535.0; // coarse proportions are whole units of 1/kShareUnit
    // The screen's histogram codes: square roots of proportions, 0 to 1, in
    // steps of 1/kRootSteps.
    static constexpr double kRootSteps = 127;
    static_assert(EngSignatureProjection::kDirections == EngMemberScreen::kFirstCodes
                      && kPanels * kScreenBins == EngMemberScreen::kSecondCodes,
                  "the screen's codes are the signature's projections, then the histogram's");

    // What most comparisons read, on two cache lines: the first words of the
    // sketch, the norm, the three mean values and, once a member, the group.
    struct alignas(64) Head {
        std::uint64_t planes[kPlanes][kHeadWords];
        double norm;
        float means[kPanels];
        std::uint32_t group;
    };
    // Proportions of the pixels in each coarse bin, in units of 1/65535.
    struct Coarse {
        std::uint16_t share[kPanels * kCoarseBins];
    };

    Head head{};
    Coarse coarse{};
    std::vector<std::uint64_t> tail; // positive, negative and strong words after the head, a plane after the other
    EngMemberScreen::Codes codes{};
    bool projected = false; // the codes hold the signature's projection, not only the histogram's codes
};

// How the pictures of one index are packed: the signature length, fixed by
// the first picture, and the sketch order, which walks the signature with a
// stride coprime with its length, so that the first words already sample the
// whole picture and a partial sum grows as fast for every part of it.
class EngSketchLayout {
public:
    explicit EngSketchLayout(std::size_t entries);

    std::size_t entries() const { return _entries; }
    // 64-entry words per plane after the head.
    std::size_t tailWords() const { return _tailWords; }

    // The projection, where given, fills the signature's codes.
    EngPackedPicture pack(const EngImageSignature &image, const EngSignatureProjection *projection) const;
    // Fills the signature's codes of a picture packed before there was a projection.
    void project(EngPackedPicture *picture, const EngSignatureProjection &projection) const;
    // The signature entries in sketch order, as the planes hold them.
    void sketchOf(const EngPackedPicture::Head &head, const std::uint64_t *tail, std::int8_t *entries) const;

private:
    std::size_t _entries;
    std::size_t _tailWords;
    std::vector<std::uint32_t> _order; // sketch position -> signature entry
};
