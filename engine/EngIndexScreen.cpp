#include "engine/EngIndexScreen.h"

#include <algorithm>
#include <cmath>

namespace {

// The screen's directions are learned from about this many members.
constexpr std::size_t kMembersLearnedFrom = 1024;
// Far above the rounding of a square root of a proportion.
constexpr double kRootRounding = 1e-9;

// The least whole sum that is above reach^2: sums below it may be within reach.
std::uint32_t screenLimit(double reach)
{
    const double squares = reach * reach;
    // Converting truncates, which for a positive number is rounding down.
    return squares >= EngMemberScreen::kUnlimited - 1 ? EngMemberScreen::kUnlimited
                                                      : static_cast<std::uint32_t>(squares) + 1;
}

constexpr std::size_t kBlock = EngMemberScreen::kBlock;
// The code a range is split along is chosen from about this many of its members.
constexpr std::size_t kMembersSpreadFrom = 256;

// Members are split along the codes the screen's first stage reads, the
// signature's leading ones: splits along the others would spare later stages
// only, which few blocks reach. Not the histogram's codes: in blocks of any
// members they are given up after their first stage for nineteen queries in
// twenty already.
constexpr int kCodesSplitAlong = 2 * EngMemberScreen::kFirstStops[0];

struct Slotted {
    std::array<std::uint8_t, kCodesSplitAlong> codes;
    std::uint32_t slot;
};

// The code along which the slots spread most, by their variance.
int widestCode(const Slotted *first, const Slotted *last)
{
    const std::size_t stride = std::max<std::size_t>(1, static_cast<std::size_t>(last - first) / kMembersSpreadFrom);
    std::int64_t count = 0;
    std::array<std::int64_t, kCodesSplitAlong> sums{}, squares{};
    for (const Slotted *each = first; each < last; each += stride) {
        ++count;
        for (int code = 0; code < kCodesSplitAlong; ++code) {
            sums[code] += each->codes[code];
            squares[code] += each->codes[code] * each->codes[code];
        }
    }
    int widest = 0;
    std::int64_t spread = -1;
    for (int code = 0; code < kCodesSplitAlong; ++code) {
        const std::int64_t times = count * squares[code] - sums[code] * sums[code]; // count^2 times the variance
        if (times > spread) {
            spread = times;
            widest = code;
        }
    }
    return widest;
}

// Halves along the widest code, each a whole number of blocks, then each half
// the same way, down to single blocks.
void putAlikeTogether(Slotted *first, Slotted *last)
{
    const std::size_t blocks = static_cast<std::size_t>(last - first) / kBlock;
    if (blocks < 2)
        return;
    const int code = widestCode(first, last);
    Slotted *middle = first + blocks / 2 * kBlock;
    std::nth_element(first, middle, last,
                     [code](const Slotted &a, const Slotted &b) { return a.codes[code] < b.codes[code]; });
    putAlikeTogether(first, middle);
    putAlikeTogether(middle, last);
}

} // namespace

void EngIndexScreen::add(const EngPackedPicture &picture, const EngIndexMembers &members, const EngSketchLayout &layout)
{
    if (_normStep == 0) {
        // Entries are at most 2 in size; one more keeps every norm below the top level.
        _normStep = (2 * std::sqrt(static_cast<double>(layout.entries())) + 1) / (kNormLevels - 1);
    }
    if (_projection) {
        addToScreen(picture.codes, picture.head.norm);
        const std::size_t joined = _screen.size() - _arranged.size();
        if (joined >= std::max(kBlock, _arranged.size() / kArrangedPerJoined))
            arrange(members);
        return;
    }
    _waiting.push_back(picture.codes);
    if (_membersBeforeScreen && members.size() >= *_membersBeforeScreen)
        start(members, layout);
}

