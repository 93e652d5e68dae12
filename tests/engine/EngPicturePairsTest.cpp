// The links kept in the signature store's file: they serve a scan with the
// same setting only, a photo goes whole when one of its rows is replaced or
// removed, and what does not fit (bad figures, a link across photos, a
// damaged table) is dropped with its photos, never used.

#include "engine/EngPicturePairs.h"
#include "engine/EngSqlite.h"
#include "engine/EngStoreDatabase.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using Known = EngPicturePairs::Known;
using Pair = EngPicturePairs::Pair;
using Setting = EngPicturePairs::Setting;

constexpr std::uint64_t kFingerprint = 77;
constexpr std::uint64_t kApart = 5;
const Setting kRecorded{kFingerprint, true, 0.65, 0.335, kApart};
const char *const kNames[] = {"a", "b", "c", "d"};

class PicturePairs : public ::testing::Test {
public:
    void SetUp() override
    {
        EngStoreDatabase::Opened opened = EngStoreDatabase::open(QString::fromStdString(dir.file("store.sqlite")));
        ASSERT_TRUE(opened.database) << opened.error.toStdString();
        database = std::move(opened.database);
        for (const char *name : kNames)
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
    Pair pair(const char *first, const char *second, EngPicturePairs::Figures figures = {0.1, 0.5, 0.25})
    {
        const std::int64_t a = row(first), b = row(second);
        return {std::min(a, b), std::max(a, b), figures};
    }
    // The pictures with the photo of each: the photos' numbers are 1 and 2.
    std::vector<Known> known(const std::string &photos)
    {
        std::vector<Known> pictures;
        for (std::size_t i = 0; i < photos.size(); ++i)
            pictures.push_back({row(kNames[i]), photos[i] - '0'});
        std::sort(pictures.begin(), pictures.end(), [](const Known &x, const Known &y) { return x.row < y.row; });
        return pictures;
    }
    void write(const std::vector<Known> &pictures, const std::vector<Pair> &links)
    {
        QString error;
        ASSERT_TRUE(EngPicturePairs::write(connection(), kRecorded, {true, {}, pictures, links}, &error))
            << error.toStdString();
    }
    // Two photos: a and b linked, c and d linked.
    void writeTwoPhotos() { write(known("1122"), {pair("a", "b"), pair("c", "d")}); }

    // The links served, as names ("a-b"), and the names known.
    std::string served(const Setting &scan = kRecorded)
    {
        const std::optional<EngPicturePairs::Remembered> remembered = EngPicturePairs::read(connection(), scan);
        if (!remembered)
            return "none";
        std::map<std::int64_t, std::string> names;
        for (const char *name : kNames)
            names[row(name)] = name;
        std::set<std::string> knownNames, linkNames;
        for (const Known &picture : remembered->known)
            knownNames.insert(names[picture.row]);
        for (const Pair &link : remembered->pairs)
            linkNames.insert(std::min(names[link.first], names[link.second]) + "-"
                             + std::max(names[link.first], names[link.second]));
        std::string text = "known";
        for (const std::string &name : knownNames)
            text += " " + name;
        for (const std::string &name : linkNames)
            text += ", " + name;
        return text;
    }

    testsupport::TempDir dir;
    std::unique_ptr<EngStoreDatabase> database;
};

TEST_F(PicturePairs, ServeOnlyAScanWithTheSameSetting)
{
    EXPECT_EQ(served(), "none");
    writeTwoPhotos();
    const std::optional<EngPicturePairs::Remembered> remembered = EngPicturePairs::read(connection(), kRecorded);
    ASSERT_TRUE(remembered);
    ASSERT_EQ(remembered->pairs.size(), 2u);
    EXPECT_EQ(remembered->pairs[0].figures.distance, 0.1);
    EXPECT_EQ(remembered->pairs[0].figures.histogramFirst, 0.5);
    EXPECT_EQ(remembered->pairs[0].figures.histogramSecond, 0.25);
    EXPECT_NE(remembered->photoOf(row("a")), remembered->photoOf(row("c")));
    EXPECT_EQ(remembered->photoOf(row("a")), remembered->photoOf(row("b")));

    const struct {
        const char *what;
        Setting scan;
        bool served;
    } cases[] = {
        {"the same", kRecorded, true},
        {"stricter", {kFingerprint, true, 0.7, 0.3, kApart}, false},
        {"looser", {kFingerprint, true, 0.6, 0.37, kApart}, false},
        {"other signatures", {kFingerprint + 1, true, 0.65, 0.335, kApart}, false},
        {"without the fix for texts", {kFingerprint, false, 0.65, 0.335, kApart}, false},
        {"other pictures kept apart", {kFingerprint, true, 0.65, 0.335, kApart + 1}, false},
    };
    for (const auto &scan : cases)
        EXPECT_EQ(served(scan.scan) != "none", scan.served) << scan.what;
}

TEST_F(PicturePairs, WritingAgainReplacesAllThatWasKept)
{
    writeTwoPhotos();
    write(known("11"), {pair("a", "b")});
    EXPECT_EQ(served(), "known a b, a-b");
    write(known("1212"), {});
    EXPECT_EQ(served(), "known a b c d");
}

// What a rescan writes: c left the second photo (its links with it), and
// the first photo took d, with a link added.
TEST_F(PicturePairs, AChangeDropsTheRowsGoneWithTheirLinksAndAddsTheRest)
{
    writeTwoPhotos();
    QString error;
    ASSERT_TRUE(EngPicturePairs::write(connection(), kRecorded,
                                       {false, {row("c")}, {{row("d"), 1}}, {pair("b", "d")}}, &error))
        << error.toStdString();
    EXPECT_EQ(served(), "known a b d, a-b, b-d");
}

TEST_F(PicturePairs, ARowReplacedOrRemovedTakesItsWholePhoto)
{
    writeTwoPhotos();
    put("b");
    EXPECT_EQ(served(), "known c d, c-d");
    writeTwoPhotos();
    ASSERT_TRUE(database->removeAllBut("/p", false, {"/p/a", "/p/b", "/p/c"}));
    EXPECT_EQ(served(), "known a b, a-b");
    put("d");
    // A number no row has, left in a photo (by a program that knows no
    // links, say), takes its photo when the number is given to a new row.
    writeTwoPhotos();
    ASSERT_TRUE(connection().run("DELETE FROM pictures WHERE name = CAST('d' AS BLOB)"));
    EXPECT_EQ(served(), "known a b, a-b");
    const std::int64_t next = testsupport::numberInFile(dir.file("store.sqlite"), "SELECT max(rowid) FROM pictures") + 1;
    ASSERT_TRUE(connection().run(("INSERT INTO paired_pictures VALUES (" + std::to_string(next) + ", 1)").c_str()));
    put("d");
    ASSERT_EQ(row("d"), next);
    EXPECT_EQ(served(), "known");
}

TEST_F(PicturePairs, LinksThatDoNotFitAreDroppedWithTheirPhotos)
{
    const double infinite = std::numeric_limits<double>::infinity();
    const struct {
        const char *what;
        EngPicturePairs::Figures figures;
        bool swapped = false;
    } cases[] = {
        {"negative distance", {-0.1, 0.5, 0.5}},
        {"distance above one", {1.5, 0.5, 0.5}},
        {"negative histogram", {0.1, -0.5, 0.5}},
        {"histogram above two", {0.1, 0.5, 2.5}},
        {"negative infinity", {0.1, 0.5, -infinite}},
        {"rows out of order", {0.1, 0.5, 0.5}, true},
    };
    for (const auto &bad : cases) {
        Pair unfit = pair("a", "b", bad.figures);
        if (bad.swapped)
            std::swap(unfit.first, unfit.second);
        write(known("1122"), {unfit, pair("c", "d")});
        EXPECT_EQ(served(), "known c d, c-d") << bad.what;
    }
    write(known("1122"), {pair("a", "b"), pair("c", "d"), pair("b", "c")});
    EXPECT_EQ(served(), "known") << "a link across two photos";
    write(known("112"), {pair("a", "b"), pair("c", "d")});
    EXPECT_EQ(served(), "known a b, a-b") << "a link to a picture not known";
    // Histograms that cannot be compared, or that the level need not read, are infinitely apart, and fit.
    write(known("1122"), {pair("a", "b", {0.2, infinite, infinite}), pair("c", "d")});
    EXPECT_EQ(served(), "known a b c d, a-b, c-d");
}

TEST_F(PicturePairs, TablesOfAnotherShapeAreMadeAfresh)
{
    writeTwoPhotos();
    ASSERT_TRUE(connection().run("DROP TABLE picture_pairs; CREATE TABLE picture_pairs (x)"));
    EXPECT_EQ(served(), "none");
    writeTwoPhotos();
    EXPECT_EQ(served(), "known a b c d, a-b, c-d");
    // Opening the store mends them before any row is written: the triggers need them.
    ASSERT_TRUE(connection().run("DROP TABLE paired_pictures; CREATE TABLE paired_pictures (x)"));
    database = EngStoreDatabase::open(QString::fromStdString(dir.file("store.sqlite"))).database;
    ASSERT_TRUE(database);
    put("c");
    EXPECT_EQ(served(), "none");
    // Tables of an older shape knew pictures without their photos, and their
    // triggers dropped only a row's own links: both go.
    ASSERT_TRUE(connection().run(
        "DROP TABLE paired_pictures; CREATE TABLE paired_pictures (row INTEGER PRIMARY KEY); "
        "CREATE TRIGGER picture_pairs_row_gone AFTER DELETE ON pictures BEGIN DELETE FROM paired_pictures; END"));
    database = EngStoreDatabase::open(QString::fromStdString(dir.file("store.sqlite"))).database;
    ASSERT_TRUE(database);
    writeTwoPhotos();
    EXPECT_EQ(served(), "known a b c d, a-b, c-d");
    EXPECT_EQ(testsupport::numberInFile(dir.file("store.sqlite"),
                                       "SELECT count(*) FROM sqlite_master WHERE name = 'picture_pairs_row_gone'"),
              0);
}

} // namespace
