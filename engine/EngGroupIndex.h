#pragma once

#include "engine/EngImageSignature.h"
#include "engine/EngMemberScreen.h"
#include "engine/EngSignatureProjection.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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
//
// Once the index holds enough members to learn from, a screen runs before
// those tests on 32 members at a time (EngMemberScreen), from two lower
// bounds of a few bytes per member:
//
// - Signatures: the distance along the directions in which the members'
//   signatures differ most (EngSignatureProjection), which never exceeds
//   the whole distance. Against a member the limit is the threshold times
//   the two norms; a block uses the largest norm among its members, rounded
//   up to one of a few levels, so that a search makes its limits once.
// - Histograms: the chi-square terms of a panel are at least the squared
//   differences of the square roots of the proportions, (p - q)^2 / (p + q)
//   >= (sqrt p - sqrt q)^2, and merging bins only lowers the sum; so the
//   distance is at least the squared distance between the square roots of
//   the proportions of four coarse bins per panel.
//
// Every member is still screened for every picture. Unrelated pictures lie
// far apart in many directions at once, so bounds on whole sets of members
// (a k-d tree over the leading directions, distances to pivots) rule out
// few: a tree left three quarters of the members to test at 16,000 members,
// and pivot distances of unrelated pictures differ by less than the
// threshold allows. A cheap screen of every member is what pays.
class EngGroupIndex {
public:
    static constexpr int kPanels = 3;
    static constexpr int kCoarseBins = 8;
    // The screen starts once the index has this many members, learning from
    // some of them; below, testing every member costs less than learning.
    static constexpr std::size_t kMembersBeforeScreen = 8192;

    // The member joins the group at that position of the scan's group list.
    void addMember(std::size_t group, const EngImageSignature &image);

    using Groups = std::vector<std::size_t>;

    // Positions of the groups that could accept the picture, newest first.
    Groups candidateGroups(const EngImageSignature &image, double level, double threshold, bool fixForTexts) const;
    // The same for several pictures at once, each as if asked alone now:
    // every member is read once for all of them, which is what a search of a
    // large index waits for. Until the next such search, the pictures are
    // kept with what the search made of them, so that searching the latest
    // members and joining do not make it again.
    std::vector<Groups> candidateGroups(const std::vector<std::shared_ptr<const EngImageSignature>> &images,
                                        double level, double threshold, bool fixForTexts) const;
    // The groups a search of several pictures at once found for this one
    // (`found`), completed with those of the members from `firstMember` on,
    // which joined after that search; newest first. On the calling thread.
    Groups candidateGroupsAmongLatest(const EngImageSignature &image, std::size_t firstMember, Groups found,
                                      double level, double threshold, bool fixForTexts) const;
    std::size_t members() const { return _heads.size(); }

    // How the signature sums are computed: on 256-bit lanes, with the bit
    // count instruction, or plainly. The best the processor runs is used;
    // another may be chosen (tests compare them). False when the processor
    // cannot run the one asked for.
    enum class Kernel { Lanes, BitCount, Plain };
    bool useKernel(Kernel kernel);
    // The screen starts once the index holds that many members (at least
    // one), or never; asked before the first member joins. For tests and
    // comparisons.
    void screenFrom(std::optional<std::size_t> members) { _membersBeforeScreen = members; }
    // The same for the screen's sums.
    bool useScreenKernel(EngMemberScreen::Kernel kernel) { return _screen.useKernel(kernel); }

    // What the searches so far have cost: members screened, members given
    // the exact tests, and groups found that the rule then asks.
    struct Tally {
        std::uint64_t screened = 0;
        std::uint64_t tested = 0;
        std::uint64_t asked = 0;
    };
    Tally tally() const { return {_screened.load(), _tested.load(), _asked.load()}; }
    std::size_t memoryUse() const;

private:
    static constexpr int kPlanes = 3;            // positive, negative, strong (magnitude 2)
    static constexpr std::size_t kHeadWords = 4; // the first 256 sketch entries
    static constexpr int kScreenBins = 4;        // coarse bins per panel of the screen's histogram codes
    // The screen's limits are made once a search for each level of a block's
    // largest norm, rounded up to a level: a rounded-up norm only loosens them.
    static constexpr int kNormLevels = 256;
    static_assert(EngSignatureProjection::kDirections == EngMemberScreen::kFirstCodes
                      && kPanels * kScreenBins == EngMemberScreen::kSecondCodes,
                  "the screen's codes are the signature's projections, then the histogram's");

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
    // The new picture's side of every comparison, prepared once per search.
    struct Query {
        Head head;
        Coarse coarse;
        std::vector<std::uint64_t> tail;
        EngMemberScreen::Codes codes;
        bool projected = false; // the codes hold the projection: made once the screen had started
        double histogramLimit;  // the panels' summed distance a member must not exceed
        double threshold;
        // The screen's limit on the signature codes against each level of a
        // block's largest norm.
        std::array<std::uint32_t, kNormLevels> signatureLimits;
        std::uint64_t strongAgainstZero; // extra weight of 2 against 0: 3, or 8 with the fix for texts
    };

