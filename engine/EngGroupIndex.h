#pragma once

#include "engine/EngImageSignature.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Finds the groups of a scan that could accept a new picture, so that the
// grouping rule asks only those, newest first, and still decides exactly as
// if it had asked every group.
//
// A group accepts a picture when some member's colour histogram equals the
// picture's, or when the picture's average signature distance to the members
// is below the threshold; the average can only be below it if some member's
// distance is. A group is passed over only when lower bounds that hold
// exactly rule out both for every member:
//
// - Histograms: by Cauchy-Schwarz the sum of |p - q| over a panel is at most
//   the square root of twice its chi-square distance. So the distance is at
//   least 2 (m(p) - m(q))^2 / 255^2, m being the mean value, and at least
//   half the squared sum of |P - Q| over coarse bins; and it is at least the
//   chi-square distance over coarse bins, since merging bins never increases
//   it. Members keep the three means and the coarse proportions, rounded; the
//   bounds allow for the rounding.
// - Signatures: the squared difference is summed exactly from packed sign
//   and magnitude bits, a word at a time, and a member is ruled out as soon
//   as the partial sum shows its distance cannot be below the threshold.
//
// Every bound is compared with a small relative margin, so rounding can never
// rule out a group the exact rule would accept; groups within the margin are
// simply asked. Members are kept as compact parallel arrays, since every new
// picture is compared with every member; large indexes are searched on
// several workers at once.
class EngGroupIndex {
public:
    static constexpr int kPanels = 3;
    static constexpr int kCoarseBins = 8;

    // The member joins the group at that position of the scan's group list.
    void addMember(std::size_t group, const EngImageSignature &image);

    // Positions of the groups that could accept the picture, newest first.
    std::vector<std::size_t> candidateGroups(const EngImageSignature &image, double level, double threshold,
                                             bool fixForTexts) const;

    // How the signature sums are computed: on 256-bit lanes, with the bit
    // count instruction, or plainly. The best the processor runs is used;
    // another may be chosen (tests compare them). False when the processor
    // cannot run the one asked for.
    enum class Kernel { Lanes, BitCount, Plain };
    bool useKernel(Kernel kernel);

private:
    static constexpr int kPlanes = 3;            // positive, negative, strong (magnitude 2)
    static constexpr std::size_t kHeadWords = 4; // the first 256 sketch entries

    // What most comparisons read, on two cache lines: the first words of the
    // sketch, the norm, the three mean values and the group.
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
    struct Query;

    void describe(const EngImageSignature &image, Head *head, Coarse *coarse, std::uint64_t *tail) const;
    const std::uint64_t *tailOf(std::size_t member) const { return _tails.data() + member * kPlanes * _tailWords; }

    using Search = void (EngGroupIndex::*)(const Query &, std::size_t, std::size_t, std::vector<std::size_t> *) const;
    static Search searchFor(Kernel kernel);
    static Search bestSearch();
    template <typename HeadSquares>
    [[gnu::always_inline]] inline void searchMembers(const Query &query, std::size_t first, std::size_t last,
                                                     std::vector<std::size_t> *groups, HeadSquares headSquares) const;
    void searchMembersCountingOnLanes(const Query &query, std::size_t first, std::size_t last,
                                      std::vector<std::size_t> *groups) const;
    void searchMembersCountingBits(const Query &query, std::size_t first, std::size_t last,
                                   std::vector<std::size_t> *groups) const;
    void searchMembersPlainly(const Query &query, std::size_t first, std::size_t last,
                              std::vector<std::size_t> *groups) const;
    [[gnu::always_inline]] inline bool meansMayBeEqual(const Query &query, const Head &member) const;
    [[gnu::always_inline]] inline bool coarseMayBeEqual(const Query &query, std::size_t member) const;
    template <typename HeadSquares>
    [[gnu::always_inline]] inline bool distanceMayBeBelow(const Query &query, std::size_t member,
                                                          HeadSquares headSquares) const;

    std::size_t _entries = 0;   // signature length; fixed by the first member
    std::size_t _groups = 0;    // one past the highest group position of a member
    std::size_t _tailWords = 0; // 64-entry words per plane after the head
    std::vector<std::uint32_t> _order; // sketch position -> signature entry

    Search _search = bestSearch();
    std::vector<Head> _heads;
    std::vector<Coarse> _coarse;
    std::vector<std::uint64_t> _tails; // per member: positive, negative and strong words after the head
};
