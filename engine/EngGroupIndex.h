#pragma once

#include "engine/EngImageSignature.h"
#include "engine/EngIndexMembers.h"
#include "engine/EngIndexQuery.h"
#include "engine/EngIndexScreen.h"
#include "engine/EngMemberScreen.h"
#include "engine/EngPackedPicture.h"
#include "src/kernels.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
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
// exactly rule out both for every member (EngIndexBounds):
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
// simply asked. Members are packed once (EngPackedPicture) and kept as
// compact parallel arrays (EngIndexMembers), since every new picture is
// compared with every member; large indexes are searched on several workers
// at once.
//
// Once the index holds enough members to learn from, a screen runs before
// those tests on 32 members at a time (EngIndexScreen), from lower bounds of
// a few bytes per member. Every member is still screened for every picture.
// Unrelated pictures lie far apart in many directions at once, so bounds on
// whole sets of members (a k-d tree over the leading directions, distances to
// pivots) rule out few: a tree left three quarters of the members to test at
// 16,000 members, and pivot distances of unrelated pictures differ by less
// than the threshold allows. A cheap screen of every member is what pays; the
// screen puts members alike in the same blocks, so that it gives up most
// blocks after their first few codes.
//
// Threads: one thread at a time changes the index (addMember, and the
// choices for tests and comparisons); the const functions change nothing but
// the tally's atomic counters, so any number of threads may search at once
// while none changes it. A search of a large index runs on the shared
// worker pool and returns once its workers are done.
struct EngIndexSearch; // one search's queries and what it reads

class EngGroupIndex {
public:
    using Groups = std::vector<std::size_t>;

    // The member joins the group at that position of the scan's group list,
    // packed as a search packed it (`packed`), or packed now.
    void addMember(std::size_t group, const EngImageSignature &image,
                   const std::optional<EngPackedPicture> &packed = std::nullopt);
    // Members joining the groups at firstGroup, firstGroup + 1, ... in
    // turn, as addMember() adds them, packed among the workers first.
    void addMembers(std::size_t firstGroup, const std::vector<const EngImageSignature *> &images);

    // Positions of the groups that could accept the picture, newest first.
    Groups candidateGroups(const EngImageSignature &image, double level, double threshold, bool fixForTexts) const;
    // What a search of several pictures found for one of them: the groups,
    // and the picture as the search packed it (none while the index was
    // empty), for searching the latest members and joining.
    struct Found {
        Groups groups;
        std::optional<EngPackedPicture> packed;
    };
    // The same for several pictures at once, each as if asked alone now:
    // every member is read once for all of them, which is what a search of a
    // large index waits for.
    std::vector<Found> candidateGroups(const std::vector<std::shared_ptr<const EngImageSignature>> &images,
                                       double level, double threshold, bool fixForTexts) const;
    // The groups a search of several pictures at once found for this one
    // (`found`), completed with those of the members from `firstMember` on,
    // which joined after that search; newest first. On the calling thread.
    Groups candidateGroupsAmongLatest(const EngImageSignature &image, std::size_t firstMember, const Found &found,
                                      double level, double threshold, bool fixForTexts) const;
    std::size_t members() const { return _members.size(); }

    // How the signature sums are computed: on 256-bit lanes, with the bit
    // count instruction, or plainly. The best the processor runs is used;
    // another may be chosen (tests compare them). False when the processor
    // cannot run the one asked for.
    enum class Kernel { Lanes, BitCount, Plain };
    bool useKernel(Kernel kernel) { return _search.choose(kernel); }
    // The screen starts once the index holds that many members (at least
    // one), or never; asked before the first member joins. For tests and
    // comparisons.
    void screenFrom(std::optional<std::size_t> members) { _screen.startFrom(members); }
    // The same for the screen's sums.
    bool useScreenKernel(EngMemberScreen::Kernel kernel) { return _screen.useKernel(kernel); }

    // What the searches so far have cost: members screened, members given
    // the exact tests, and groups found that the rule then asks; and the
    // screen's blocks looked at (once for each picture searched) and how many
    // of them were read past their first stage.
    struct Tally {
        std::uint64_t screened = 0;
        std::uint64_t tested = 0;
        std::uint64_t asked = 0;
        std::uint64_t blocksScreened = 0;
        std::uint64_t blocksReadOn = 0;
    };
    Tally tally() const
    {
        return {_screened.load(), _tested.load(), _asked.load(), _blocksScreened.load(), _blocksReadOn.load()};
    }
    std::size_t memoryUse() const;

private:
    // The search of a range of members, built once for each kernel.
    struct SearchWays {
        using Kernel = EngGroupIndex::Kernel;
        using Function = void (*)(const EngIndexSearch &search, std::size_t first, std::size_t last,
                                  std::vector<Groups> *groups);
        static constexpr Kernel kFastestFirst[] = {Kernel::Lanes, Kernel::BitCount, Kernel::Plain};
        static Function function(Kernel kernel);
    };

    // The picture packed for the index as it is now: the screen may have
    // started since a search packed it.
    EngPackedPicture packedNow(const EngImageSignature &image, const std::optional<EngPackedPicture> &packed) const;
    // Calls each(0) ... each(count - 1), shared out among the workers.
    static void forEachAmongWorkers(std::size_t count, const std::function<void(std::size_t)> &each);
    EngIndexQuery queryFor(EngPackedPicture picture, double level, double threshold, bool fixForTexts) const;
    std::vector<EngIndexQuery> queriesFor(const std::vector<std::shared_ptr<const EngImageSignature>> &images,
                                          double level, double threshold, bool fixForTexts) const;
    std::vector<Groups> searchAll(const std::vector<EngIndexQuery> &queries) const;

    std::optional<EngSketchLayout> _layout; // fixed by the first member
    EngIndexMembers _members;
    EngIndexScreen _screen;
    SigKernelChoice<SearchWays> _search;
    mutable std::atomic<std::uint64_t> _screened{0};
    mutable std::atomic<std::uint64_t> _tested{0};
    mutable std::atomic<std::uint64_t> _asked{0};
    mutable std::atomic<std::uint64_t> _blocksScreened{0};
    mutable std::atomic<std::uint64_t> _blocksReadOn{0};
};
