#pragma once

#include "engine/EngIndexQuery.h"
#include "engine/EngIndexMembers.h"
#include "engine/EngMemberScreen.h"
#include "engine/EngPackedPicture.h"
#include "engine/EngSignatureProjection.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The grouping index's screen (EngMemberScreen) over its life: until the
// index holds enough members to learn from, members wait with their
// histogram codes; then the directions of their signatures are learned
// (EngSignatureProjection) and every member joins the screen, the ones
// waiting first. Two lower bounds of a few bytes per member:
//
// - Signatures: the distance along the directions in which the members'
//   signatures differ most, which never exceeds the whole distance. Against a
//   member the limit is the threshold times the two norms; a block uses the
//   largest norm among its members, rounded up to one of a few levels, so
//   that a search makes its limits once.
// - Histograms: the chi-square terms of a panel are at least the squared
//   differences of the square roots of the proportions, (p - q)^2 / (p + q)
//   >= (sqrt p - sqrt q)^2, and merging bins only lowers the sum; so the
//   distance is at least the squared distance between the square roots of
//   the proportions of four coarse bins per panel.
//
// Members that joined in a row are unrelated, and a block of them is read far
// into its codes before the least of its 32 sums is seen to be out of reach.
// So the screen's blocks are rearranged, from time to time as members join,
// to hold members alike: split in halves along the leading signature code
// that spreads them most, each half again, down to blocks. A block then lies
// in a narrow box of the leading codes, and a query outside it is out of
// reach of every member after the first few codes. The members that joined
// since the last rearrangement follow in the order they came.
class EngIndexScreen {
public:
    // Below this many members, testing every member costs less than learning.
    static constexpr std::size_t kMembersBeforeScreen = 2048;
    // The screen's limits are made once a search for each level of a block's
    // largest norm, rounded up to a level: a rounded-up norm only loosens them.
    static constexpr int kNormLevels = 256;
    // The screen's blocks are rearranged once the members that joined since
    // are an eighth of those arranged: each rearrangement costs a partial
    // sort of the members' leading codes and a copy of all their codes (about
    // half a second at a million members, on the thread adding them), and
    // nine in ten members or more are always in blocks of members alike.
    static constexpr std::size_t kArrangedPerJoined = 8;

    // The screen starts once the index holds that many members (at least
    // one), or never; set before the first member joins.
    void startFrom(std::optional<std::size_t> members) { _membersBeforeScreen = members; }
    bool started() const { return _projection.has_value(); }
    // What packs a signature's codes once the screen has started; null before.
    const EngSignatureProjection *projection() const { return _projection ? &*_projection : nullptr; }

    // The member that has just joined `members`, packed as `picture`
    // (projected once the screen has started); starts the screen when due.
    void add(const EngPackedPicture &picture, const EngIndexMembers &members, const EngSketchLayout &layout);

    // A query's side of the screen, made once per search of a started screen.
    struct Probe {
        EngMemberScreen::Probe codes;
        std::uint32_t histogramLimit;
        // The limit on the signature codes against each level of a block's largest norm.
        std::array<std::uint32_t, kNormLevels> signatureLimits;
    };
    Probe probeFor(const EngIndexQuery &query) const;
    // The screen's queries of a search, one per probe, against blocks of a
    // norm level; made again only for a block of another level (most blocks
    // share one), so that a block reads no probe's limits.
    struct Queries {
        std::vector<EngMemberScreen::Query> each;
        int level = -1;
    };
    // The slots of the block that may pass the exact tests, for each probe
    // of a search at once, a mask for each into `passed`; `queries` is the
    // search's, kept from block to block. Returns for how many probes the
    // block was read past its first stage.
    std::size_t passing(std::size_t block, const std::vector<Probe> &probes, Queries *queries,
                        EngMemberScreen::BlockMask *passed) const
    {
        const std::uint8_t level = _blockNormLevels[block];
        if (queries->level != level || queries->each.size() != probes.size()) {
            queries->each.resize(probes.size());
            for (std::size_t k = 0; k < probes.size(); ++k)
                queries->each[k] = {&probes[k].codes, probes[k].signatureLimits[level], probes[k].histogramLimit};
            queries->level = level;
        }
        return _screen.passing(block, queries->each.data(), probes.size(), passed);
    }
    // The member screened at a slot: the first arranged() slots hold the
    // members rearranged, the rest the members that joined since, in order.
    std::size_t memberAt(std::size_t slot) const { return slot < _arranged.size() ? _arranged[slot] : slot; }
    std::size_t arranged() const { return _arranged.size(); }

    bool useKernel(EngMemberScreen::Kernel kernel) { return _screen.useKernel(kernel); }
    std::size_t memoryUse() const;

private:
    void start(const EngIndexMembers &members, const EngSketchLayout &layout);
    void addToScreen(const EngMemberScreen::Codes &codes, double norm);
    // Puts members alike in the same blocks, every whole block of the screen.
    void arrange(const EngIndexMembers &members);
    // The level of a norm: the least whose norm, level times _normStep, is not below it.
    std::uint8_t normLevel(double norm) const;

    std::optional<std::size_t> _membersBeforeScreen = kMembersBeforeScreen;
    double _normStep = 0; // between norm levels
    std::optional<EngSignatureProjection> _projection; // learned once there are enough members
    std::vector<EngMemberScreen::Codes> _waiting;      // histogram codes of the members until then
    EngMemberScreen _screen;
    std::vector<std::uint8_t> _blockNormLevels; // the level of the largest signature norm of each block
    std::vector<std::uint32_t> _arranged;       // the member at each slot rearranged
};
