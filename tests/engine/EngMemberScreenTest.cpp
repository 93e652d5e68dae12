// The screen lets a member through exactly when one of its sums is below its
// limit, whichever kernel computes the sums; and the projection's codes bound
// the signature distance from below, so a member the screen stops could not
// have passed the exact tests.

#include "engine/EngMemberScreen.h"
#include "engine/EngSignatureProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using Screen = EngMemberScreen;
using Kernel = Screen::Kernel;

// A query of codes all at `base`, and a member that differs from it in one
// code by `apart`.
struct SumCase {
    int code;  // which code differs
    int apart; // by how much (the sum is then max(0, apart - 1)^2)
    std::uint32_t firstLimit, secondLimit;
    bool passes;
};

class ScreenSums : public ::testing::TestWithParam<SumCase> {};

TEST_P(ScreenSums, MemberPassesWhenASumIsBelowItsLimit)
{
    const SumCase c = GetParam();
    Screen::Codes query;
    query.fill(60);
    Screen::Codes member = query;
    member[c.code] = static_cast<std::uint8_t>(60 + c.apart);
    for (Kernel kernel : {Kernel::Plain, Kernel::Half, Kernel::Wide}) {
        Screen screen;
        if (!screen.useKernel(kernel))
            continue; // this processor cannot run it
        screen.add(member);
        EXPECT_EQ(screen.passing(0, Screen::Probe(query), c.firstLimit, c.secondLimit), c.passes ? 1u : 0u)
            << "kernel " << static_cast<int>(kernel);
    }
}

// Code 0 is in the first part, checked half-way too; code 40 in its second
// half; the last code in the second part.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenSums,
    ::testing::Values(SumCase{0, 0, 1, 0, true},               // equal codes, sum 0
                      SumCase{0, 0, 0, 0, false},              // a limit of 0 lets nothing through
                      SumCase{0, 1, 1, 0, true},               // one unit apart is rounding: still 0
                      SumCase{0, -5, 16, 0, false},            // 4^2 is not below 16
                      SumCase{0, -5, 17, 0, true},
                      SumCase{40, 9, 64, 0, false},            // late in the first part
                      SumCase{40, 9, 65, 0, true},
                      SumCase{Screen::kCodes - 1, 9, 0, 65, true}, // the second part alone
                      SumCase{Screen::kCodes - 1, 9, 0, 64, false},
                      SumCase{0, 67, 0xFFFF, 0, true},         // 66^2 = 4356
                      SumCase{0, 67, Screen::kUnlimited, 0, true}));

