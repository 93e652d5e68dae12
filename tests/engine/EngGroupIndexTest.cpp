// The grouping index must change nothing the grouping rule decides: the same
// groups, members, order, check marks and counters as asking every group.

#include "engine/EngSimilarContext.h"
#include "src/distance.h"
#include "tests/engine/ScanFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace enginetest;

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 36;

// A population of small pictures with planted families: near copies (noise,
// brightness shifts), histogram look-alikes (mirror images, shuffled
// blocks) and unrelated pictures, in a seeded random order.
class Population {
public:
    Population(const ts::TempDir &dir, EngSimilarContext &context, unsigned seed, int families)
    {
        std::mt19937 random(seed);
        std::vector<std::pair<std::string, ts::PixelFunction>> pictures;
        for (int family = 0; family < families; ++family) {
            const ts::PixelFunction base = ts::blocks(seed * 1000 + family, 6);
            const std::string stem = "f" + std::to_string(family);
            pictures.emplace_back(stem + "-base", base);
            switch (family % 4) {
            case 0: // near copies
                for (int copy = 0; copy < 3; ++copy)
                    pictures.emplace_back(stem + "-noise" + std::to_string(copy), noisy(base, seed + family * 7 + copy, 6));
                break;
            case 1: // brighter and darker
                pictures.emplace_back(stem + "-bright", shifted(base, 12));
                pictures.emplace_back(stem + "-dark", shifted(base, -9));
                break;
            case 2: // same colours, other places
                pictures.emplace_back(stem + "-mirror", ts::mirrored(base, kWidth));
                pictures.emplace_back(stem + "-shuffle", [base](int x, int y) { return base(kWidth - 1 - x, kHeight - 1 - y); });
                break;
            default: // unrelated only
                break;
            }
        }
        std::shuffle(pictures.begin(), pictures.end(), random);
        for (const auto &[name, pixel] : pictures) {
            const std::string path = dir.file(name + ".png");
            ts::writePicture(path, kWidth, kHeight, ts::Format::Png, pixel);
            records.push_back(EngImageSignature::initWithPathFile_withContext(qpath(path), context.context()));
        }
    }

    std::vector<std::shared_ptr<EngImageSignature>> records;

private:
    static ts::PixelFunction noisy(const ts::PixelFunction &base, unsigned seed, int amount)
    {
        return [base, seed, amount](int x, int y) {
            const ts::Rgb c = base(x, y);
            const int n = static_cast<int>((seed * 2654435761u + static_cast<unsigned>(x * 31 + y)) % static_cast<unsigned>(2 * amount + 1)) - amount;
            const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
            return ts::Rgb{clamp(c.r + n), clamp(c.g - n), clamp(c.b + n / 2)};
        };
    }
    static ts::PixelFunction shifted(const ts::PixelFunction &base, int amount)
    {
        return [base, amount](int x, int y) {
            const ts::Rgb c = base(x, y);
            const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
            return ts::Rgb{clamp(c.r + amount), clamp(c.g + amount), clamp(c.b + amount)};
        };
    }
};

struct Grouped {
    std::vector<QStringList> groups;
    std::uint64_t similar = 0, total = 0;
    friend bool operator==(const Grouped &, const Grouped &) = default;
};

// The index's screen starts after this many members, well within the
// populations here; a scan starts it after many more.
constexpr std::size_t kScreenFrom = 24;

// Indexed, the records come in batches of one to seven, as a scan hands over
// the records made ahead: a family's members often share a batch.
Grouped group(EngSimilarContext &context, const std::vector<std::shared_ptr<EngImageSignature>> &records, bool indexed)
{
    constexpr std::size_t kLargestBatch = 7;
    context.setIndexedGrouping(indexed);
    auto result = std::make_shared<EngSimilarResult>();
    result->groupIndex().screenFrom(kScreenFrom);
    for (const auto &record : records)
        record->setFlagSelected(false);
    for (std::size_t first = 0, size = 1; first < records.size(); first += size, size = size % kLargestBatch + 1) {
        const auto from = records.begin() + static_cast<std::ptrdiff_t>(first);
        const auto to = records.begin() + static_cast<std::ptrdiff_t>(std::min(records.size(), first + size));
        if (indexed)
            context.collectionSimilarResult_withImageSignatures(result, {from, to});
        else
            std::for_each(from, to, [&](const auto &r) { context.collectionSimilarResult_withImageSignature(result, r); });
    }
    return Grouped{describe(*result), result->numberOfSimilarImages(), result->numberOfTotalImages()};
}

class GroupIndex : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override { context.setContextOptions(); }

    EngSimilarContext context;
    ts::TempDir dir;
};

TEST_P(GroupIndex, DecidesExactlyAsAskingEveryGroup)
{
    context.setSimilarLevel(GetParam());
    const Population population(dir, context, 5, 60);
    const Grouped plain = group(context, population.records, false);
    const Grouped indexed = group(context, population.records, true);
    EXPECT_EQ(indexed, plain);
    EXPECT_LT(plain.groups.size(), population.records.size()); // families did join
}

