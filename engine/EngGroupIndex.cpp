#include "engine/EngGroupIndex.h"

#include "engine/EngIndexBounds.h"
#include "platform/Dispatch.h"
#include "src/signature.h"

#include <algorithm>
#include <functional>
#include <mutex>

namespace {

using Packed = EngPackedPicture;

// Below this many members one worker searches alone; above, the members are
// split in parts of at least this many, which the pool's workers take in turn.
constexpr std::size_t kMembersPerTask = 2048;
// A large index is searched in this many parts per worker.
constexpr std::size_t kPartsPerWorker = 4;

std::size_t workers()
{
    return static_cast<std::size_t>(std::max(1, platform::WorkerPool::shared().width()));
}

// Newest first, each once.
void putInOrder(EngGroupIndex::Groups *groups)
{
    std::sort(groups->begin(), groups->end(), std::greater<>());
    groups->erase(std::unique(groups->begin(), groups->end()), groups->end());
}

} // namespace

struct EngIndexSearch {
    const std::vector<EngIndexQuery> &queries;
    const std::vector<EngIndexScreen::Probe> &probes; // one per query once the screen has started, else none
    const EngIndexMembers &members;
    const EngIndexScreen &screen;
    std::atomic<std::uint64_t> &screened;
    std::atomic<std::uint64_t> &tested;
    std::atomic<std::uint64_t> &blocksScreened;
    std::atomic<std::uint64_t> &blocksReadOn;
};

namespace {

// The members from `first` to `last` that may accept each query, each group
// once; the head's squares summed by `headSquares`, a function object that is
// inlined with the rest (a pointer to a function would call one built
// without the caller's instructions). Through the screen, `first` and `last`
// are its slots, which hold the same members as a whole.
template <typename HeadSquares>
[[gnu::always_inline]] inline void searchMembers(const EngIndexSearch &search, std::size_t first, std::size_t last,
                                                 std::vector<EngGroupIndex::Groups> *groups, HeadSquares headSquares)
{
    const EngIndexMembers &members = search.members;
    const std::vector<EngIndexQuery> &queries = search.queries;
    // A group found through one member need not be looked at through the
    // others: in a library of look-alikes most members belong to a few groups.
    // (Made for a query once it finds one: most queries of a large library
    // find none, and it is as long as the scan has groups.)
    std::vector<std::vector<bool>> found(queries.size());
    std::uint64_t tested = 0;
    // Inlined, so that the tests are built for the caller's instructions.
    const auto test = [&](std::size_t q, std::size_t member) __attribute__((always_inline)) {
        const Packed::Head &head = members.head(member);
        const std::uint32_t group = head.group;
        if (!found[q].empty() && found[q][group])
            return;
        ++tested;
        if (EngIndexBounds::mayAccept(queries[q], head, members.coarse(member), members.tail(member), headSquares)) {
            found[q].resize(members.groups());
            found[q][group] = true;
            (*groups)[q].push_back(group);
        }
    };
    if (search.probes.empty()) {
        for (std::size_t member = first; member < last; ++member)
            for (std::size_t q = 0; q < queries.size(); ++q)
                test(q, member);
    } else {
        // Every query looks at a block while it is in the cache.
        constexpr std::size_t kBlock = EngMemberScreen::kBlock;
        EngIndexScreen::Queries screenQueries;
        std::vector<EngMemberScreen::BlockMask> passed(queries.size());
        std::uint64_t blocks = 0, readOn = 0;
        for (std::size_t block = first / kBlock; block * kBlock < last; ++block) {
            const std::size_t from = std::max(first, block * kBlock) - block * kBlock;
            const std::size_t to = std::min(last - block * kBlock, kBlock);
            const EngMemberScreen::BlockMask inRange =
                static_cast<EngMemberScreen::BlockMask>(((std::uint64_t{1} << to) - 1) & ~((std::uint64_t{1} << from) - 1));
            readOn += search.screen.passing(block, search.probes, &screenQueries, passed.data());
            blocks += queries.size();
            for (std::size_t q = 0; q < queries.size(); ++q) {
                EngMemberScreen::BlockMask passing = passed[q] & inRange;
                while (passing != 0) {
                    test(q, search.screen.memberAt(block * kBlock + static_cast<std::size_t>(__builtin_ctz(passing))));
                    passing &= passing - 1;
                }
            }
        }
        search.screened.fetch_add((last - first) * queries.size(), std::memory_order_relaxed);
        search.blocksScreened.fetch_add(blocks, std::memory_order_relaxed);
        search.blocksReadOn.fetch_add(readOn, std::memory_order_relaxed);
    }
    search.tested.fetch_add(tested, std::memory_order_relaxed);
}

// The head's squares as function objects, inlined into each search with the
// rest.
constexpr auto kHeadSquaresWordByWord = [](const Packed::Head &a, const Packed::Head &b, std::uint64_t strongAgainstZero)
    __attribute__((always_inline)) { return EngIndexBounds::headSquaresWordByWord(a, b, strongAgainstZero); };
#if SIG_VECTOR_KERNELS
constexpr auto kHeadSquaresOnLanes = [](const Packed::Head &a, const Packed::Head &b, std::uint64_t strongAgainstZero)
    __attribute__((always_inline)) { return EngIndexBounds::headSquaresOnLanes(a, b, strongAgainstZero); };
#endif

// The same search built for processors that count bits on vector lanes, for
// those with a bit count instruction, and for the rest (where every count is
// a library call). Where the vector kernels are not built, the plain search
// is the only one.
#if SIG_VECTOR_KERNELS
DUP_BOUNDS_LANES void searchCountingOnLanes(const EngIndexSearch &search, std::size_t first, std::size_t last,
                                            std::vector<EngGroupIndex::Groups> *groups)
{
    searchMembers(search, first, last, groups, kHeadSquaresOnLanes);
}

__attribute__((target("popcnt"))) void searchCountingBits(const EngIndexSearch &search, std::size_t first, std::size_t last,
                                                          std::vector<EngGroupIndex::Groups> *groups)
{
    searchMembers(search, first, last, groups, kHeadSquaresWordByWord);
}
#endif

void searchPlainly(const EngIndexSearch &search, std::size_t first, std::size_t last, std::vector<EngGroupIndex::Groups> *groups)
{
    searchMembers(search, first, last, groups, kHeadSquaresWordByWord);
}

} // namespace

