// A whole-photo rescan with the signature store compares only the pictures
// new to the pairs it remembers, and its results are those of a scan without
// the store, whatever was added, changed, removed or replaced between scans,
// whatever the level, and whatever the pair table holds.

#include "engine/EngNotDuplicates.h"
#include "engine/EngSignatureStore.h"
#include "engine/EngSimilarContext.h"
#include "tests/engine/ScanFixture.h"
#include "tests/support/SqliteFile.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

using namespace enginetest;

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 36;

class RememberedPairs : public ::testing::Test {
public:
    void SetUp() override
    {
        ts::testApplication<QCoreApplication>();
        // Copies, pictures part-way between two scenes (alike at some levels
        // only, and linking the scenes through them), and unrelated ones.
        for (const char *name : {"a1", "a2", "a3"})
            write(name, ts::blocks(1, 6));
        for (int step = 1; step <= 4; ++step)
            write("blend" + std::to_string(step), ts::blended(ts::blocks(1, 6), ts::blocks(2, 6), step / 5.0));
        write("b1", ts::blocks(2, 6));
        write("c1", ts::gradient(kWidth, kHeight));
        write("c2", ts::gradient(kWidth, kHeight));
        write("d1", ts::blocks(9, 12));
    }

    void write(const std::string &name, const ts::PixelFunction &pixel)
    {
        writePicture(path(name), kWidth, kHeight, pixel);
    }
    std::string path(const std::string &name) const { return dir.file("p/" + name + ".png"); }

    // Everything the results show: the groups in order, their members in
    // order with their check marks and reasons, and the counters.
    std::string outcome(bool withStore, double level, bool remembers = true)
    {
        auto context = std::make_shared<EngSimilarContext>();
        context->setGrouping(EngSimilarContext::Grouping::WholePhotos);
        context->setSimilarLevel(level);
        context->setIndexedGrouping(indexed);
        context->setRemembersPairs(remembers);
        if (withStore)
            context->setSignatureStore(store);
        const ScanRun run = scan(context, folders, false);
        context->setSignatureStore(nullptr);
        std::string text = std::to_string(run.result->numberOfTotalImages()) + " pictures, "
            + std::to_string(run.result->numberOfSimilarImages()) + " similar:";
        for (const auto &group : run.result->arrayOfSimilarImages()) {
            text += " [";
            for (std::uint64_t i = 0; i < group->numberOfImages(); ++i) {
                const auto image = group->imageAtIndex(i);
                text += " " + std::string(image->flagSelected() ? "*" : "") + image->filename().toStdString();
                const QString reason = group->keepReason(*image);
                if (!reason.isEmpty())
                    text += " (" + reason.toStdString() + ")";
            }
            text += " ]";
        }
        return text;
    }

    // The rescan with the store, checked against a scan without it.
    void expectAsWithoutStore(const std::string &step, double level = EngSimilarContext::kDefaultSimilarLevel)
    {
        const std::string withStore = outcome(true, level);
        EXPECT_EQ(withStore, outcome(false, level)) << step;
    }

    void run(const char *sql)
    {
        sqlite3 *connection = nullptr;
        ASSERT_EQ(sqlite3_open(storePath.c_str(), &connection), SQLITE_OK);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(connection, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(connection);
    }
    std::int64_t number(const char *sql) const { return ts::numberInFile(storePath, sql); }

    ts::TempDir dir;
    bool indexed = true; // whether the grouping index chooses the pictures compared
    QStringList folders{qpath(dir.file("p"))};
    const std::string storePath = dir.file("cache/signatures.sqlite");
    std::shared_ptr<EngSignatureStore> store = std::make_shared<EngSignatureStore>(qpath(storePath));
};

class EveryChange : public RememberedPairs, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        RememberedPairs::SetUp();
        indexed = GetParam();
    }
};

