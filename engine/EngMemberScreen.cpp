#include "engine/EngMemberScreen.h"

#include "src/kernels.h"

#include <algorithm>
#if SIG_VECTOR_KERNELS
#include <immintrin.h>
#endif

namespace {

// The ceiling of an unsigned 16-bit lane. Sums stop here, so a limit above it lets every member
// through.
constexpr std::uint32_t kSaturated = 0xFFFF;

} // namespace

void EngMemberScreen::add(const Codes &codes)
{
    if (_members % kBlock == 0)
        _codes.resize(_codes.size() + kBlockBytes);
    put(codes);
}

EngMemberScreen::Codes EngMemberScreen::codesAt(std::size_t slot) const
{
    const std::uint8_t *block = _codes.data() + (slot / kBlock) * kBlockBytes;
    const std::size_t place = slot % kBlock;
    Codes codes;
    for (int pair = 0; pair < kPairs; ++pair) {
        codes[2 * pair] = block[(pair * kBlock + place) * 2];
        codes[2 * pair + 1] = block[(pair * kBlock + place) * 2 + 1];
    }
    return codes;
}

void EngMemberScreen::rearrange(const std::vector<std::uint32_t> &from)
{
    std::vector<Codes> moved(from.size());
    for (std::size_t k = 0; k < from.size(); ++k)
        moved[k] = codesAt(from[k]);
    const std::size_t members = _members;
    _members = 0;
    for (const Codes &codes : moved)
        put(codes);
    _members = members;
}

void EngMemberScreen::put(const Codes &codes)
{
    std::uint8_t *block = _codes.data() + (_members / kBlock) * kBlockBytes;
    const std::size_t slot = _members % kBlock;
    for (int pair = 0; pair < kPairs; ++pair) {
        block[(pair * kBlock + slot) * 2] = codes[2 * pair];
        block[(pair * kBlock + slot) * 2 + 1] = codes[2 * pair + 1];
    }
    ++_members;
}

// Widens each code by one step either way, which is where the forgiven step comes from: code 5
// gives above 6 and below 4, so a member's 9 is 3 beyond and adds 9. Codes must stay under 255, or
// the added one would carry into the neighbouring byte.
EngMemberScreen::Probe::Probe(const Codes &codes)
{
    const auto word = [](int low, int high) { return static_cast<std::uint16_t>(low | high << 8); };
    for (int pair = 0; pair < kPairs; ++pair) {
        const int first = codes[2 * pair], second = codes[2 * pair + 1];
        _above[pair] = word(first + 1, second + 1);
        _below[pair] = word(std::max(0, first - 1), std::max(0, second - 1));
    }
}

EngMemberScreen::BlockMask EngMemberScreen::passing(std::size_t block, const Probe &query, std::uint32_t firstLimit,
                                                    std::uint32_t secondLimit) const
{
    const Query one{&query, firstLimit, secondLimit};
    BlockMask passed = 0;
    passing(block, &one, 1, &passed);
    return passed;
}

std::size_t EngMemberScreen::passing(std::size_t block, const Query *queries, std::size_t count, BlockMask *passed) const
{
    const std::size_t readOn = _kernel.chosen()(_codes.data() + block * kBlockBytes, queries, count, passed);
    const std::size_t present = std::min(kBlock, _members - block * kBlock);
    if (present == kBlock)
        return readOn;
    const BlockMask members = (BlockMask{1} << present) - 1;
    for (std::size_t k = 0; k < count; ++k)
        passed[k] &= members;
    return readOn;
}

