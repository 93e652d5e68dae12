#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The directions in which a scan's signatures differ most, learned from a
// sample of them (the leading principal components), and every signature's
// coordinates along them as small codes. Pictures of a library share much of
// their structure, so these few coordinates carry a large part of the
// distance between any two signatures, and the codes bound it from below:
//
//   unit()^2 * sum over k of max(0, |m_k - n_k| - 1)^2  <=  stretch()^2 * |a - b|^2
//
// for the codes m and n of any signatures a and b, up to the rounding of the
// single-precision sums, which kRounding covers: each coordinate sums at most
// a few thousand terms whose magnitudes add up to at most twice the square
// root of the signature length, so it is off by less than 0.003 for the
// longest signatures, and the 64 of them by less than 0.05 together. The bound
// holds whatever the sample was, since projecting on orthonormal directions
// never lengthens a vector; the stretch allows for the directions being
// orthonormal only up to rounding, and the one unit for the codes being
// rounded.
class EngSignatureProjection {
public:
    static constexpr int kDirections = 64;
    static constexpr int kCodeCentre = 64; // codes run from 1 to 127 around it
    // More than the rounding of the codes' coordinates could amount to, in
    // units of signature distance.
    static constexpr double kRounding = 0.1;
    using Codes = std::array<std::uint8_t, kDirections>;

    // Learned from `count` signatures of `entries` entries each, one after
    // the other. The same sample gives the same directions.
    static EngSignatureProjection learn(const std::vector<std::int8_t> &sample, std::size_t entries);

    Codes codes(const std::int8_t *signature) const;
    double unit() const { return _unit; }
    double stretch() const { return _stretch; }

    std::size_t memoryUse() const { return _columns.capacity() * sizeof(float); }

private:
    std::size_t _entries = 0;
    std::vector<float> _columns; // for each entry, its weight along each direction
    std::array<double, kDirections> _centres{};
    double _unit = 1;
    double _stretch = 1;
};
