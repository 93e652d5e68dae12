// Pictures remembered as no duplicates of one another: every pair among
// them kept in the signature store's file, never alike in a later scan with
// that store, whatever the grouping and the level, until a file changes; a
// memory that cannot be written says why and changes nothing.

#include "engine/EngBestCopy.h"
#include "engine/EngNotDuplicates.h"
#include "engine/EngSignatureStore.h"
#include "engine/EngStoreDatabase.h"
#include "engine/EngSimilarContext.h"
#include "tests/engine/ScanFixture.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SqliteFile.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <tuple>

using namespace enginetest;

namespace {

using Grouping = EngSimilarContext::Grouping;

class NotDuplicates : public ::testing::Test {
public:
    void SetUp() override { ts::testApplication<QCoreApplication>(); }

    // Copies of one picture have the same pixels: alike at every level.
    QString copy(const std::string &name, unsigned seed = 1, ts::Format format = ts::Format::Bmp)
    {
        return writePicture(dir.file("p/" + name), 64, 48, ts::blocks(seed, 6), format);
    }
    QString folder() const { return qpath(dir.file("p")); }
    QString location() const { return qpath(storePath); }

    // The groups of a scan with the store, each as its file names, sorted.
    std::vector<QStringList> groupsOfScan(Grouping grouping, double level = EngSimilarContext::kDefaultSimilarLevel,
                                          bool indexed = true)
    {
        auto context = std::make_shared<EngSimilarContext>();
        context->setSignatureStore(store);
        context->setGrouping(grouping);
        context->setSimilarLevel(level);
        context->setIndexedGrouping(indexed);
        const ScanRun run = scan(context, {folder()}, false);
        context->setSignatureStore(nullptr);
        std::vector<QStringList> groups;
        for (const auto &group : run.result->arrayOfSimilarImages()) {
            QStringList names = group->filenameOfImageSign();
            names.sort();
            if (names.size() > 1)
                groups.push_back(names);
        }
        return groups;
    }

    void remember(const QStringList &paths)
    {
        QString error;
        ASSERT_TRUE(EngNotDuplicates::rememberPaths(location(), paths, &error)) << error.toStdString();
    }

    std::uint64_t pairs()
    {
        QString error;
        const std::optional<std::uint64_t> count = EngNotDuplicates::countPairsAt(location(), &error);
        EXPECT_TRUE(count) << error.toStdString();
        return count.value_or(0);
    }

    std::int64_t number(const char *sql) const { return ts::numberInFile(storePath, sql); }

