#pragma once

#include <QByteArray>

#include <bit>
#include <cstdint>

// FNV-1a's step, taken eight bytes at a time: a stable hash of numbers and
// bytes that needs no library, the same on every run and every machine.
// Each step is a bijection of the hash so far, so changing any one word of
// the input always changes the result. Checksums of stored rows (kilobytes
// each, every row of a folder) take a word a step, not a byte.
class EngHash {
public:
    void add(std::uint64_t value) { _hash = (_hash ^ value) * kPrime; }
    void add(std::int64_t value) { add(std::bit_cast<std::uint64_t>(value)); }
    void add(double value) { add(std::bit_cast<std::uint64_t>(value)); }
    void add(const QByteArray &bytes)
    {
        add(static_cast<std::uint64_t>(bytes.size()));
        const auto *byte = reinterpret_cast<const unsigned char *>(bytes.constData());
        const auto *end = byte + bytes.size();
        // The last word is padded with zeros; the size added first tells
        // padding from zero bytes.
        for (; end - byte >= kWordBytes; byte += kWordBytes)
            add(littleEndianWord(byte, kWordBytes));
        if (byte != end)
            add(littleEndianWord(byte, static_cast<unsigned>(end - byte)));
    }

    std::uint64_t value() const { return _hash; }

private:
    static constexpr std::uint64_t kPrime = 0x100000001b3;
    static constexpr unsigned kWordBytes = 8;

    // Compilers make this one load where the machine is little-endian.
    static std::uint64_t littleEndianWord(const unsigned char *bytes, unsigned count)
    {
        std::uint64_t word = 0;
        for (unsigned i = 0; i < count; ++i)
            word |= std::uint64_t{bytes[i]} << (8 * i);
        return word;
    }

    std::uint64_t _hash = 0xcbf29ce484222325;
};
