// The alike pairs kept in the signature store's file: they serve a scan with
// the same signatures and a level no looser than recorded, go with the rows
// they name when those are replaced or removed, and what does not fit (bad
// figures, a damaged table) is dropped, never used.

#include "engine/EngPicturePairs.h"
#include "engine/EngSqlite.h"
#include "engine/EngStoreDatabase.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>

namespace {

using Pair = EngPicturePairs::Pair;
using Setting = EngPicturePairs::Setting;

constexpr std::uint64_t kFingerprint = 77;
const Setting kRecorded{kFingerprint, true, 0.65, 0.335};

class PicturePairs : public ::testing::Test {
public:
    void SetUp() override
    {
        EngStoreDatabase::Opened opened = EngStoreDatabase::open(QString::fromStdString(dir.file("store.sqlite")));
        ASSERT_TRUE(opened.database) << opened.error.toStdString();
        database = std::move(opened.database);
        for (const char *name : {"a", "b", "c"})
            put(name);
    }

    EngSqlite::Connection &connection() { return database->connection(); }

    // Writes (or replaces) the picture row of that name.
    void put(const char *name)
    {
        EngStoreRow row;
        row.parent = "/p";
        row.name = name;
        ASSERT_TRUE(database->write({row}, {})) << database->error().toStdString();
    }
    std::int64_t row(const char *name)
    {
        EngSqlite::Statement select(connection().handle(), QByteArray("SELECT rowid FROM pictures WHERE name = ?1"));
        select.bind(1, QByteArray(name));
        return select.step() == SQLITE_ROW ? select.integer(0) : -1;
    }
    Pair pair(const char *first, const char *second, double distance = 0.1)
    {
        const std::int64_t a = row(first), b = row(second);
        return {std::min(a, b), std::max(a, b), {distance, 0.5, 0.25}};
    }

    // Every picture known, with the pairs a-b and b-c.
    void writeChain()
    {
        QString error;
        ASSERT_TRUE(EngPicturePairs::write(connection(), kRecorded, true, {row("a"), row("b"), row("c")},
                                           {pair("a", "b"), pair("b", "c")}, &error))
            << error.toStdString();
    }

    // The pairs served, as names ("a-b"), and the names known.
    std::string served(const Setting &scan = kRecorded)
    {
        const std::optional<EngPicturePairs::Remembered> remembered = EngPicturePairs::read(connection(), scan);
        if (!remembered)
            return "none";
        std::map<std::int64_t, std::string> names;
        for (const char *name : {"a", "b", "c"})
            names[row(name)] = name;
        std::string text = "known";
        for (const std::int64_t known : remembered->known)
            text += " " + names[known];
        for (const Pair &pair : remembered->pairs)
            text += ", " + names[pair.first] + "-" + names[pair.second];
        return text;
    }