TEST(ScreenKernels, AgreeOnEveryMemberOfManyBlocks)
{
    // Codes far apart saturate the sums; a last block only partly filled.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> code(0, 127), near(-3, 3), kind(0, 3);
    std::uniform_int_distribution<std::uint32_t> limit(0, 2000);
    Screen::Codes query;
    for (auto &c : query)
        c = static_cast<std::uint8_t>(code(random));
    std::vector<Screen::Codes> members(32 * 6 + 11);
    for (auto &member : members) {
        const int how = kind(random);
        for (int i = 0; i < Screen::kCodes; ++i)
            member[i] = static_cast<std::uint8_t>(how == 0   ? code(random)
                                                  : how == 3 ? (query[i] < 64 ? 127 : 0)
                                                             : std::clamp(query[i] + near(random), 0, 127));
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> limits = {{0, 0}, {1, 1}, {0xFFFF, 0}, {0, Screen::kUnlimited}};
    for (int i = 0; i < 20; ++i)
        limits.emplace_back(limit(random), limit(random) / 8);

    // The masks of every block for every pair of limits, and for how many
    // the block was read past its first stage.
    struct Found {
        std::vector<Screen::BlockMask> masks;
        std::size_t readOn = 0;
        bool operator==(const Found &) const = default;
    };
    const auto masks = [&](Kernel kernel) {
        Screen screen;
        Found found;
        if (!screen.useKernel(kernel))
            return found;
        for (const auto &member : members)
            screen.add(member);
        const Screen::Probe probe(query);
        for (const auto &[first, second] : limits) {
            for (std::size_t block = 0; block < screen.blocks(); ++block) {
                const Screen::Query one{&probe, first, second};
                Screen::BlockMask passed = 0;
                found.readOn += screen.passing(block, &one, 1, &passed);
                found.masks.push_back(passed);
            }
        }
        return found;
    };
    const Found plain = masks(Kernel::Plain);
    EXPECT_NE(std::count(plain.masks.begin(), plain.masks.end(), 0u), static_cast<long>(plain.masks.size())); // some pass
    EXPECT_GT(plain.readOn, 0u);
    EXPECT_LT(plain.readOn, plain.masks.size()); // and some blocks are done with early
    for (Kernel kernel : {Kernel::Half, Kernel::Wide}) {
        const Found found = masks(kernel);
        if (!found.masks.empty()) { // empty: this processor cannot run it
            EXPECT_EQ(found, plain) << "kernel " << static_cast<int>(kernel);
        }
    }
}

TEST(ScreenRearranged, MembersKeepTheirCodesAndTheirVerdicts)
{
    // Three blocks and a part, the first three rearranged in reverse; a
    // query equal to one member passes that member alone, wherever it went.
    constexpr std::size_t kMembers = 3 * Screen::kBlock + 5;
    constexpr std::size_t kRearranged = 3 * Screen::kBlock;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> code(0, 127);
    std::vector<Screen::Codes> members(kMembers);
    for (auto &member : members)
        for (auto &c : member)
            c = static_cast<std::uint8_t>(code(random));
    std::vector<std::uint32_t> from(kRearranged);
    for (std::size_t k = 0; k < kRearranged; ++k)
        from[k] = static_cast<std::uint32_t>(kRearranged - 1 - k);
    for (Kernel kernel : {Kernel::Plain, Kernel::Half, Kernel::Wide}) {
        Screen screen;
        if (!screen.useKernel(kernel))
            continue; // this processor cannot run it
        for (const auto &member : members)
            screen.add(member);
        screen.rearrange(from);
        for (std::size_t slot = 0; slot < kMembers; ++slot) {
            const std::size_t member = slot < kRearranged ? from[slot] : slot;
            EXPECT_EQ(screen.codesAt(slot), members[member]) << "slot " << slot;
        }
        for (const std::size_t member : {std::size_t{0}, std::size_t{40}, kRearranged - 1, kMembers - 1}) {
            const std::size_t slot = member < kRearranged ? kRearranged - 1 - member : member;
            const Screen::Probe probe(members[member]);
            for (std::size_t block = 0; block < screen.blocks(); ++block) {
                const Screen::BlockMask expected = block == slot / Screen::kBlock ? 1u << (slot % Screen::kBlock) : 0u;
                EXPECT_EQ(screen.passing(block, probe, 1, 1), expected)
                    << "kernel " << static_cast<int>(kernel) << ", member " << member << ", block " << block;
            }
        }
    }
}

TEST(SignatureProjection, CodesNeverOverstateADistance)
{
    // Learned from signatures with a little structure (a few shared
    // patterns), then tried on those, on unrelated ones and on extremes that
    // reach past the codes' range.
    constexpr std::size_t kEntries = 840;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> entry(-2, 2), pattern(0, 3), flip(0, 9);
    std::vector<std::vector<std::int8_t>> patterns(4, std::vector<std::int8_t>(kEntries));
    for (auto &p : patterns)
        for (auto &e : p)
            e = static_cast<std::int8_t>(entry(random));
    const auto structured = [&] {
        std::vector<std::int8_t> s = patterns[static_cast<std::size_t>(pattern(random))];
        for (auto &e : s)
            if (flip(random) == 0)
                e = static_cast<std::int8_t>(entry(random));
        return s;
    };
    std::vector<std::int8_t> sample;
    for (int i = 0; i < 300; ++i) {
        const auto s = structured();
        sample.insert(sample.end(), s.begin(), s.end());
    }
    const EngSignatureProjection projection = EngSignatureProjection::learn(sample, kEntries);

    std::vector<std::vector<std::int8_t>> tried;
    for (int i = 0; i < 40; ++i)
        tried.push_back(structured());
    for (int i = 0; i < 20; ++i) {
        std::vector<std::int8_t> s(kEntries);
        for (auto &e : s)
            e = static_cast<std::int8_t>(entry(random));
        tried.push_back(s);
    }
    tried.emplace_back(kEntries, 2);
    tried.emplace_back(kEntries, -2);
    tried.emplace_back(kEntries, 0);

    double tightest = 0;
    for (std::size_t a = 0; a < tried.size(); ++a) {
        for (std::size_t b = a + 1; b < tried.size(); ++b) {
            double squares = 0;
            for (std::size_t j = 0; j < kEntries; ++j)
                squares += (tried[a][j] - tried[b][j]) * (tried[a][j] - tried[b][j]);
            const auto mine = projection.codes(tried[a].data()), theirs = projection.codes(tried[b].data());
            double units = 0;
            for (int k = 0; k < EngSignatureProjection::kDirections; ++k) {
                const int beyond = std::max(0, std::abs(mine[k] - theirs[k]) - 1);
                units += beyond * beyond;
            }
            const double bound = projection.unit() * std::sqrt(units);
            EXPECT_LE(bound, projection.stretch() * std::sqrt(squares) + EngSignatureProjection::kRounding);
            if (squares > 0)
                tightest = std::max(tightest, bound / std::sqrt(squares));
        }
    }
    // The directions carry much of the structured signatures' differences.
    EXPECT_GT(tightest, 0.5);
}

} // namespace
