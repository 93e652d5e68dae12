#pragma once

#include <QByteArray>

#include <bit>
#include <cstdint>

// FNV-1a, 64 bits: a stable hash of numbers and bytes that needs no library,
// the same on every run and every machine.
class EngHash {
public:
    void add(std::uint64_t value)
    {
        constexpr unsigned kByte = 8, kBits = 64;
        for (unsigned shift = 0; shift < kBits; shift += kByte)
            addByte(static_cast<unsigned char>(value >> shift));
    }
    void add(std::int64_t value) { add(std::bit_cast<std::uint64_t>(value)); }
    void add(double value) { add(std::bit_cast<std::uint64_t>(value)); }
    void add(const QByteArray &bytes)
    {
        add(static_cast<std::uint64_t>(bytes.size()));
        for (char byte : bytes)
            addByte(static_cast<unsigned char>(byte));
    }

    std::uint64_t value() const { return _hash; }

private:
    void addByte(unsigned char byte)
    {
        constexpr std::uint64_t kPrime = 0x100000001b3;
        _hash = (_hash ^ byte) * kPrime;
    }

    std::uint64_t _hash = 0xcbf29ce484222325;
};