EngGroupIndex::SearchWays::Function EngGroupIndex::SearchWays::function(Kernel kernel)
{
    switch (kernel) {
#if SIG_VECTOR_KERNELS
    case Kernel::Lanes:
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
            && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vpopcntdq"))
            return searchCountingOnLanes;
        return nullptr;
    case Kernel::BitCount:
        return __builtin_cpu_supports("popcnt") ? searchCountingBits : nullptr;
#else
    case Kernel::Lanes:
    case Kernel::BitCount:
        return nullptr;
#endif
    case Kernel::Plain:
        return searchPlainly;
    }
    return nullptr;
}

void EngGroupIndex::addMember(std::size_t group, const EngImageSignature &image,
                              const std::optional<EngPackedPicture> &packed)
{
    if (!_layout)
        _layout.emplace(image.feature()->sizeof_vec);
    const EngPackedPicture picture = packedNow(image, packed);
    _members.add(picture, group);
    _screen.add(picture, _members, *_layout);
}

std::size_t EngGroupIndex::memoryUse() const
{
    return _members.memoryUse() + _screen.memoryUse();
}

EngPackedPicture EngGroupIndex::packedNow(const EngImageSignature &image, const std::optional<EngPackedPicture> &packed) const
{
    if (!packed)
        return _layout->pack(image, _screen.projection());
    EngPackedPicture picture = *packed;
    if (!picture.projected && _screen.started())
        _layout->project(&picture, *_screen.projection());
    return picture;
}

EngIndexQuery EngGroupIndex::queryFor(EngPackedPicture picture, double level, double threshold, bool fixForTexts) const
{
    constexpr std::uint64_t kStrongAgainstZero = 2 * 2 - 1, kTextJump = 3 * 3 - 1;
    const double histogramLimit =
        Packed::kPanels * sig_histogram_bound(std::clamp(level, 0.0, 1.0)) * (1 + EngIndexQuery::kMargin);
    return {std::move(picture), histogramLimit, threshold, fixForTexts ? kTextJump : kStrongAgainstZero};
}

EngGroupIndex::Groups EngGroupIndex::candidateGroups(const EngImageSignature &image, double level, double threshold,
                                                     bool fixForTexts) const
{
    if (_members.empty())
        return {};
    return searchAll({queryFor(packedNow(image, std::nullopt), level, threshold, fixForTexts)}).front();
}

std::vector<EngGroupIndex::Found>
EngGroupIndex::candidateGroups(const std::vector<std::shared_ptr<const EngImageSignature>> &images, double level,
                               double threshold, bool fixForTexts) const
{
    std::vector<Found> found(images.size());
    if (_members.empty())
        return found;
    std::vector<EngIndexQuery> queries = queriesFor(images, level, threshold, fixForTexts);
    std::vector<Groups> groups = searchAll(queries);
    for (std::size_t k = 0; k < images.size(); ++k)
        found[k] = {std::move(groups[k]), std::move(queries[k].picture)};
    return found;
}

// Packing a picture (projecting it above all) costs as much as screening
// thousands of members, so the pictures are shared out among the workers too;
// the calling thread takes the first share.
void EngGroupIndex::forEachAmongWorkers(std::size_t count, const std::function<void(std::size_t)> &each)
{
    const std::size_t parts = std::clamp<std::size_t>(count, 1, workers());
    const auto share = [&](std::size_t part) {
        for (std::size_t k = count * part / parts; k < count * (part + 1) / parts; ++k)
            each(k);
    };
    platform::TaskGroup tasks;
    for (std::size_t part = 1; part < parts; ++part)
        tasks.async(platform::QueuePriority::Default, [&, part] { share(part); });
    share(0);
    tasks.wait();
}