namespace {

// The same sums one member and one code at a time, for processors without
// the lanes below; the kernels must agree bit for bit.
EngMemberScreen::BlockMask plainMask(const std::uint8_t *block, const std::uint16_t *above, const std::uint16_t *below,
                                     int firstPair, int lastPair, std::uint32_t limit, std::size_t members)
{
    if (limit > kSaturated)
        return ~EngMemberScreen::BlockMask{0};
    EngMemberScreen::BlockMask mask = 0;
    for (std::size_t member = 0; member < members; ++member) {
        std::uint32_t sum = 0;
        for (int pair = firstPair; pair < lastPair; ++pair) {
            for (int half = 0; half < 2; ++half) {
                // `members` is also the stride between pairs, so it has to be the block's full
                // slot count, not the number of slots filled.
                const int mine = block[(pair * members + member) * 2 + half];
                const int over = (above[pair] >> (8 * half)) & 0xFF, under = (below[pair] >> (8 * half)) & 0xFF;
                const int beyond = std::max({0, mine - over, under - mine});
                sum += static_cast<std::uint32_t>(beyond * beyond);
            }
        }
        if (std::min(sum, kSaturated) < limit)
            mask |= EngMemberScreen::BlockMask{1} << member;
    }
    return mask;
}

} // namespace

// Squares of max(0, |m - q| - 1) of a pair of codes: the unsigned differences
// from one above and one below the query, which stop at zero (at most one is
// not zero), and the multiply-add of bytes squares and adds the two codes of
// each member into a 16-bit lane (at most 2 * 126^2, below the signed limit it
// saturates at).
#if SIG_VECTOR_KERNELS
namespace {

// These let single functions use instructions the rest of the file is not built for, so such a
// function may run only after kernelFor() has found the processor able.
#define DUP_WIDE __attribute__((target("avx512f,avx512bw")))
#define DUP_HALF __attribute__((target("avx2")))

DUP_WIDE inline __m512i wideSquares(const std::uint8_t *codes, std::uint16_t above, std::uint16_t below)
{
    const __m512i member = _mm512_loadu_si512(codes);
    // Whichever difference is zero leaves the other unchanged, so the OR stands in for an
    // addition.
    const __m512i apart = _mm512_or_si512(_mm512_subs_epu8(member, _mm512_set1_epi16(static_cast<short>(above))),
                                          _mm512_subs_epu8(_mm512_set1_epi16(static_cast<short>(below)), member));
    return _mm512_maddubs_epi16(apart, apart);
}

DUP_WIDE inline EngMemberScreen::BlockMask wideBelow(__m512i sums, std::uint32_t limit)
{
    // Must come before the cast: 0x10000 cut to 16 bits is 0, and no member would pass.
    if (limit > kSaturated)
        return ~EngMemberScreen::BlockMask{0};
    return _mm512_cmplt_epu16_mask(sums, _mm512_set1_epi16(static_cast<short>(limit)));
}

DUP_HALF inline __m256i halfSquares(const std::uint8_t *codes, std::uint16_t above, std::uint16_t below)
{
    const __m256i member = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(codes));
    const __m256i apart = _mm256_or_si256(_mm256_subs_epu8(member, _mm256_set1_epi16(static_cast<short>(above))),
                                          _mm256_subs_epu8(_mm256_set1_epi16(static_cast<short>(below)), member));
    return _mm256_maddubs_epi16(apart, apart);
}

// Lanes of 0xFFFF where the sum is below the limit (at least 1).
DUP_HALF inline __m256i halfBelow(__m256i sums, std::uint32_t limit)
{
    // AVX2 has no unsigned 16-bit less-than, so a sum is below the limit when its minimum with
    // limit - 1 is the sum itself. For limit 10, a sum of 9 stays 9 and matches, while 10 becomes
    // 9 and does not.
    const __m256i most = _mm256_set1_epi16(static_cast<short>(limit - 1));
    return _mm256_cmpeq_epi16(_mm256_min_epu16(sums, most), sums);
}

// Whether any member of the two halves is below the limit: whether the
// lesser of each pair of lanes is, without putting the bits in order.
DUP_HALF inline bool halfAnyBelow(__m256i low, __m256i high, std::uint32_t limit)
{
    if (limit > kSaturated)
        return true;
    if (limit == 0)
        return false;
    const __m256i below = halfBelow(_mm256_min_epu16(low, high), limit);
    return !_mm256_testz_si256(below, below);
}

