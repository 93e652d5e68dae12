// Whole photos as groups: the connected sets of alike pairs, whatever the
// order in which the pictures arrive, the index or the folders.

#include "engine/EngSimilarContext.h"
#include "tests/engine/ScanFixture.h"
#include "tests/support/PictureRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

using namespace enginetest;

namespace {

using Records = std::vector<std::shared_ptr<EngImageSignature>>;
using Photos = std::vector<QStringList>; // each group's file names, in order

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Steps from one scene to another: neighbours are alike, the two ends not.
constexpr int kChainSteps = 10;

Photos photosOf(const EngSimilarResult &result)
{
    Photos photos;
    for (const auto &group : result.arrayOfSimilarImages())
        photos.push_back(group->filenameOfImageSign());
    return photos;
}

// The connected sets of every alike pair, asked pair by pair: what the
// grouping must make, in its order (by first picture, members in order).
Photos connectedSets(EngSimilarContext &context, const Records &records)
{
    std::vector<std::size_t> set(records.size());
    std::iota(set.begin(), set.end(), std::size_t{0});
    const auto root = [&](std::size_t i) {
        while (set[i] != i)
            i = set[i];
        return i;
    };
    for (std::size_t i = 0; i < records.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (context.picturesAlike(*records[i], *records[j]))
                set[std::max(root(i), root(j))] = std::min(root(i), root(j));
    std::map<std::size_t, QStringList> byRoot;
    for (std::size_t i = 0; i < records.size(); ++i)
        byRoot[root(i)].append(records[i]->filename());
    Photos photos;
    for (auto &[first, names] : byRoot)
        photos.push_back(names);
    return photos;
}

class WholePhotos : public ::testing::Test {
protected:
    WholePhotos() { context->setGrouping(EngSimilarContext::Grouping::WholePhotos); }

    Photos group(const Records &records, bool together = true)
    {
        auto result = std::make_shared<EngSimilarResult>();
        if (together)
            context->collectionSimilarResult_withImageSignatures(result, records);
        else
            for (const auto &record : records)
                context->collectionSimilarResult_withImageSignature(result, record);
        context->finishGrouping(result);
        lastResult = result;
        return photosOf(*result);
    }

    // A chain of scenes from one picture to another, and an unrelated one.
    Records chainAndStranger()
    {
        const ts::PixelFunction from = ts::blocks(1, 8), to = ts::blocks(2, 8);
        Records records;
        for (int step = 0; step <= kChainSteps; ++step)
            records.push_back(pictures.makePainted("step" + std::to_string(step) + ".png", kWidth, kHeight,
                                                   ts::Format::Png, ts::blended(from, to, double(step) / kChainSteps)));
        records.push_back(pictures.makePainted("stranger.png", kWidth, kHeight, ts::Format::Png, ts::blocks(3, 8)));
        return records;
    }

    std::shared_ptr<EngSimilarContext> context = std::make_shared<EngSimilarContext>();
    ts::PictureRecords pictures;
    std::shared_ptr<EngSimilarResult> lastResult;
};

TEST_F(WholePhotos, AChainOfAlikePairsIsOnePhotoInEveryOrder)
{
    context->setContextOptions();
    const Records chain = chainAndStranger();
    // A real chain: its ends are not alike, and the stranger is alike with none.
    ASSERT_FALSE(context->picturesAlike(*chain.front(), *chain[kChainSteps]));
    // Ends first, then the middle: the grouping rule splits such a chain.
    const std::vector<std::vector<std::size_t>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
        {0, 10, 11, 5, 2, 8, 1, 9, 3, 7, 4, 6},
        {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
    };
    for (const auto &order : orders) {
        Records arriving;
        for (std::size_t i : order)
            arriving.push_back(chain[i]);
        const Photos expected = connectedSets(*context, arriving);
        ASSERT_EQ(expected.size(), 2u) << "the chain and the stranger";
        EXPECT_EQ(group(arriving), expected);
        EXPECT_EQ(group(arriving, false), expected);
        EXPECT_EQ(lastResult->numberOfTotalImages(), arriving.size());
        EXPECT_EQ(lastResult->numberOfSimilarImages(), arriving.size() - expected.size());
        // The first picture of each photo unchecked, the others checked.
        for (const auto &photo : lastResult->arrayOfSimilarImages())
            for (std::uint64_t i = 0; i < photo->numberOfImages(); ++i)
                EXPECT_EQ(photo->imageAtIndex(i)->flagSelected(), i > 0);
    }
}

TEST_F(WholePhotos, TheIndexFindsWhatAskingEveryPictureFinds)
{
    context->setContextOptions();
    Records records = chainAndStranger();
    const auto mirror = [](const ts::PixelFunction &pixel) { return ts::mirrored(pixel, kWidth); };
    // Alike by histogram alone, and flat pictures, whose signatures are all zero.
    records.push_back(pictures.makePainted("scene.png", kWidth, kHeight, ts::Format::Png, ts::gradient(kWidth, kHeight)));
    records.push_back(pictures.makePainted("mirror.png", kWidth, kHeight, ts::Format::Png,
                                           mirror(ts::gradient(kWidth, kHeight))));
    for (const ts::Rgb colour : {ts::Rgb{0, 0, 0}, ts::Rgb{0, 0, 0}, ts::Rgb{200, 10, 10}})
        records.push_back(pictures.makePainted("flat" + std::to_string(records.size()) + ".png", kWidth, kHeight,
                                               ts::Format::Png, ts::solid(colour)));
    for (int i = 0; i < 20; ++i)
        records.push_back(pictures.make("other" + std::to_string(i) + ".png", kWidth, kHeight));
    for (const double level : {0.0, 0.5, EngSimilarContext::kDefaultSimilarLevel, 1.0}) {
        context->setSimilarLevel(level);
        context->setIndexedGrouping(false);
        const Photos plain = group(records);
        EXPECT_EQ(plain, connectedSets(*context, records)) << level;
        context->setIndexedGrouping(true);
        EXPECT_EQ(group(records), plain) << level;
    }
}

TEST(WholePhotoScans, TheSamePhotosWhateverTheFolderOrderAndTheWorkers)
{
    ts::TempDir dir;
    const ts::PixelFunction from = ts::blocks(1, 8), to = ts::blocks(2, 8);
    // The chain spread over two folders, so that each order of the folders
    // brings its pictures in another order.
    for (int step = 0; step <= kChainSteps; ++step)
        writePicture(dir.file((step % 2 ? "b/" : "a/") + std::to_string(step) + ".png"), kWidth, kHeight,
                     ts::blended(from, to, double(step) / kChainSteps));
    for (int i = 0; i < 6; ++i)
        writePicture(dir.file((i % 2 ? "a/x" : "b/y") + std::to_string(i) + ".png"), kWidth, kHeight,
                     ts::blocks(10 + i, 6));
    const QString a = qpath(dir.file("a")), b = qpath(dir.file("b"));
    const auto sets = [](const EngSimilarResult &result) {
        std::set<std::set<QString>> photos;
        for (const auto &group : result.arrayOfSimilarImages()) {
            const QStringList paths = group->pathfilesOfImageSign();
            photos.insert(std::set<QString>(paths.begin(), paths.end()));
        }
        return photos;
    };
    std::optional<std::set<std::set<QString>>> first;
    for (const QStringList &folders : {QStringList{a, b}, QStringList{b, a}}) {
        for (const int lookAhead : {0, EngSimilarContext::defaultLookAhead()}) {
            auto context = std::make_shared<EngSimilarContext>();
            context->setGrouping(EngSimilarContext::Grouping::WholePhotos);
            context->setLookAhead(lookAhead);
            const ScanRun run = scan(context, folders, false);
            const auto photos = sets(*run.result);
            if (!first)
                first = photos;
            EXPECT_EQ(photos, *first) << folders.join(' ').toStdString() << " look-ahead " << lookAhead;
            // Ordered by each photo's first picture in the order of the walk.
            const auto groups = run.result->arrayOfSimilarImages();
            ASSERT_FALSE(groups.empty());
            EXPECT_TRUE(groups.front()->pathfilesOfImageSign().front().startsWith(folders.front()));
        }
    }
    std::size_t largest = 0;
    for (const auto &photo : *first)
        largest = std::max(largest, photo.size());
    EXPECT_EQ(largest, std::size_t(kChainSteps + 1)) << "the whole chain is one photo";
}

} // namespace