std::vector<EngIndexQuery> EngGroupIndex::queriesFor(const std::vector<std::shared_ptr<const EngImageSignature>> &images,
                                                     double level, double threshold, bool fixForTexts) const
{
    std::vector<EngIndexQuery> queries(images.size());
    forEachAmongWorkers(images.size(), [&](std::size_t k) {
        queries[k] = queryFor(packedNow(*images[k], std::nullopt), level, threshold, fixForTexts);
    });
    return queries;
}

void EngGroupIndex::addMembers(std::size_t firstGroup, const std::vector<const EngImageSignature *> &images)
{
    if (images.empty())
        return;
    if (!_layout)
        _layout.emplace(images.front()->feature()->sizeof_vec);
    // A batch at a time, so that only a batch of packed pictures waits; a
    // batch packed before the screen starts is projected as it joins.
    constexpr std::size_t kBatch = 4096;
    std::vector<EngPackedPicture> packed;
    for (std::size_t first = 0; first < images.size(); first += kBatch) {
        const std::size_t count = std::min(kBatch, images.size() - first);
        packed.assign(count, EngPackedPicture{});
        forEachAmongWorkers(count, [&](std::size_t k) { packed[k] = packedNow(*images[first + k], std::nullopt); });
        for (std::size_t k = 0; k < count; ++k)
            addMember(firstGroup + first + k, *images[first + k], std::move(packed[k]));
    }
}

std::vector<EngGroupIndex::Groups> EngGroupIndex::searchAll(const std::vector<EngIndexQuery> &queries) const
{
    std::vector<EngIndexScreen::Probe> probes;
    if (_screen.started())
        for (const EngIndexQuery &query : queries)
            probes.push_back(_screen.probeFor(query));
    const EngIndexSearch search{queries, probes, _members, _screen, _screened, _tested, _blocksScreened, _blocksReadOn};
    std::vector<Groups> groups(queries.size());
    const std::size_t members = _members.size();
    // A few parts per worker, each a whole number of screen blocks, taken in
    // turn by the calling thread and the workers: parts differ in cost (the
    // members that joined since the screen was last rearranged are not yet
    // in blocks of members alike), and with one part each, one would wait
    // for the other at the end of every search.
    const std::size_t parts = std::clamp<std::size_t>(members / kMembersPerTask, 1, workers() * kPartsPerWorker);
    const std::size_t blocks = (members + EngMemberScreen::kBlock - 1) / EngMemberScreen::kBlock;
    const auto bound = [&](std::size_t part) { return std::min(members, blocks * part / parts * EngMemberScreen::kBlock); };
    std::atomic<std::size_t> nextPart{0};
    std::mutex lock;
    const auto searchParts = [&] {
        std::vector<Groups> found(queries.size());
        for (std::size_t part = nextPart++; part < parts; part = nextPart++)
            _search.chosen()(search, bound(part), bound(part + 1), &found);
        std::lock_guard guard(lock);
        for (std::size_t q = 0; q < found.size(); ++q)
            groups[q].insert(groups[q].end(), found[q].begin(), found[q].end());
    };
    platform::TaskGroup tasks;
    for (std::size_t worker = 1; worker < std::min(parts, workers()); ++worker)
        tasks.async(platform::QueuePriority::Default, searchParts);
    searchParts();
    tasks.wait();
    for (Groups &each : groups) {
        putInOrder(&each);
        _asked.fetch_add(each.size(), std::memory_order_relaxed);
    }
    return groups;
}

EngGroupIndex::Groups EngGroupIndex::candidateGroupsAmongLatest(const EngImageSignature &image, std::size_t firstMember,
                                                                const Found &found, double level, double threshold,
                                                                bool fixForTexts) const
{
    Groups groups = found.groups;
    if (firstMember >= _members.size())
        return groups;
    const std::vector<EngIndexQuery> queries{queryFor(packedNow(image, found.packed), level, threshold, fixForTexts)};
    // The latest members are screened where they follow the members
    // rearranged, in the order they joined; where a rearrangement has taken
    // them in since, they are given the exact tests.
    std::vector<EngIndexScreen::Probe> probes;
    if (_screen.started() && firstMember >= _screen.arranged())
        probes.push_back(_screen.probeFor(queries.front()));
    std::vector<Groups> latest(1);
    _search.chosen()({queries, probes, _members, _screen, _screened, _tested, _blocksScreened, _blocksReadOn},
                     firstMember, _members.size(), &latest);
    _asked.fetch_add(latest.front().size(), std::memory_order_relaxed);
    groups.insert(groups.end(), latest.front().begin(), latest.front().end());
    putInOrder(&groups);
    return groups;
}