TEST_P(EveryChange, RescansAfterEveryKindOfChangeGroupAsAScanWithoutTheStore)
{
    const std::string first = outcome(false, EngSimilarContext::kDefaultSimilarLevel);
    // The pictures make groups of several, linked through a chain.
    ASSERT_NE(first.find("*a3"), std::string::npos) << first;
    expectAsWithoutStore("the first scan");
    EXPECT_GT(number("SELECT count(*) FROM picture_pairs"), 0);
    expectAsWithoutStore("unchanged");
    EXPECT_EQ(store->reusedRecords(), 11u);

    write("a0", ts::blocks(1, 6));
    write("blend9", ts::blended(ts::blocks(2, 6), ts::gradient(kWidth, kHeight), 0.5));
    write("e1", ts::blocks(11, 4));
    expectAsWithoutStore("added");

    write("c1", ts::blocks(1, 6));
    write("b1", ts::blocks(12, 4));
    expectAsWithoutStore("rewritten with other pixels");

    const auto touched = std::filesystem::last_write_time(path("a2"));
    std::filesystem::last_write_time(path("a2"), touched + std::chrono::seconds(5));
    expectAsWithoutStore("touched, same pixels");

    std::filesystem::remove(path("blend2"));
    std::filesystem::remove(path("a1"));
    expectAsWithoutStore("removed");

    std::filesystem::remove(path("blend3"));
    write("blend3", ts::gradient(kWidth, kHeight));
    write("d1", ts::blocks(1, 6));
    expectAsWithoutStore("replaced under the same name");
    expectAsWithoutStore("unchanged again");
}

INSTANTIATE_TEST_SUITE_P(IndexedOrNot, EveryChange, ::testing::Bool());

TEST_F(RememberedPairs, AnotherLevelComparesAgain)
{
    const double levels[] = {0.7, 0.9, 1.0, 0.3, 0.3, 0.0, 0.6};
    for (const double level : levels)
        expectAsWithoutStore("at level " + std::to_string(level), level);
    // The levels differ in what they group.
    EXPECT_NE(outcome(false, 1.0), outcome(false, 0.3));
    EXPECT_NE(outcome(false, 0.3), outcome(false, 0.0));
}

TEST_F(RememberedPairs, PairsThatDoNotFitArePassedOverAndTheirPicturesComparedAgain)
{
    const char *const damage[] = {
        "UPDATE picture_pairs SET distance = -0.5",
        "UPDATE picture_pairs SET distance = 7",
        "UPDATE picture_pairs SET histogram_first = 3, histogram_second = -1",
        "UPDATE picture_pairs SET second = second + 100000",
        "UPDATE pictures SET signature = zeroblob(length(signature))",
        ("INSERT INTO paired_pictures VALUES (12345, 12345); INSERT OR IGNORE INTO picture_pairs SELECT first, 12345, "
         "0, 0, 0 FROM picture_pairs"),
        "UPDATE picture_pairs SET distance = 1, histogram_first = 9e999, histogram_second = 9e999",
        "UPDATE paired_pictures SET photo = row",
        "DROP TABLE picture_pairs; CREATE TABLE picture_pairs (x)",
        "DELETE FROM picture_pairs_setting",
    };
    expectAsWithoutStore("the first scan");
    for (const char *sql : damage) {
        run(sql);
        expectAsWithoutStore(sql);
        expectAsWithoutStore(std::string("again after ") + sql);
    }
    // A pair table of another shape is mended; the store is not set aside.
    EXPECT_FALSE(std::filesystem::exists(storePath + ".damaged"));
}

