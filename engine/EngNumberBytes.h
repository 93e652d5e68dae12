#pragma once

#include <cstdint>

// Unsigned numbers in seven bits a byte, the lowest bits first, the top bit
// of a byte saying that more follow: a number below 128 takes one byte. The
// signature store's rows and the records' compact colour counts are written
// this way.
class EngNumberBytes {
public:
    // Appends to a byte container (QByteArray, std::vector of bytes).
    template <typename Bytes>
    static void append(Bytes &out, std::uint64_t value)
    {
        using Byte = typename Bytes::value_type;
        while (value >= kMoreBytes) {
            out.push_back(static_cast<Byte>((value & kLowBits) | kMoreBytes));
            value >>= kBitsPerByte;
        }
        out.push_back(static_cast<Byte>(value));
    }

    // Reads one number at `cursor`, not past `end`, and moves on; false when
    // the bytes end first or the number does not fit 64 bits.
    template <typename Byte>
    static bool read(const Byte *&cursor, const Byte *end, std::uint64_t *value)
    {
        constexpr unsigned kLargestShift = 63;
        *value = 0;
        for (unsigned shift = 0; cursor < end && shift <= kLargestShift; shift += kBitsPerByte) {
            const auto byte = static_cast<std::uint8_t>(*cursor++);
            *value |= static_cast<std::uint64_t>(byte & kLowBits) << shift;
            if ((byte & kMoreBytes) == 0)
                return true;
        }
        return false;
    }

private:
    static constexpr unsigned kBitsPerByte = 7;
    static constexpr std::uint64_t kMoreBytes = 0x80;
    static constexpr std::uint64_t kLowBits = 0x7f;
};