// The two halves' lanes as one bit per member, in member order.
DUP_HALF inline EngMemberScreen::BlockMask halfMask(__m256i low, __m256i high, std::uint32_t limit)
{
    if (limit > kSaturated)
        return ~EngMemberScreen::BlockMask{0};
    // A limit of 0 would wrap to 0xFFFF in halfBelow() and pass every member instead of none.
    if (limit == 0)
        return 0;
    // Packing works within 128-bit halves and leaves the quarters as low, high, low, high; the
    // permutation restores member order before the bits are taken.
    const __m256i packed = _mm256_packs_epi16(halfBelow(low, limit), halfBelow(high, limit));
    return static_cast<EngMemberScreen::BlockMask>(
        _mm256_movemask_epi8(_mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0))));
}

} // namespace
#endif

namespace {

using Screen = EngMemberScreen;
constexpr std::size_t kPairBytes = Screen::kBlock * 2;

std::size_t plainKernel(const std::uint8_t *block, const Screen::Query *queries, std::size_t count,
                        Screen::BlockMask *passed)
{
    constexpr int kSecondStageEnd = Screen::kFirstPairs + Screen::kSecondStagePairs;
    std::size_t readOn = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint16_t *above = queries[k].probe->above(), *below = queries[k].probe->below();
        const std::uint32_t firstLimit = queries[k].firstLimit, secondLimit = queries[k].secondLimit;
        passed[k] = plainMask(block, above, below, 0, Screen::kFirstPairs, firstLimit, Screen::kBlock)
            | plainMask(block, above, below, Screen::kFirstPairs, Screen::kPairs, secondLimit, Screen::kBlock);
        // As the lane kernels tell it: whether a member was still below a
        // limit after the first stage.
        readOn += plainMask(block, above, below, 0, Screen::kFirstStops[0], firstLimit, Screen::kBlock) != 0
            || plainMask(block, above, below, Screen::kFirstPairs, kSecondStageEnd, secondLimit, Screen::kBlock) != 0;
    }
    return readOn;
}

// The lane kernels' order of work: each part's sum is looked at after its
// first stage and given up when no member of the block is still below its
// limit (sums only grow), so most blocks cost the first stages alone. A part
// keeps its sums: `add(from, to)` adds the pairs from..to, `passing(limit)`
// says which members are below the limit and `anyPassing(limit)` whether one is.
// `readOn` counts the blocks read past the first stages.
template <typename Part>
[[gnu::always_inline]] inline Screen::BlockMask inStages(Part &first, Part &second, std::uint32_t firstLimit,
                                                         std::uint32_t secondLimit, std::size_t *readOn)
{
    first.add(0, Screen::kFirstStops[0]);
    second.add(Screen::kFirstPairs, Screen::kFirstPairs + Screen::kSecondStagePairs);
    const bool firstMayPass = first.anyPassing(firstLimit);
    const bool secondMayPass = second.anyPassing(secondLimit);
    *readOn += firstMayPass || secondMayPass;
    Screen::BlockMask passed = 0;
    if (secondMayPass) {
        second.add(Screen::kFirstPairs + Screen::kSecondStagePairs, Screen::kPairs);
        passed |= second.passing(secondLimit);
    }
    if (!firstMayPass)
        return passed;
    constexpr std::size_t kLastStop = std::size(Screen::kFirstStops) - 1;
    static_assert(Screen::kFirstStops[kLastStop] == Screen::kFirstPairs, "the last stop ends the first part");
    for (std::size_t stop = 1; stop < kLastStop; ++stop) {
        first.add(Screen::kFirstStops[stop - 1], Screen::kFirstStops[stop]);
        if (!first.anyPassing(firstLimit))
            return passed;
    }
    first.add(Screen::kFirstStops[kLastStop - 1], Screen::kFirstPairs);
    return passed | first.passing(firstLimit);
}