// A scan of some of the folders compares its new pictures with its own
// pictures only: the pictures of the others are compared again later.
TEST_F(RememberedPairs, ScansOfSomeOfTheFoldersLeaveTheOthersToBeComparedAgain)
{
    writePicture(dir.file("q/a9.png"), kWidth, kHeight, ts::blocks(1, 6));
    // Alike with no picture of the first folder: only with the one added there later.
    writePicture(dir.file("q/f9.png"), kWidth, kHeight, ts::blocks(20, 5));
    const QStringList both{qpath(dir.file("p")), qpath(dir.file("q"))};
    folders = both;
    expectAsWithoutStore("both folders");
    folders = {qpath(dir.file("p"))};
    expectAsWithoutStore("one folder, unchanged");
    write("f1", ts::blocks(20, 5));
    expectAsWithoutStore("one folder, a picture added");
    folders = both;
    expectAsWithoutStore("both folders again");
    writePicture(dir.file("q/e9.png"), kWidth, kHeight, ts::blocks(1, 6));
    expectAsWithoutStore("both folders, a picture added to the other");
}

TEST_F(RememberedPairs, PicturesRememberedAsNotDuplicatesStayApart)
{
    expectAsWithoutStore("the first scan");
    QString error;
    ASSERT_TRUE(EngNotDuplicates::rememberPaths(qpath(storePath), {qpath(path("a1")), qpath(path("a2"))}, &error))
        << error.toStdString();
    ASSERT_TRUE(EngNotDuplicates::rememberPaths(qpath(storePath), {qpath(path("c1")), qpath(path("c2"))}, &error))
        << error.toStdString();
    const std::string apart = outcome(true, EngSimilarContext::kDefaultSimilarLevel, false);
    EXPECT_NE(apart, outcome(false, EngSimilarContext::kDefaultSimilarLevel));
    EXPECT_EQ(outcome(true, EngSimilarContext::kDefaultSimilarLevel), apart);
}

// A photo's links form a tree: the picture with the most links joins others
// that are alike but not linked with one another. Without it, removed or in
// a folder left out, the rest of its photo must be compared again.
TEST_F(RememberedPairs, APhotoWithoutThePictureThatLinkedItIsComparedAgain)
{
    const std::vector<std::string> copies{"p/a1", "p/a2", "p/a3", "q/a7", "q/a8", "q/a9"};
    for (const std::string &copy : copies)
        writePicture(dir.file(copy + ".png"), kWidth, kHeight, ts::blocks(1, 6));
    const QStringList both{qpath(dir.file("p")), qpath(dir.file("q"))};
    folders = both;
    expectAsWithoutStore("both folders");
    // The copy with the most links.
    std::string hubFile;
    std::int64_t mostLinks = 0;
    for (const std::string &copy : copies) {
        const std::string row =
            "(SELECT rowid FROM pictures WHERE name = CAST('" + copy.substr(2) + ".png' AS BLOB))";
        const std::int64_t links =
            number(("SELECT count(*) FROM picture_pairs WHERE first = " + row + " OR second = " + row).c_str());
        if (links > mostLinks) {
            mostLinks = links;
            hubFile = copy;
        }
    }
    ASSERT_GE(mostLinks, 2) << "a picture linked with two others";
    ASSERT_FALSE(hubFile.empty());
    folders = {qpath(dir.file(hubFile[0] == 'p' ? "q" : "p"))};
    expectAsWithoutStore("the other folder only");
    folders = both;
    expectAsWithoutStore("both folders again");
    std::filesystem::remove(dir.file(hubFile + ".png"));
    expectAsWithoutStore("the picture that linked them removed");
}

// What shows that a rescan takes the links among unchanged pictures from the
// table: with the links gone and the photos still known, it believes every
// picture apart.
TEST_F(RememberedPairs, AnUnchangedRescanTakesItsLinksFromThePairs)
{
    expectAsWithoutStore("the first scan");
    run("DELETE FROM picture_pairs");
    EXPECT_EQ(outcome(true, EngSimilarContext::kDefaultSimilarLevel).rfind("11 pictures, 0 similar:", 0), 0u);
    // Without remembering, the scan compares every picture again.
    EXPECT_EQ(outcome(true, EngSimilarContext::kDefaultSimilarLevel, false),
              outcome(false, EngSimilarContext::kDefaultSimilarLevel));
}

} // namespace