    void describe(const EngImageSignature &image, Head *head, Coarse *coarse, std::uint64_t *tail,
                  EngMemberScreen::Codes *codes) const;
    const std::uint64_t *tailOf(std::size_t member) const { return _tails.data() + member * kPlanes * _tailWords; }
    // A member's signature entries in sketch order, as its planes hold them.
    void sketchOf(std::size_t member, std::int8_t *entries) const;
    void startScreen();
    void addToScreen(const EngMemberScreen::Codes &codes, double norm);
    // The level of a norm: the least whose norm, level times _normStep, is not below it.
    std::uint8_t normLevel(double norm) const;
    std::uint32_t histogramLimit(const Query &query) const;

    using Search = void (EngGroupIndex::*)(const std::vector<Query> &, std::size_t, std::size_t,
                                           std::vector<Groups> *) const;
    static Search searchFor(Kernel kernel);
    static Search bestSearch();
    Query queryFor(const EngImageSignature &image, double level, double threshold, bool fixForTexts) const;
    // What the last search of several pictures made of this one, if it still
    // holds for the index (the screen may have started since).
    const Query *describedBefore(const EngImageSignature &image) const;
    std::vector<Groups> searchAll(const std::vector<Query> &queries) const;
    template <typename HeadSquares>
    [[gnu::always_inline]] inline void searchMembers(const std::vector<Query> &queries, std::size_t first,
                                                     std::size_t last, std::vector<Groups> *groups,
                                                     HeadSquares headSquares) const;
    template <typename HeadSquares>
    [[gnu::always_inline]] inline bool memberMayAccept(const Query &query, std::size_t member,
                                                       HeadSquares headSquares) const;
    void searchMembersCountingOnLanes(const std::vector<Query> &queries, std::size_t first, std::size_t last,
                                      std::vector<Groups> *groups) const;
    void searchMembersCountingBits(const std::vector<Query> &queries, std::size_t first, std::size_t last,
                                   std::vector<Groups> *groups) const;
    void searchMembersPlainly(const std::vector<Query> &queries, std::size_t first, std::size_t last,
                              std::vector<Groups> *groups) const;
    [[gnu::always_inline]] inline bool meansMayBeEqual(const Query &query, const Head &member) const;
    [[gnu::always_inline]] inline bool coarseMayBeEqual(const Query &query, std::size_t member) const;
    template <typename HeadSquares>
    [[gnu::always_inline]] inline bool distanceMayBeBelow(const Query &query, std::size_t member,
                                                          HeadSquares headSquares) const;

    std::size_t _entries = 0;   // signature length; fixed by the first member
    std::size_t _groups = 0;    // one past the highest group position of a member
    std::size_t _tailWords = 0; // 64-entry words per plane after the head
    double _normStep = 0;       // between norm levels
    std::vector<std::uint32_t> _order; // sketch position -> signature entry

    Search _search = bestSearch();
    std::vector<Head> _heads;
    std::vector<Coarse> _coarse;
    std::vector<std::uint64_t> _tails; // per member: positive, negative and strong words after the head

    std::optional<std::size_t> _membersBeforeScreen = kMembersBeforeScreen;
    std::optional<EngSignatureProjection> _projection; // learned once there are enough members
    std::vector<EngMemberScreen::Codes> _waiting;      // histogram codes of the members until then
    EngMemberScreen _screen;
    std::vector<std::uint8_t> _blockNormLevels; // the level of the largest signature norm of each block of the screen
    // The pictures of the last search of several, until they join. Each is
    // held, so no other picture can take its address meanwhile.
    struct Described {
        std::shared_ptr<const EngImageSignature> image;
        Query query;
    };
    mutable std::vector<Described> _described;
    mutable std::atomic<std::uint64_t> _screened{0};
    mutable std::atomic<std::uint64_t> _tested{0};
    mutable std::atomic<std::uint64_t> _asked{0};
};