#if SIG_VECTOR_KERNELS
DUP_WIDE inline Screen::BlockMask wideBlock(const std::uint8_t *block, const Screen::Query &query, std::size_t *readOn)
{
    const std::uint16_t *above = query.probe->above(), *below = query.probe->below();
    struct Part {
        const std::uint8_t *block;
        const std::uint16_t *above, *below;
        __m512i sums;
        DUP_WIDE void add(int from, int to)
        {
            for (int pair = from; pair < to; ++pair)
                sums = _mm512_adds_epu16(sums, wideSquares(block + pair * kPairBytes, above[pair], below[pair]));
        }
        DUP_WIDE Screen::BlockMask passing(std::uint32_t limit) const { return wideBelow(sums, limit); }
        DUP_WIDE bool anyPassing(std::uint32_t limit) const { return passing(limit) != 0; }
    };
    Part first{block, above, below, _mm512_setzero_si512()}, second = first;
    return inStages(first, second, query.firstLimit, query.secondLimit, readOn);
}

DUP_HALF inline Screen::BlockMask halfBlock(const std::uint8_t *block, const Screen::Query &query, std::size_t *readOn)
{
    const std::uint16_t *above = query.probe->above(), *below = query.probe->below();
    // Two halves of the block's members, each on 256-bit lanes.
    struct Part {
        const std::uint8_t *block;
        const std::uint16_t *above, *below;
        __m256i low, high;
        DUP_HALF void add(int from, int to)
        {
            constexpr std::size_t kHalf = kPairBytes / 2;
            for (int pair = from; pair < to; ++pair) {
                low = _mm256_adds_epu16(low, halfSquares(block + pair * kPairBytes, above[pair], below[pair]));
                high = _mm256_adds_epu16(high, halfSquares(block + pair * kPairBytes + kHalf, above[pair], below[pair]));
            }
        }
        DUP_HALF Screen::BlockMask passing(std::uint32_t limit) const { return halfMask(low, high, limit); }
        DUP_HALF bool anyPassing(std::uint32_t limit) const { return halfAnyBelow(low, high, limit); }
    };
    Part first{block, above, below, _mm256_setzero_si256(), _mm256_setzero_si256()}, second = first;
    return inStages(first, second, query.firstLimit, query.secondLimit, readOn);
}

// Every query of a search in turn, on the block it has in the cache.
DUP_WIDE std::size_t wideKernel(const std::uint8_t *block, const Screen::Query *queries, std::size_t count,
                                Screen::BlockMask *passed)
{
    std::size_t readOn = 0;
    for (std::size_t k = 0; k < count; ++k)
        passed[k] = wideBlock(block, queries[k], &readOn);
    return readOn;
}

DUP_HALF std::size_t halfKernel(const std::uint8_t *block, const Screen::Query *queries, std::size_t count,
                                Screen::BlockMask *passed)
{
    std::size_t readOn = 0;
    for (std::size_t k = 0; k < count; ++k)
        passed[k] = halfBlock(block, queries[k], &readOn);
    return readOn;
}
#undef DUP_WIDE
#undef DUP_HALF
#endif

} // namespace

EngMemberScreen::BlockSearchWays::Function EngMemberScreen::BlockSearchWays::function(Kernel kernel)
{
    switch (kernel) {
#if SIG_VECTOR_KERNELS
    case Kernel::Wide:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? wideKernel : nullptr;
    case Kernel::Half:
        return __builtin_cpu_supports("avx2") ? halfKernel : nullptr;
#else
    case Kernel::Wide:
    case Kernel::Half:
        return nullptr;
#endif
    case Kernel::Plain:
        return plainKernel;
    }
    return nullptr;
}
