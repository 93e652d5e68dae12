#pragma once

#include "src/kernels.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A first test of many members at once, cheap enough to run on every member
// for every new picture: each member is a few small codes, and a member passes
// when a sum over them stays below a limit. The caller chooses codes whose
// sums are lower bounds of what the exact tests compare, so a member that
// fails the screen fails the exact tests too.
//
// Each member has kCodes codes of 0 to 127, in two parts, each with its own
// sum and limit. A part's sum adds, for each code, the square of how far the
// member's code is from the query's beyond one unit: max(0, |m - q| - 1)^2.
// (One unit of rounding on either side can hide at most that much.) Sums stop
// growing at 65535, so a limit above that lets every member of that part pass.
//
// Members are kept by blocks of kBlock, in the order they came unless the
// caller rearranges them, so that one vector instruction reads a pair of
// codes of every member of a block. Sums are looked at on the way too: they
// only grow, and a block is given up as soon as no member is still below a
// limit. A block of members alike (the caller puts them together) is given up
// after the first stage for most queries: all its sums grow alike, where the
// least of 32 unrelated members' sums grows slowest of all.
class EngMemberScreen {
public:
    static constexpr std::size_t kBlock = 32;
    static constexpr int kFirstCodes = 64;
    static constexpr int kSecondCodes = 12;
    static constexpr int kCodes = kFirstCodes + kSecondCodes;
    static constexpr int kPairs = kCodes / 2; // codes are read two at a time
    static constexpr int kFirstPairs = kFirstCodes / 2;
    // Where the lane kernels look at the first part's sum (in pairs of codes,
    // the last at its end), and where first at the second's. In blocks of
    // members alike, after ten pairs about four blocks in five are done with,
    // half-way all but a few in a hundred; in blocks of unrelated members,
    // where three in four still go on after a quarter, a look that early
    // costs more in branches guessed wrong than it saves.
    static constexpr int kFirstStops[] = {10, kFirstPairs / 2, kFirstPairs};
    static constexpr int kSecondStagePairs = kSecondCodes / 4;
    static_assert(kFirstCodes % 2 == 0 && kSecondCodes % 2 == 0, "a pair never spans the two parts");
    static constexpr std::uint32_t kUnlimited = 0x10000; // a limit no sum reaches
    using Codes = std::array<std::uint8_t, kCodes>;
    using BlockMask = std::uint32_t; // bit i: member i of the block
    static_assert(kBlock == 32, "a block's members fit one mask");

    void add(const Codes &codes);
    std::size_t size() const { return _members; }
    std::size_t blocks() const { return (_members + kBlock - 1) / kBlock; }
    Codes codesAt(std::size_t slot) const;
    // Slot k of the first from.size() takes the codes that were at from[k],
    // a permutation of those slots; the rest stay.
    void rearrange(const std::vector<std::uint32_t> &from);

    // A query's codes as the sums read them, made once per query: each pair
    // of codes one above and one below (not below 0), as 16-bit words, since
    // max(0, |m - q| - 1) is whichever of m - (q + 1) and (q - 1) - m is
    // positive, or 0.
    class Probe {
    public:
        explicit Probe(const Codes &codes);
        const std::uint16_t *above() const { return _above; }
        const std::uint16_t *below() const { return _below; }

    private:
        std::uint16_t _above[kPairs];
        std::uint16_t _below[kPairs];
    };

    // The members of the block that pass: first sum below firstLimit, or
    // second sum below secondLimit.
    BlockMask passing(std::size_t block, const Probe &query, std::uint32_t firstLimit,
                      std::uint32_t secondLimit) const;
    // The same for many queries at once, a mask for each into `passed`: one
    // call screens the block for every query of a search while it is in the
    // cache. Returns for how many queries the block was read past its first
    // stage (some member still below a limit there).
    struct Query {
        const Probe *probe;
        std::uint32_t firstLimit;
        std::uint32_t secondLimit;
    };
    std::size_t passing(std::size_t block, const Query *queries, std::size_t count, BlockMask *passed) const;

    // How the sums are computed: on 512-bit lanes, on 256-bit lanes, or one
    // code at a time. The best the processor runs is used; another may be
    // chosen (tests compare them). False when the processor cannot run it.
    enum class Kernel { Wide, Half, Plain };
    bool useKernel(Kernel kernel) { return _kernel.choose(kernel); }

    std::size_t memoryUse() const { return _codes.capacity(); }

private:
    static constexpr std::size_t kBlockBytes = kPairs * kBlock * 2;

    // The members of a block that pass, for each query.
    struct BlockSearchWays {
        using Kernel = EngMemberScreen::Kernel;
        using Function = std::size_t (*)(const std::uint8_t *block, const Query *queries, std::size_t count,
                                         BlockMask *passed);
        static constexpr Kernel kFastestFirst[] = {Kernel::Wide, Kernel::Half, Kernel::Plain};
        static Function function(Kernel kernel);
    };

    // Writes the codes at the next slot, within the blocks there are.
    void put(const Codes &codes);

    // Block layout: for each pair of codes, for each member, its two codes.
    std::vector<std::uint8_t> _codes;
    std::size_t _members = 0;
    SigKernelChoice<BlockSearchWays> _kernel;
};