// The directions are learned from the members so far, which then join the
// screen with the histogram codes they were packed with.
void EngIndexScreen::start(const EngIndexMembers &members, const EngSketchLayout &layout)
{
    // Members spread over the scan so far, enough to find the leading directions.
    const std::size_t count = members.size();
    const std::size_t stride = std::max<std::size_t>(1, count / kMembersLearnedFrom);
    std::vector<std::int8_t> sample;
    std::vector<std::int8_t> entries(layout.entries());
    for (std::size_t member = 0; member < count; member += stride) {
        layout.sketchOf(members.head(member), members.tail(member), entries.data());
        sample.insert(sample.end(), entries.begin(), entries.end());
    }
    _projection = EngSignatureProjection::learn(sample, layout.entries());
    for (std::size_t member = 0; member < count; ++member) {
        EngMemberScreen::Codes codes = _waiting[member];
        layout.sketchOf(members.head(member), members.tail(member), entries.data());
        const EngSignatureProjection::Codes along = _projection->codes(entries.data());
        std::copy(along.begin(), along.end(), codes.begin());
        addToScreen(codes, members.head(member).norm);
    }
    _waiting = {};
    arrange(members);
}

void EngIndexScreen::arrange(const EngIndexMembers &members)
{
    std::vector<Slotted> slotted(_screen.size() / kBlock * kBlock);
    for (std::size_t slot = 0; slot < slotted.size(); ++slot) {
        const EngMemberScreen::Codes codes = _screen.codesAt(slot);
        slotted[slot].slot = static_cast<std::uint32_t>(slot);
        std::copy_n(codes.begin(), kCodesSplitAlong, slotted[slot].codes.begin());
    }
    putAlikeTogether(slotted.data(), slotted.data() + slotted.size());
    std::vector<std::uint32_t> from(slotted.size()), slotMembers(slotted.size());
    for (std::size_t k = 0; k < slotted.size(); ++k) {
        from[k] = slotted[k].slot;
        slotMembers[k] = static_cast<std::uint32_t>(memberAt(slotted[k].slot));
    }
    _screen.rearrange(from);
    _arranged = std::move(slotMembers);
    for (std::size_t block = 0; block < _arranged.size() / kBlock; ++block) {
        std::uint8_t level = 0;
        for (std::size_t slot = block * kBlock; slot < (block + 1) * kBlock; ++slot)
            level = std::max(level, normLevel(members.head(_arranged[slot]).norm));
        _blockNormLevels[block] = level;
    }
}

std::uint8_t EngIndexScreen::normLevel(double norm) const
{
    return static_cast<std::uint8_t>(std::min<double>(kNormLevels - 1, std::ceil(norm / _normStep)));
}

void EngIndexScreen::addToScreen(const EngMemberScreen::Codes &codes, double norm)
{
    if (_screen.size() % EngMemberScreen::kBlock == 0)
        _blockNormLevels.push_back(0);
    _blockNormLevels.back() = std::max(_blockNormLevels.back(), normLevel(norm));
    _screen.add(codes);
}

EngIndexScreen::Probe EngIndexScreen::probeFor(const EngIndexQuery &query) const
{
    Probe probe{EngMemberScreen::Probe(query.picture.codes),
                screenLimit((std::sqrt(query.histogramLimit) + kRootRounding) * EngPackedPicture::kRootSteps),
                {}};
    // The reach against a member is the threshold times both norms, stretched
    // as the projection allows, in code units.
    const double perNorm = _projection->stretch() * query.threshold * (1 + EngIndexQuery::kMargin) / _projection->unit();
    const double reach = perNorm * query.picture.head.norm + EngSignatureProjection::kRounding / _projection->unit();
    for (int level = 0; level < kNormLevels; ++level)
        probe.signatureLimits[level] = screenLimit(reach + perNorm * level * _normStep);
    return probe;
}

std::size_t EngIndexScreen::memoryUse() const
{
    return _screen.memoryUse() + _blockNormLevels.capacity() + _arranged.capacity() * sizeof(std::uint32_t)
        + _waiting.capacity() * sizeof(EngMemberScreen::Codes)
        + (_projection ? _projection->memoryUse() : 0);
}