INSTANTIATE_TEST_SUITE_P(Levels, GroupIndex, ::testing::Values(0.0, 0.5, EngSimilarContext::kDefaultSimilarLevel, 0.9, 1.0));

TEST(GroupIndexPruning, AsksFewGroupsAboutAnUnrelatedPicture)
{
    EngSimilarContext context;
    context.setContextOptions();
    ts::TempDir dir;
    const Population population(dir, context, 9, 120); // a quarter of the families are lone pictures
    auto result = std::make_shared<EngSimilarResult>();
    result->groupIndex().screenFrom(kScreenFrom);
    for (const auto &record : population.records)
        context.collectionSimilarResult_withImageSignature(result, record);
    const std::string path = dir.file("stranger.png");
    ts::writePicture(path, kWidth, kHeight, ts::Format::Png, ts::blocks(777777, 5));
    const auto stranger = EngImageSignature::initWithPathFile_withContext(qpath(path), context.context());
    const auto asked = result->groupIndex().candidateGroups(*stranger, context.similarLevel(), context.threshold(),
                                                            context.fixForTexts());
    EXPECT_LT(asked.size() * 10, result->numberOfGroups()) << asked.size() << " of " << result->numberOfGroups();
}

// A flat picture's signature is all zeros, and two such pictures are as far
// apart as unrelated ones: the index must not ask the groups of the other
// flat pictures (each such ask once read a whole row from the store).
TEST(GroupIndexPruning, AsksNoGroupOfFlatPicturesOfOtherColours)
{
    EngSimilarContext context;
    context.setContextOptions();
    ts::TempDir dir;
    constexpr int kColours = 6; // levels per channel, far enough apart for the histograms
    auto result = std::make_shared<EngSimilarResult>();
    for (int r = 0; r < kColours; ++r) {
        for (int g = 0; g < kColours; ++g) {
            const int step = 255 / (kColours - 1);
            const std::string path = dir.file("flat" + std::to_string(r) + std::to_string(g) + ".png");
            ts::writePicture(path, kWidth, kHeight, ts::Format::Png, ts::solid({r * step, g * step, 128}));
            const auto flat = EngImageSignature::initWithPathFile_withContext(qpath(path), context.context());
            ASSERT_EQ(flat->featureNorm(), 0.0);
            context.collectionSimilarResult_withImageSignature(result, flat);
        }
    }
    EXPECT_EQ(result->numberOfGroups(), std::size_t(kColours * kColours));
    EXPECT_EQ(result->groupIndex().tally().asked, 0u);
}

// The screen's bounds are tightest when the threshold is just above a
// member's distance: the member must still be found, whether the text fix
// weighs in or not. Each record is a group of its own.
TEST(GroupIndexScreen, FindsAMemberJustWithinTheThreshold)
{
    EngSimilarContext context;
    context.setContextOptions();
    ts::TempDir dir;
    const Population population(dir, context, 21, 50);
    const auto &records = population.records;
    EngGroupIndex index;
    index.screenFrom(kScreenFrom);
    for (std::size_t i = 0; i < records.size(); ++i)
        index.addMember(i, *records[i]);
    constexpr double kJustAbove = 1 + 1e-12;
    constexpr double kStrictest = 1.0; // the histograms then accept fewest
    int found = 0, missed = 0;
    for (std::size_t q = 0; q < records.size(); q += 3) {
        for (std::size_t m = 0; m < records.size(); m += 2) {
            for (bool fix : {false, true}) {
                const double distance = sig_signature_distance(context.context(), records[q]->feature(),
                                                               records[m]->feature(), fix);
                const auto groups = index.candidateGroups(*records[q], kStrictest, distance * kJustAbove, fix);
                (std::find(groups.begin(), groups.end(), m) != groups.end() ? found : missed)++;
            }
        }
    }
    EXPECT_EQ(missed, 0) << "found " << found;
}

} // namespace

namespace {

TEST(GroupIndexKernels, EveryKernelFindsTheSameGroups)
{
    EngSimilarContext context;
    context.setContextOptions();
    ts::TempDir dir;
    const Population population(dir, context, 13, 40);
    EngGroupIndex index;
    index.screenFrom(kScreenFrom);
    for (std::size_t i = 0; i < population.records.size(); ++i)
        index.addMember(i, *population.records[i]);
    const auto search = [&](EngGroupIndex::Kernel kernel) {
        EXPECT_TRUE(index.useKernel(kernel) || kernel != EngGroupIndex::Kernel::Plain);
        std::vector<std::vector<std::size_t>> found;
        for (const auto &record : population.records)
            found.push_back(index.candidateGroups(*record, 0.7, 0.3, true));
        return found;
    };
    const auto plain = search(EngGroupIndex::Kernel::Plain);
    for (auto kernel : {EngGroupIndex::Kernel::BitCount, EngGroupIndex::Kernel::Lanes}) {
        if (!index.useKernel(kernel))
            continue; // this processor cannot run it
        EXPECT_EQ(search(kernel), plain);
    }
}

} // namespace