    ts::TempDir dir;
    const std::string storePath = dir.file("cache/signatures.sqlite");
    std::shared_ptr<EngSignatureStore> store = std::make_shared<EngSignatureStore>(qpath(storePath));
};

bool together(const std::vector<QStringList> &groups, const QString &a, const QString &b)
{
    return std::any_of(groups.begin(), groups.end(),
                       [&](const QStringList &group) { return group.contains(a) && group.contains(b); });
}

// grouping, level, whether the index chooses what to ask
using Setting = std::tuple<Grouping, double, bool>;

class EveryGrouping : public NotDuplicates, public ::testing::WithParamInterface<Setting> {
protected:
    std::vector<QStringList> groups()
    {
        const auto [grouping, level, indexed] = GetParam();
        return groupsOfScan(grouping, level, indexed);
    }
};

TEST_P(EveryGrouping, RememberedPairIsNeverAlike)
{
    const QString a = copy("a.bmp"), b = copy("b.bmp");
    ASSERT_EQ(groups(), (std::vector<QStringList>{{"a.bmp", "b.bmp"}}));
    remember({a, b});
    EXPECT_EQ(groups(), std::vector<QStringList>{});
    // A store opened afresh remembers as well.
    store = std::make_shared<EngSignatureStore>(location());
    EXPECT_EQ(groups(), std::vector<QStringList>{});
}

// A third copy is alike with both: whole photos link the two through it (the
// pair itself is no link), the grouping rule keeps them in separate groups.
TEST_P(EveryGrouping, ThirdPictureAlikeWithBothStillJoins)
{
    const QString a = copy("a.bmp"), b = copy("b.bmp");
    copy("c.bmp");
    remember({a, b});
    const std::vector<QStringList> found = groups();
    if (std::get<Grouping>(GetParam()) == Grouping::WholePhotos) {
        EXPECT_EQ(found, (std::vector<QStringList>{{"a.bmp", "b.bmp", "c.bmp"}}));
    } else {
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FALSE(together(found, "a.bmp", "b.bmp"));
        EXPECT_TRUE(found[0].contains("c.bmp"));
    }
}

INSTANTIATE_TEST_SUITE_P(GroupingsAndLevels, EveryGrouping,
                         ::testing::Combine(::testing::Values(Grouping::AsFound, Grouping::WholePhotos),
                                            ::testing::Values(0.0, EngSimilarContext::kDefaultSimilarLevel, 1.0),
                                            ::testing::Bool()));

TEST_F(NotDuplicates, EveryPairAmongThePicturesIsRememberedOnceUntilForgotten)
{
    const QString a = copy("a.bmp"), b = copy("b.bmp"), c = copy("c.bmp"), d = copy("d.bmp");
    remember({a, b, c});
    EXPECT_EQ(pairs(), 3u);
    // Overlapping choices add only the new pairs; a picture chosen twice is no pair.
    remember({c, d, d});
    EXPECT_EQ(pairs(), 4u);
    // c is kept apart from each of the others, so it links with none.
    EXPECT_EQ(groupsOfScan(Grouping::WholePhotos), (std::vector<QStringList>{{"a.bmp", "b.bmp", "d.bmp"}}));
    const std::vector<QStringList> asFound = groupsOfScan(Grouping::AsFound);
    for (const auto &[first, second] : {std::pair{"a.bmp", "b.bmp"}, {"a.bmp", "c.bmp"}, {"b.bmp", "c.bmp"},
                                        {"c.bmp", "d.bmp"}})
        EXPECT_FALSE(together(asFound, first, second)) << first << " " << second;

    // Forgetting the signatures keeps what the user said.
    store->forgetAll();
    EXPECT_EQ(pairs(), 4u);
    QString error;
    ASSERT_TRUE(EngNotDuplicates::forgetAllAt(location(), &error)) << error.toStdString();
    EXPECT_EQ(pairs(), 0u);
    EXPECT_EQ(groupsOfScan(Grouping::AsFound), (std::vector<QStringList>{{"a.bmp", "b.bmp", "c.bmp", "d.bmp"}}));
}

// The same pixels written again make another file: the user judged the old one.
TEST_F(NotDuplicates, ChangedFileLosesItsMemory)
{
    const QString a = copy("a.bmp"), b = copy("b.bmp");
    remember({a, b});
    ASSERT_EQ(groupsOfScan(Grouping::WholePhotos), std::vector<QStringList>{});
    std::filesystem::remove(dir.file("p/b.bmp"));
    copy("b.bmp");
    EXPECT_EQ(groupsOfScan(Grouping::WholePhotos), (std::vector<QStringList>{{"a.bmp", "b.bmp"}}));
    // The scan that met the change dropped the pair, and the files it left in none.
    EXPECT_EQ(pairs(), 0u);
    EXPECT_EQ(number("SELECT count(*) FROM not_duplicate_files"), 0);
}

TEST_F(NotDuplicates, StoreFromBeforeTheTablesKeepsItsRecordsAndGainsThem)
{
    const QString a = copy("a.bmp"), b = copy("b.bmp");
    groupsOfScan(Grouping::AsFound);
    store.reset();
    {
        sqlite3 *connection = nullptr;
        ASSERT_EQ(sqlite3_open(storePath.c_str(), &connection), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(connection, "DROP TABLE not_duplicate_pairs; DROP TABLE not_duplicate_files", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(connection);
    }
    store = std::make_shared<EngSignatureStore>(location());
    EXPECT_EQ(pairs(), 0u);
    remember({a, b});
    EXPECT_EQ(groupsOfScan(Grouping::AsFound), std::vector<QStringList>{});
    EXPECT_EQ(store->reusedRecords(), 2u);
}

// The marks after a scan check a picture only when it is alike with the
// kept copy: never when the two were remembered apart, though a third
// picture brought them into one group.
TEST_F(NotDuplicates, KeptCopyChecksNoPictureRememberedApartFromIt)
{
    // The same pixels: the smaller PNG files rank before the BMP.
    const QString a = copy("a.png", 1, ts::Format::Png), b = copy("b.png", 1, ts::Format::Png);
    copy("c.bmp");
    remember({a, b});
    auto context = std::make_shared<EngSimilarContext>();
    context->setSignatureStore(store);
    context->setGrouping(Grouping::WholePhotos);
    const ScanRun run = scan(context, {folder()}, false);
    const EngSimilarResult::Groups groups = run.result->arrayOfSimilarImages();
    ASSERT_EQ(groups.size(), 1u);
    EngBestCopy().markAfterScan(groups, EngBestCopy::Kept::BestCopy,
                                [&](const auto &x, const auto &y) { return context->picturesAlike(x, y); });
    const std::shared_ptr<EngImageSignature> kept = groups[0]->keptImage();
    ASSERT_TRUE(kept);
    ASSERT_NE(kept->filename(), QStringLiteral("c.bmp"));
    for (const auto &picture : groups[0]->landedPictures())
        EXPECT_EQ(picture->flagSelected(), picture->filename() == QStringLiteral("c.bmp"))
            << picture->filename().toStdString();
}

// Each way the memory cannot be written: the reason, and nothing remembered.
TEST_F(NotDuplicates, MemoryThatCannotBeWrittenSaysWhyAndChangesNothing)
{
    const QString a = copy("a.bmp"), b = copy("b.bmp");
    groupsOfScan(Grouping::AsFound);
    store.reset();
    QString error;
    EXPECT_FALSE(EngNotDuplicates::rememberPaths(location(), {a, qpath(dir.file("p/gone.bmp"))}, &error));
    EXPECT_EQ(error, QStringLiteral("[%1] cannot be read").arg(qpath(dir.file("p/gone.bmp"))));
    EXPECT_EQ(pairs(), 0u);
    {
        const ts::ReadOnlyFolder readOnly(storePath);
        error.clear();
        EXPECT_FALSE(EngNotDuplicates::rememberPaths(location(), {a, b}, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("readonly"))) << error.toStdString();
    }
    EXPECT_EQ(pairs(), 0u);
    error.clear();
    EXPECT_FALSE(EngNotDuplicates::rememberPaths(qpath(dir.file("p/a.bmp/signatures.sqlite")), {a, b}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(groupsOfScan(Grouping::AsFound), (std::vector<QStringList>{{"a.bmp", "b.bmp"}}));
}

} // namespace
