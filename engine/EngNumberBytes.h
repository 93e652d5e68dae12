#pragma once

#include <QtEndian>

#include <bit>
#include <climits>
#include <cstddef>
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

    // The same, but a number of at most three bytes with eight bytes left to
    // read is read without a branch on its length: the lengths of a
    // photo's count steps follow no pattern a processor could foresee.
    static bool readQuickly(const char *&cursor, const char *end, std::uint64_t *value)
    {
        constexpr std::ptrdiff_t kWordBytes = 8;
        constexpr std::uint64_t kStopBitsOfThree = 0x808080;
        if (end - cursor < kWordBytes)
            return read(cursor, end, value);
        const std::uint64_t word = qFromLittleEndian<std::uint64_t>(cursor);
        const std::uint64_t stops = ~word & kStopBitsOfThree;
        if (stops == 0)
            return read(cursor, end, value);
        // Each byte's seven bits moved down next to the byte's before it.
        const unsigned length = static_cast<unsigned>(std::countr_zero(stops)) / CHAR_BIT + 1;
        const std::uint64_t joined = (word & kLowBits) | ((word >> 1) & (kLowBits << kBitsPerByte))
            | ((word >> 2) & (kLowBits << (2 * kBitsPerByte)));
        *value = joined & ((std::uint64_t{1} << (kBitsPerByte * length)) - 1);
        cursor += length;
        return true;
    }

private:
    static constexpr unsigned kBitsPerByte = 7;
    static constexpr std::uint64_t kMoreBytes = 0x80;
    static constexpr std::uint64_t kLowBits = 0x7f;
};