    testsupport::TempDir dir;
    std::unique_ptr<EngStoreDatabase> database;
};

TEST_F(PicturePairs, ServeAScanWithTheSameSignaturesAtTheLevelRecordedOrStricter)
{
    EXPECT_EQ(served(), "none");
    writeChain();
    const std::optional<EngPicturePairs::Remembered> remembered = EngPicturePairs::read(connection(), kRecorded);
    ASSERT_TRUE(remembered);
    ASSERT_EQ(remembered->pairs.size(), 2u);
    EXPECT_EQ(remembered->pairs[0].figures.distance, 0.1);
    EXPECT_EQ(remembered->pairs[0].figures.histogramFirst, 0.5);
    EXPECT_EQ(remembered->pairs[0].figures.histogramSecond, 0.25);

    const struct {
        const char *what;
        Setting scan;
        bool served;
    } cases[] = {
        {"the same", kRecorded, true},
        {"stricter", {kFingerprint, true, 0.7, 0.3}, true},
        {"looser level", {kFingerprint, true, 0.6, 0.335}, false},
        {"looser threshold", {kFingerprint, true, 0.65, 0.4}, false},
        {"other signatures", {kFingerprint + 1, true, 0.65, 0.335}, false},
        {"without the fix for texts", {kFingerprint, false, 0.65, 0.335}, false},
    };
    for (const auto &scan : cases)
        EXPECT_EQ(served(scan.scan) != "none", scan.served) << scan.what;
}

TEST_F(PicturePairs, WritingAgainAddsPairsAndKnowsOnlyTheScansRows)
{
    writeChain();
    QString error;
    ASSERT_TRUE(EngPicturePairs::write(connection(), kRecorded, false, {row("a"), row("c")}, {pair("a", "c")}, &error));
    EXPECT_EQ(served(), "known a c, a-c");
    ASSERT_TRUE(EngPicturePairs::write(connection(), kRecorded, true, {row("a"), row("b"), row("c")}, {}, &error));
    EXPECT_EQ(served(), "known a b c");
}

TEST_F(PicturePairs, ARowReplacedOrRemovedTakesItsPairs)
{
    writeChain();
    put("b");
    EXPECT_EQ(served(), "known a c");
    writeChain();
    ASSERT_TRUE(database->removeAllBut("/p", false, {"/p/a", "/p/b"}));
    EXPECT_EQ(served(), "known a b, a-b");
    // Pairs left under a number no row has (by a program that knows no
    // pairs, say) go when the number is given to a new row.
    ASSERT_TRUE(connection().run("DELETE FROM pictures WHERE name = CAST('b' AS BLOB)"));
    const std::int64_t next = row("a") + 1;
    ASSERT_TRUE(connection().run(("INSERT INTO picture_pairs VALUES (" + std::to_string(row("a")) + ", "
                                  + std::to_string(next) + ", 0.1, 0.1, 0.1); INSERT INTO paired_pictures VALUES ("
                                  + std::to_string(next) + ")")
                                     .c_str()));
    put("b");
    ASSERT_EQ(row("b"), next);
    EXPECT_EQ(served(), "known a");
}

TEST_F(PicturePairs, PairsThatDoNotFitAreDroppedWithTheirRows)
{
    const double infinite = std::numeric_limits<double>::infinity();
    const struct {
        const char *what;
        double distance, histogramFirst, histogramSecond;
        bool swapped = false;
    } cases[] = {
        {"negative distance", -0.1, 0.5, 0.5},
        {"distance above one", 1.5, 0.5, 0.5},
        {"negative histogram", 0.1, -0.5, 0.5},
        {"histogram above two", 0.1, 0.5, 2.5},
        {"negative infinity", 0.1, 0.5, -infinite},
        {"rows out of order", 0.1, 0.5, 0.5, true},
    };
    for (const auto &bad : cases) {
        writeChain();
        Pair unfit{row("a"), row("c"), {bad.distance, bad.histogramFirst, bad.histogramSecond}};
        if (bad.swapped)
            std::swap(unfit.first, unfit.second);
        QString error;
        ASSERT_TRUE(EngPicturePairs::write(connection(), kRecorded, false, {row("a"), row("b"), row("c")}, {unfit},
                                           &error));
        EXPECT_EQ(served(), "known b") << bad.what;
    }
    // Histograms that cannot be compared are infinitely apart, and fit.
    writeChain();
    QString error;
    ASSERT_TRUE(EngPicturePairs::write(connection(), kRecorded, false, {row("a"), row("b"), row("c")},
                                       {{row("a"), row("c"), {0.2, infinite, infinite}}}, &error));
    EXPECT_EQ(served(), "known a b c, a-b, a-c, b-c");
}

TEST_F(PicturePairs, ADamagedTableIsMadeAfresh)
{
    writeChain();
    ASSERT_TRUE(connection().run("DROP TABLE picture_pairs; CREATE TABLE picture_pairs (x)"));
    EXPECT_EQ(served(), "none");
    writeChain();
    EXPECT_EQ(served(), "known a b c, a-b, b-c");
    // Opening the store mends them before any row is written: the triggers need them.
    ASSERT_TRUE(connection().run("DROP TABLE paired_pictures; CREATE TABLE paired_pictures (x)"));
    database = EngStoreDatabase::open(QString::fromStdString(dir.file("store.sqlite"))).database;
    ASSERT_TRUE(database);
    put("c");
    EXPECT_EQ(served(), "none");
}

} // namespace
