// Signatures kept between scans: a scan with the store gives exactly the
// groups of a scan without it, takes unchanged files from the store, signs
// changed ones again, forgets files that are gone, and goes on without the
// store whatever is wrong with its file.

#include "engine/EngFolderWalk.h"
#include "engine/EngPictureFile.h"
#include "engine/EngSignatureStore.h"
#include "engine/EngStoreDatabase.h"
#include "engine/EngSimilarContext.h"
#include "engine/EngThumbnailCache.h"
#include "platform/ContentCheck.h"
#include "platform/Log.h"
#include "platform/OpenFile.h"
#include "tests/engine/ScanFixture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <map>
#include <random>
#include <set>

using namespace enginetest;

namespace {

// The groups, check marks and counters of a scan: what must not change.
struct Outcome {
    std::vector<QStringList> groups;
    std::uint64_t similar = 0;
    std::uint64_t total = 0;
    friend bool operator==(const Outcome &, const Outcome &) = default;
};

Outcome outcomeOf(const ScanRun &run)
{
    return {describe(*run.result), run.result->numberOfSimilarImages(), run.result->numberOfTotalImages()};
}

void PrintTo(const Outcome &outcome, std::ostream *out)
{
    for (const QStringList &group : outcome.groups)
        *out << group.join(' ').toStdString() << " | ";
    *out << "similar " << outcome.similar << " total " << outcome.total;
}

// Log lines about the store.
QStringList storeLines(const platform::LogCapture &log)
{
    return log.lines().filter(QStringLiteral("Signature store"));
}

// Another program's connection to the store's file.
class Connection {
public:
    // Waits for the connections of a scan that is just ending.
    explicit Connection(const std::string &path)
    {
        constexpr int kPatienceMilliseconds = 10000;
        sqlite3_open(path.c_str(), &_handle);
        sqlite3_busy_timeout(_handle, kPatienceMilliseconds);
    }
    ~Connection() { sqlite3_close(_handle); }
    int run(const char *sql) { return sqlite3_exec(_handle, sql, nullptr, nullptr, nullptr); }
    std::int64_t number(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(_handle, sql, -1, &statement, nullptr);
        const std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3 *_handle = nullptr;
};

class SignatureStore : public ::testing::Test {
public:
    void SetUp() override
    {
        ts::testApplication<QCoreApplication>();
        // Two copies, a near picture and unrelated ones, over a sub-folder and
        // a name that is not UTF-8.
        picture("p/a.bmp", 1);
        picture("p/b.bmp", 2);
        picture("p/copy-of-a.bmp", 1);
        picture("p/sub/c.bmp", 3);
        picture("p/sub/copy-of-b.bmp", 2);
        picture("p/sub/\xff\xfe.bmp", 4);
    }

    // Uncompressed, so that another picture of the same size has the same
    // file size.
    QString picture(const std::string &name, unsigned seed)
    {
        return writePicture(dir.file(name), 96, 72, ts::blocks(seed, 6), ts::Format::Bmp);
    }
    QString folder() const { return qpath(dir.file("p")); }

    // A scan on a fresh context, with the given store or none.
    Outcome scanWith(const std::shared_ptr<EngSignatureStore> &store)
    {
        auto context = std::make_shared<EngSimilarContext>();
        context->setSignatureStore(store);
        const Outcome outcome = outcomeOf(scan(context, {folder()}, true));
        // The scan's task may hold the context a moment longer; the store
        // closes when the caller lets it go.
        context->setSignatureStore(nullptr);
        if (store)
            store->waitForWrites();
        return outcome;
    }

    std::shared_ptr<EngSignatureStore> makeStore(const std::string &location)
    {
        return std::make_shared<EngSignatureStore>(qpath(location));
    }

    ts::TempDir dir;
    const std::string storePath = dir.file("cache/signatures.sqlite");
};

TEST_F(SignatureStore, WarmScanTakesEveryRecordFromTheStoreAndGroupsAlike)
{
    const Outcome fresh = scanWith(nullptr);
    ASSERT_EQ(fresh.total, 6u);
    auto store = makeStore(storePath);
    EXPECT_EQ(scanWith(store), fresh);
    EXPECT_EQ(store->reusedRecords(), 0u);
    // A second store object stands for the next run of the program.
    auto nextRun = makeStore(storePath);
    EXPECT_EQ(scanWith(nextRun), fresh);
    EXPECT_EQ(nextRun->reusedRecords(), fresh.total);
    // The kept thumbnails serve the views.
    auto context = std::make_shared<EngSimilarContext>();
    context->setSignatureStore(nextRun);
    const ScanRun run = scan(context, {folder()}, true);
    const auto image = run.result->arrayOfSimilarImages().front()->imageAtIndex(0);
    EXPECT_EQ(image->thumbnailFromMemoryOrStore().width(), EngImageSignature::kThumbnailWidth);
    EXPECT_EQ(image->resolutionText(), QStringLiteral("96x72"));
    EXPECT_EQ(image->icon().typeName(), QStringLiteral("image/bmp"));
}

// Every picture of a scan, by path.
std::map<QString, std::shared_ptr<EngImageSignature>> recordsOf(const ScanRun &run)
{
    std::map<QString, std::shared_ptr<EngImageSignature>> records;
    for (const auto &group : run.result->arrayOfSimilarImages())
        for (std::uint64_t i = 0; i < group->numberOfImages(); ++i)
            records[group->imageAtIndex(i)->pathfile()] = group->imageAtIndex(i);
    return records;
}

// The records of a scan with a store, served from it (warm) or signed and
// then written to it (cold), hold no thumbnails, and those alone in their
// group no colour counts: they read them from the store when asked. Once the
// store has let them go, the colour counts come from the file while it is the
// one signed, and the thumbnail from nowhere: it is for the views, which never
// decode a whole picture while painting but read it in the background. The
// pictures of a group of two or more, tested with every picture that comes
// near, hold their counts.
TEST_F(SignatureStore, RecordsReadThumbnailsAndColourCountsFromTheStore)
{
    const auto unstored = recordsOf(scan(std::make_shared<EngSimilarContext>(), {folder()}, true));
    const QString alone = qpath(dir.file("p/sub/c.bmp"));
    for (const bool warm : {true, false}) {
        SCOPED_TRACE(warm ? "warm" : "cold");
        // The pictures as set up: the last round changed some.
        std::filesystem::remove(storePath);
        for (const auto &[name, seed] : {std::pair{"p/a.bmp", 1}, {"p/copy-of-a.bmp", 1}, {"p/sub/c.bmp", 3}})
            picture(name, seed);
        if (warm)
            scanWith(makeStore(storePath));
        auto store = makeStore(storePath);
        auto context = std::make_shared<EngSimilarContext>();
        context->setSignatureStore(store);
        const auto stored = recordsOf(scan(context, {folder()}, true));
        store->waitForWrites();
        ASSERT_EQ(stored.size(), unstored.size());
        const auto drawnAlike = [&](const QString &path) {
            EngThumbnailCache::forget(stored.at(path).get());
            const QImage drawn = stored.at(path)->thumbnailFromMemoryOrStore();
            return !drawn.isNull() && drawn == unstored.at(path)->thumbnailFromMemoryOrStore();
        };
        const auto countedAlike = [&](const QString &path) {
            const SigHistogram_ counts = stored.at(path)->histogram();
            const SigHistogram_ signed_ = unstored.at(path)->histogram();
            return counts.sizeof_panels > 0 && counts.sizeof_panels == signed_.sizeof_panels
                && counts.sizeof_pixels == signed_.sizeof_pixels
                && std::memcmp(counts.valueCount, signed_.valueCount, sizeof counts.valueCount) == 0;
        };
        for (const auto &[path, record] : stored) {
            // Held counts take a byte for each of a panel's values at least.
            constexpr std::size_t kCountsHeld = 256;
            const std::size_t notHeld = EngImageSignature::kThumbnailWidth + (path == alone ? kCountsHeld : 0);
            EXPECT_LT(record->memoryUse() + notHeld, unstored.at(path)->memoryUse()) << qUtf8Printable(path);
            EXPECT_TRUE(drawnAlike(path) && countedAlike(path)) << qUtf8Printable(path);
        }

        store->forgetAll();
        // The first picture of a group was alone once; the other joined it.
        std::set<QString> changed;
        for (const std::string name : {"p/a.bmp", "p/copy-of-a.bmp", "p/sub/c.bmp"}) {
            picture(name, 5);
            changed.insert(qpath(dir.file(name)));
        }
        for (const auto &[path, record] : stored) {
            if (changed.count(path) != 0) {
                EngThumbnailCache::forget(record.get());
                EXPECT_TRUE(record->thumbnailFromMemoryOrStore().isNull()) << qUtf8Printable(path);
                EXPECT_EQ(countedAlike(path), path != alone) << qUtf8Printable(path);
            } else {
                EngThumbnailCache::forget(record.get());
                EXPECT_TRUE(record->thumbnailFromMemoryOrStore().isNull()) << qUtf8Printable(path);
                EXPECT_TRUE(countedAlike(path)) << qUtf8Printable(path);
            }
        }
    }
}

// The key of a kept record is the file the scan's opening reads, not
// whatever the name holds when the record is asked for.
TEST_F(SignatureStore, KeptRecordIsFoundByTheFileTheWalkOpened)
{
    auto store = makeStore(storePath);
    auto context = std::make_shared<EngSimilarContext>();
    context->setSignatureStore(store);
    scan(context, {folder()}, true);
    store->waitForWrites();
    const std::uint64_t fingerprint = EngSignatureStore::fingerprint(*context->context());

    const QString path = qpath(dir.file("p/a.bmp"));
    const EngPictureFile opened{path, platform::OpenFile::openRegular(path), platform::FileSystem::nameStamp(path)};
    ASSERT_TRUE(opened.file.isOpen());
    // Another picture takes the name while the first one is open.
    picture("elsewhere.bmp", 7);
    std::filesystem::rename(dir.file("elsewhere.bmp"), dir.file("p/a.bmp"));
    const EngPictureFile current{path, platform::OpenFile::openRegular(path), platform::FileSystem::nameStamp(path)};

    // Each scan hands a kept record out once, so each opening is asked in a
    // scan of its own; neither scan runs to its end, so nothing is dropped.
    store->beginScan(fingerprint);
    EXPECT_EQ(store->recordFor(current, context->context()), nullptr);
    store->endScan({folder()}, true, false);
    store->beginScan(fingerprint);
    const std::shared_ptr<EngImageSignature> kept = store->recordFor(opened, context->context());
    store->endScan({folder()}, true, false);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->pathfile(), path);
}

// How the walk met each picture file of a rescan that asks the store first.
struct Met {
    bool opened = false;
    bool asked = false;
    bool served = false;
    friend bool operator==(const Met &, const Met &) = default;
};

void PrintTo(const Met &met, std::ostream *out)
{
    *out << "opened " << met.opened << " asked " << met.asked << " served " << met.served;
}

// A file the store serves as it is is stat-ed, never opened; a changed or new
// file is opened, and the store is not asked twice about it. Where the change
// time cannot be trusted a stamp does not show the contents unchanged, so
// every file is opened and looked up as before.
TEST_F(SignatureStore, TheWalkOpensOnlyTheFilesTheStoreDoesNotServe)
{
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "change time trusted" : "change time not trusted");
        platform::ContentCheck::distrustEveryChangeTime(!trusted);
        std::filesystem::remove(dir.file("p/new.bmp"));
        auto store = makeStore(storePath);
        auto context = std::make_shared<EngSimilarContext>();
        context->setSignatureStore(store);
        scan(context, {folder()}, true);
        store->waitForWrites();
        picture("p/b.bmp", 9);
        picture("p/new.bmp", 8);

        store->beginScan(EngSignatureStore::fingerprint(*context->context()));
        EngFolderWalk walk(folder(), true, [] { return false; });
        walk.setKeptRows([&](const QString &folder, const QByteArray &name, const platform::FileStamp &stamp) {
            return store->keptRow(folder, name, stamp);
        });
        std::map<QString, Met> met;
        while (const std::optional<EngPictureFile> file = walk.nextCandidate()) {
            met[file->path.mid(folder().size() + 1)] = {file->file.isOpen(), file->storeAsked,
                                                        file->storedRow.has_value()};
            // A served file's row is the one its stamp was matched with.
            if (file->storedRow) {
                EXPECT_EQ(file->stamp(), file->storedRow->stamp);
            }
        }
        store->endScan({folder()}, true, false);

        const Met served{false, true, true}, opened{true, trusted, false};
        const std::map<QString, Met> expected{
            {"a.bmp", trusted ? served : opened},          {"b.bmp", opened},
            {"copy-of-a.bmp", trusted ? served : opened},  {"new.bmp", opened},
            {"sub/c.bmp", trusted ? served : opened},      {"sub/copy-of-b.bmp", trusted ? served : opened},
            {qpath("sub/\xff\xfe.bmp"), trusted ? served : opened}};
        EXPECT_EQ(met, expected);
        context->setSignatureStore(nullptr);
    }
    platform::ContentCheck::distrustEveryChangeTime(false);
}

// A served file is opened only when its row does not hold after all; by
// then its name may hold another file, or a link, which is not followed.
TEST_F(SignatureStore, AServedFileOpenedLateIsTheFileItsNameHoldsThen)
{
    struct Case {
        const char *name;
        std::function<void()> change;
        bool open;
        bool sameFile;
    };
    const std::string path = dir.file("p/a.bmp");
    const std::vector<Case> cases{
        {"unchanged", [] {}, true, true},
        {"replaced",
         [&] {
             picture("elsewhere.bmp", 7);
             std::filesystem::rename(dir.file("elsewhere.bmp"), path);
         },
         true, false},
        {"a link now",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_symlink(dir.file("p/b.bmp"), path);
         },
         false, false},
    };
    for (const Case &change : cases) {
        SCOPED_TRACE(change.name);
        std::filesystem::remove(path);
        picture("p/a.bmp", 1);
        EngFolderWalk walk(folder(), false, [] { return false; });
        walk.setKeptRows([](const QString &, const QByteArray &, const platform::FileStamp &stamp) {
            EngStoreRow row;
            row.stamp = stamp;
            return std::optional<EngStoreRow>(row);
        });
        std::optional<EngPictureFile> met;
        while (std::optional<EngPictureFile> file = walk.nextCandidate())
            if (file->path == qpath(path))
                met = std::move(file);
        ASSERT_TRUE(met && !met->file.isOpen());
        change.change();
        const EngPictureFile opened = met->openMet();
        EXPECT_EQ(opened.file.isOpen(), change.open);
        if (!opened.file.isOpen())
            continue;
        EXPECT_EQ(opened.path, met->path);
        EXPECT_EQ(opened.file.stamp() == met->stamp(), change.sameFile);
        // A name that holds another file keeps no stamp of the one met.
        EXPECT_EQ(opened.nameStamp.has_value(), change.sameFile);
    }
}

// A folder's rows are read as far as the file asked for; the files of a
// folder may be asked for in any order, a file without a row among them.
TEST_F(SignatureStore, EveryKeptRecordIsFoundWhateverTheOrderOfAsking)
{
    auto store = makeStore(storePath);
    auto context = std::make_shared<EngSimilarContext>();
    context->setSignatureStore(store);
    scan(context, {folder()}, true);
    store->waitForWrites();
    picture("p/new.bmp", 8);
    const std::uint64_t fingerprint = EngSignatureStore::fingerprint(*context->context());

    std::vector<std::string> names{"a.bmp", "b.bmp", "new.bmp", "copy-of-a.bmp"};
    for (const bool reversed : {false, true}) {
        if (reversed)
            std::reverse(names.begin(), names.end());
        store->beginScan(fingerprint);
        for (const std::string &name : names) {
            const QString path = qpath(dir.file("p/" + name));
            const EngPictureFile file{path, platform::OpenFile::openRegular(path),
                                      platform::FileSystem::nameStamp(path)};
            EXPECT_EQ(store->recordFor(file, context->context()) != nullptr, name != "new.bmp") << name;
        }
        store->endScan({folder()}, true, false);
    }
}

// Rows asked for out of their order wait for their files, up to a bound;
// past it a file's row is looked up alone. Either way each file gets its own
// row, and a file without one gets none.
TEST_F(SignatureStore, EveryRowOfALargeFolderIsFoundInAnyOrder)
{
    constexpr std::uint64_t kFingerprint = 7;
    const qsizetype files = EngSignatureStore::kRowsAhead + 100;
    const auto pathOf = [&](qsizetype i) { return qpath(dir.file("big/" + std::to_string(i) + ".jpg")); };
    const auto stampOf = [](qsizetype i) {
        return platform::FileStamp{{1, static_cast<std::uint64_t>(i) + 1}, 100, 5, 6, 0};
    };
    {
        std::filesystem::create_directories(std::filesystem::path(storePath).parent_path());
        const EngStoreDatabase::Opened opened = EngStoreDatabase::open(qpath(storePath));
        ASSERT_TRUE(opened.database);
        std::vector<EngStoreRow> rows;
        for (qsizetype i = 0; i < files; ++i) {
            EngStoreRow row = EngStoreDatabase::rowFor(pathOf(i));
            row.stamp = stampOf(i);
            row.fingerprint = kFingerprint;
            rows.push_back(std::move(row));
        }
        ASSERT_TRUE(opened.database->write(rows, {}));
    }
    auto store = makeStore(storePath);
    store->beginScan(kFingerprint);
    // The last row first, the first row last, then a file without a row.
    for (qsizetype k = 0; k <= files; ++k) {
        const qsizetype i = k < files ? files - 1 - k : files;
        const std::optional<EngStoreRow> row = store->keptRow(pathOf(i), stampOf(i));
        ASSERT_EQ(row.has_value(), i < files) << i;
        if (row) {
            EXPECT_EQ(row->name, EngStoreDatabase::rowFor(pathOf(i)).name);
        }
    }
    store->endScan({}, true, false);
}

struct ChangeCase {
    const char *name;
    // What changes after the first scan: the files, and the tunables of the next scan.
    std::function<void(SignatureStore &)> changeFiles;
    std::function<void(EngSimilarContext &)> tune;
    bool groupsChange;
    std::uint64_t reused;
};

class StoreChanges : public SignatureStore, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(StoreChanges, OnlyUnchangedFilesWithUnchangedTunablesComeFromTheStore)
{
    auto store = makeStore(storePath);
    const Outcome before = scanWith(store);
    GetParam().changeFiles(*this);
    auto reference = std::make_shared<EngSimilarContext>();
    GetParam().tune(*reference);
    const Outcome fresh = outcomeOf(scan(reference, {folder()}, true));
    EXPECT_EQ(fresh != before, GetParam().groupsChange);

    auto context = std::make_shared<EngSimilarContext>();
    GetParam().tune(*context);
    context->setSignatureStore(store);
    EXPECT_EQ(outcomeOf(scan(context, {folder()}, true)), fresh);
    EXPECT_EQ(store->reusedRecords(), GetParam().reused);
}

// Writes another picture of the same size over the file's contents and sets
// its modification time back: only the status-change time tells.
void replaceInPlaceKeepingTime(SignatureStore &test, const std::string &name, unsigned seed)
{
    const std::string path = test.dir.file(name);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string bytes = ts::encodedPicture(96, 72, ts::Format::Bmp, ts::blocks(seed, 6));
    ASSERT_EQ(bytes.size(), std::uint64_t(before.st_size));
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    ::close(fd);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

const auto kFilesAsTheyWere = [](SignatureStore &) {};
const auto kDefaultTunables = [](EngSimilarContext &) {};

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreChanges,
    ::testing::Values(
        ChangeCase{"Nothing", kFilesAsTheyWere, kDefaultTunables, false, 6},
        ChangeCase{"PictureReplacedInPlaceWithItsTimeSetBack",
                   [](SignatureStore &test) { replaceInPlaceKeepingTime(test, "p/b.bmp", 3); }, kDefaultTunables,
                   true, 5},
        ChangeCase{"NewPictureBesideTheKeptOnes", [](SignatureStore &test) { test.picture("p/sub/new.bmp", 1); },
                   kDefaultTunables, true, 6},
        ChangeCase{"TunableThatShapesSignatures", kFilesAsTheyWere,
                   [](EngSimilarContext &context) { context.setNoiseCutOff(0.5); }, false, 0}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST_F(SignatureStore, RecordsOfVanishedFilesAreDroppedAndForgettingEmptiesTheStore)
{
    auto store = makeStore(storePath);
    scanWith(store);
    Connection connection(storePath);
    EXPECT_EQ(connection.number("SELECT count(*) FROM pictures"), 6);

    std::filesystem::remove(dir.file("p/sub/c.bmp"));
    std::filesystem::remove(dir.file("p/b.bmp"));
    // A scan of another folder leaves the records of this one alone.
    picture("q/d.bmp", 5);
    auto context = std::make_shared<EngSimilarContext>();
    context->setSignatureStore(store);
    scan(context, {qpath(dir.file("q"))}, true);
    store->waitForWrites();
    EXPECT_EQ(connection.number("SELECT count(*) FROM pictures"), 7);

    scanWith(store);
    EXPECT_EQ(connection.number("SELECT count(*) FROM pictures"), 5);

    store->forgetAll();
    EXPECT_EQ(connection.number("SELECT count(*) FROM pictures"), 0);
    scanWith(store);
    EXPECT_EQ(store->reusedRecords(), 0u);
}

// ------------------------------------------------------------------ faults

TEST_F(SignatureStore, DamagedFileIsSetAsideAndAFreshStoreStarted)
{
    const Outcome fresh = scanWith(nullptr);
    std::filesystem::create_directories(std::filesystem::path(storePath).parent_path());
    std::mt19937 random(7);
    std::string bytes(64 * 1024, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    ts::writeBytes(storePath, bytes);

    platform::LogCapture log;
    auto store = makeStore(storePath);
    EXPECT_EQ(scanWith(store), fresh);
    EXPECT_EQ(storeLines(log).size(), 1) << storeLines(log).join('\n').toStdString();
    EXPECT_EQ(ts::readBytes(storePath + ".damaged"), bytes);
    // The fresh store works.
    EXPECT_EQ(scanWith(store), fresh);
    EXPECT_EQ(store->reusedRecords(), fresh.total);
}

// A table of the store's own format that the store's statements do not fit
// is some other program's: set aside. One of an older format is made afresh.
TEST_F(SignatureStore, FileWithAnotherTableIsSetAsideAndAnOlderFormatMadeAgain)
{
    const Outcome fresh = scanWith(nullptr);
    for (const int version : {EngStoreDatabase::kFormatVersion, EngStoreDatabase::kFormatVersion - 1}) {
        const bool older = version < EngStoreDatabase::kFormatVersion;
        std::filesystem::remove(storePath);
        std::filesystem::remove(storePath + ".damaged");
        std::filesystem::create_directories(std::filesystem::path(storePath).parent_path());
        const std::string sql =
            "CREATE TABLE pictures (parent BLOB, name BLOB); PRAGMA user_version = " + std::to_string(version);
        Connection(storePath).run(sql.c_str());
        platform::LogCapture log;
        auto store = makeStore(storePath);
        EXPECT_EQ(scanWith(store), fresh) << version;
        EXPECT_EQ(storeLines(log).size(), older ? 0 : 1) << storeLines(log).join('\n').toStdString();
        EXPECT_EQ(std::filesystem::exists(storePath + ".damaged"), !older) << version;
        EXPECT_EQ(scanWith(store), fresh) << version;
        EXPECT_EQ(store->reusedRecords(), fresh.total) << version;
    }
}

TEST_F(SignatureStore, DamageInsideTheFileNeverChangesResults)
{
    const Outcome fresh = scanWith(nullptr);
    scanWith(makeStore(storePath));
    // The header and the table's definition stay; the rows' pages do not.
    constexpr std::size_t kFirstPage = 4096;
    std::string bytes = ts::readBytes(storePath);
    ASSERT_GT(bytes.size(), kFirstPage);
    std::mt19937 random(11);
    for (std::size_t i = kFirstPage; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(random());
    ts::writeBytes(storePath, bytes);

    // The scans group as without a store and say so once at most; the first
    // sets the file aside, the second starts afresh.
    for (int scan = 0; scan < 2; ++scan) {
        platform::LogCapture log;
        EXPECT_EQ(scanWith(makeStore(storePath)), fresh) << "scan " << scan;
        EXPECT_LE(storeLines(log).size(), 1) << storeLines(log).join('\n').toStdString();
    }
    EXPECT_EQ(ts::readBytes(storePath + ".damaged"), bytes);
    auto nextRun = makeStore(storePath);
    EXPECT_EQ(scanWith(nextRun), fresh);
    EXPECT_EQ(nextRun->reusedRecords(), fresh.total);
}

TEST_F(SignatureStore, RowWhoseValuesNoLongerMatchItsChecksumIsSignedAgain)
{
    const Outcome fresh = scanWith(nullptr);
    // One row's signature becomes another picture's, or its facts change:
    // SQLite sees nothing wrong.
    for (const char *change : {"signature = (SELECT signature FROM pictures WHERE name = CAST('b.bmp' AS BLOB))",
                               "quality = 42", "pixel_hash = pixel_hash + 1"}) {
        SCOPED_TRACE(change);
        scanWith(makeStore(storePath));
        {
            Connection other(storePath);
            const std::string sql =
                std::string("UPDATE pictures SET ") + change + " WHERE name = CAST('a.bmp' AS BLOB)";
            ASSERT_EQ(other.run(sql.c_str()), SQLITE_OK);
        }
        auto store = makeStore(storePath);
        EXPECT_EQ(scanWith(store), fresh);
        EXPECT_EQ(store->reusedRecords(), fresh.total - 1);
        // The row was made again.
        auto nextRun = makeStore(storePath);
        EXPECT_EQ(scanWith(nextRun), fresh);
        EXPECT_EQ(nextRun->reusedRecords(), fresh.total);
    }
}

// Every picture's facts after a scan with the store (none for a scan without).
std::map<QString, EngPictureFacts> factsOfScan(const std::shared_ptr<EngSignatureStore> &store, const QString &folder)
{
    auto context = std::make_shared<EngSimilarContext>();
    context->setSignatureStore(store);
    std::map<QString, EngPictureFacts> facts;
    for (const auto &[path, record] : recordsOf(scan(context, {folder}, true)))
        facts[path] = record->pictureFacts();
    context->setSignatureStore(nullptr);
    if (store)
        store->waitForWrites();
    return facts;
}

// A warm scan serves the facts the pictures were signed with; a store of
// any earlier format (before facts were kept, before the colour counts were
// written as the records hold them) has its pictures signed again, once.
TEST_F(SignatureStore, FactsAreServedAndAStoreOfAnEarlierFormatIsSignedAgainOnce)
{
    const auto signed_ = factsOfScan(nullptr, folder());
    ASSERT_EQ(signed_.size(), 6u);
    for (const auto &[path, facts] : signed_)
        EXPECT_NE(facts.pixelHash, 0u) << qUtf8Printable(path);
    EXPECT_EQ(factsOfScan(makeStore(storePath), folder()), signed_);
    const auto reusedFrom = [&](const std::shared_ptr<EngSignatureStore> &store) {
        EXPECT_EQ(factsOfScan(store, folder()), signed_);
        return store->reusedRecords();
    };
    EXPECT_EQ(reusedFrom(makeStore(storePath)), signed_.size());
    for (int version = 1; version < EngStoreDatabase::kFormatVersion; ++version) {
        SCOPED_TRACE(version);
        const std::string older = "PRAGMA user_version = " + std::to_string(version);
        ASSERT_EQ(Connection(storePath).run(older.c_str()), SQLITE_OK);
        EXPECT_EQ(reusedFrom(makeStore(storePath)), 0u);
        EXPECT_EQ(Connection(storePath).number("PRAGMA user_version"), EngStoreDatabase::kFormatVersion);
        EXPECT_EQ(reusedFrom(makeStore(storePath)), signed_.size());
    }
}

// A folder's unread rows keep their connection open after the database
// that gave them is gone.
TEST_F(SignatureStore, FolderRowsOutliveTheirDatabase)
{
    scanWith(makeStore(storePath));
    std::unique_ptr<EngStoreDatabase::FolderRows> rows;
    {
        EngStoreDatabase::Opened opened = EngStoreDatabase::open(qpath(storePath));
        ASSERT_TRUE(opened.database);
        rows = opened.database->readFolder(platform::pathToBytes(folder()));
    }
    std::set<QByteArray> names;
    while (const std::optional<EngStoreRow> row = rows->next()) {
        EXPECT_TRUE(EngStoreDatabase::storedPicture(*row)) << row->name.toStdString();
        names.insert(row->name);
    }
    EXPECT_FALSE(rows->failed()) << rows->error().toStdString();
    EXPECT_EQ(names, (std::set<QByteArray>{"a.bmp", "b.bmp", "copy-of-a.bmp"}));
}

// Every fact's column is written and read back, values far from the defaults
// included.
TEST_F(SignatureStore, RowKeepsEveryFact)
{
    std::filesystem::create_directories(std::filesystem::path(storePath).parent_path());
    const EngStoreDatabase::Opened opened = EngStoreDatabase::open(qpath(storePath));
    ASSERT_TRUE(opened.database);
    EngStoredPicture picture;
    picture.signature = QByteArray(840, '\1');
    picture.resolution = {4, 3};
    for (const EngPictureFacts &facts :
         {EngPictureFacts{}, EngPictureFacts{~std::uint64_t{0}, EngPictureFacts::Colours::Greyscale, 42, true,
                                             -86400},
          EngPictureFacts{1, EngPictureFacts::Colours::Palette, EngPictureFacts::kLossless, false, 1625402096}}) {
        picture.facts = facts;
        EngStoreRow row = EngStoreDatabase::rowFor(qpath(dir.file("p/a.bmp")));
        EngStoreDatabase::setRowParts(&row, picture);
        ASSERT_TRUE(opened.database->write({row}, {}));
        const std::optional<EngStoreRow> kept = opened.database->readPicture(row.parent, row.name);
        ASSERT_TRUE(kept);
        const std::optional<EngStoredPicture> stored = EngStoreDatabase::storedPicture(*kept);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->facts, facts);
    }
}

// Rows forged with a checksum made anew (which needs write access to the
// cache) hold values no signing makes: they are as good as absent.
TEST_F(SignatureStore, RowWithImpossibleValuesIsAsGoodAsAbsent)
{
    std::filesystem::create_directories(std::filesystem::path(storePath).parent_path());
    const EngStoreDatabase::Opened opened = EngStoreDatabase::open(qpath(storePath));
    ASSERT_TRUE(opened.database);
    SigHistogram_ counts{};
    counts.sizeof_pixels = 12;
    counts.sizeof_panels = 3;
    for (int panel = 0; panel < 3; ++panel)
        counts.valueCount[panel][7] = 12;
    SigHistogram_ missingPixels = counts;
    missingPixels.valueCount[1][7] = 11;
    EngStoredPicture sound;
    sound.signature = QByteArray(840, '\2');
    sound.resolution = {4, 3};
    sound.histogram = EngCompactHistogram(counts);
    struct Forgery {
        const char *name;
        std::function<void(EngStoredPicture &)> forge;
    };
    const Forgery forgeries[] = {
        {"sound", [](EngStoredPicture &) {}},
        {"huge negative width", [](EngStoredPicture &p) { p.resolution.width = -1e300; }},
        {"infinite height", [](EngStoredPicture &p) { p.resolution.height = std::numeric_limits<double>::infinity(); }},
        {"no width", [](EngStoredPicture &p) { p.resolution.width = 0; }},
        {"side past every limit", [](EngStoredPicture &p) { p.resolution.height = 70000; }},
        {"entry of 3", [](EngStoredPicture &p) { p.signature[100] = 3; }},
        {"entry of -3", [](EngStoredPicture &p) { p.signature[839] = -3; }},
        {"counts that miss pixels",
         [&missingPixels](EngStoredPicture &p) { p.histogram = EngCompactHistogram(missingPixels); }},
    };
    for (const Forgery &forgery : forgeries) {
        EngStoredPicture picture = sound;
        forgery.forge(picture);
        EngStoreRow row = EngStoreDatabase::rowFor(qpath(dir.file("p/a.bmp")));
        EngStoreDatabase::setRowParts(&row, picture);
        ASSERT_TRUE(opened.database->write({row}, {}));
        const std::optional<EngStoreRow> kept = opened.database->readPicture(row.parent, row.name);
        ASSERT_TRUE(kept);
        EXPECT_EQ(EngStoreDatabase::storedPicture(*kept).has_value(), forgery.name == std::string("sound"))
            << forgery.name;
    }
}

// On FAT, exFAT, FUSE and network file systems the change time cannot be
// trusted: the ends of each file are hashed beside its stamp, and a file
// whose contents changed under the same stamp is signed again.
TEST_F(SignatureStore, WhereTheChangeTimeIsNotTrustedTheFilesEndsAreKeptAndChecked)
{
    platform::ContentCheck::distrustEveryChangeTime(true);
    auto store = makeStore(storePath);
    const Outcome cold = scanWith(store);
    EXPECT_EQ(scanWith(store), cold);
    EXPECT_EQ(store->reusedRecords(), 6u);
    EXPECT_NE(Connection(storePath).number("SELECT MIN(content_hash) FROM pictures"), 0);
    // Another picture of the same size written in place, its time set back.
    const std::string changed = dir.file("p/b.bmp");
    struct stat before {};
    ASSERT_EQ(::stat(changed.c_str(), &before), 0);
    ASSERT_TRUE(ts::writeBytes(changed, ts::encodedPicture(96, 72, ts::Format::Bmp, ts::blocks(9, 6))));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
    const Outcome after = scanWith(store);
    EXPECT_EQ(store->reusedRecords(), 5u);
    EXPECT_EQ(after, scanWith(nullptr));
    platform::ContentCheck::distrustEveryChangeTime(false);
}

TEST_F(SignatureStore, StoreLockedByAnotherProgramIsIgnored)
{
    const Outcome fresh = scanWith(nullptr);
    scanWith(makeStore(storePath));
    {
        Connection other(storePath);
        ASSERT_EQ(other.run("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM pictures"), SQLITE_OK);
        platform::LogCapture log;
        EXPECT_EQ(scanWith(makeStore(storePath)), fresh);
        EXPECT_EQ(storeLines(log).size(), 1) << storeLines(log).join('\n').toStdString();
        other.run("ROLLBACK");
    }
    auto nextRun = makeStore(storePath);
    EXPECT_EQ(scanWith(nextRun), fresh);
    EXPECT_EQ(nextRun->reusedRecords(), fresh.total);
}

TEST_F(SignatureStore, StoreOfANewerFormatIsLeftAlone)
{
    const Outcome fresh = scanWith(nullptr);
    std::filesystem::create_directories(std::filesystem::path(storePath).parent_path());
    Connection(storePath).run("PRAGMA user_version = 99");
    platform::LogCapture log;
    EXPECT_EQ(scanWith(makeStore(storePath)), fresh);
    EXPECT_EQ(storeLines(log).size(), 1) << storeLines(log).join('\n').toStdString();
    EXPECT_EQ(Connection(storePath).number("PRAGMA user_version"), 99);
}

TEST_F(SignatureStore, StoreThatCannotBeCreatedIsIgnored)
{
    const Outcome fresh = scanWith(nullptr);
    // A folder cannot be made inside a regular file, not even by the superuser.
    ts::writeBytes(dir.file("plain-file"), "x");
    platform::LogCapture log;
    EXPECT_EQ(scanWith(makeStore(dir.file("plain-file/cache/signatures.sqlite"))), fresh);
    EXPECT_EQ(storeLines(log).size(), 1) << storeLines(log).join('\n').toStdString();
}

TEST_F(SignatureStore, TwoProgramsScanningAtOnceBothGroupCorrectly)
{
    const Outcome fresh = scanWith(nullptr);
    auto first = std::make_shared<EngSimilarContext>();
    auto second = std::make_shared<EngSimilarContext>();
    first->setSignatureStore(makeStore(storePath));
    second->setSignatureStore(makeStore(storePath));
    RecordingDelegate firstDelegate, secondDelegate;
    first->setDelegate(&firstDelegate);
    second->setDelegate(&secondDelegate);
    first->findSimilarImagesAtFolders_withProcess_recursive({folder()}, nullptr, true);
    second->findSimilarImagesAtFolders_withProcess_recursive({folder()}, nullptr, true);
    while (!firstDelegate.result || !secondDelegate.result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (const RecordingDelegate *delegate : {&firstDelegate, &secondDelegate})
        EXPECT_EQ(outcomeOf(ScanRun{delegate->result, {}, 0}), fresh);
    first->setDelegate(nullptr);
    second->setDelegate(nullptr);
}

// A small file system of its own, mounted by the test; a machine that does
// not let the test mount skips these.
class MountedStore : public SignatureStore {
protected:
    void TearDown() override
    {
        if (mounted)
            ::umount2(mountPoint.c_str(), MNT_DETACH);
    }

    bool mount(const char *options)
    {
        std::filesystem::create_directories(mountPoint);
        mounted = ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options) == 0;
        return mounted;
    }

    // The last scan's workers may hold the store's files open a moment longer.
    bool remountReadOnly()
    {
        constexpr int kAttempts = 500;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
                return true;
            if (errno != EBUSY)
                return false;
            QThread::msleep(10);
        }
        return false;
    }

    const std::string mountPoint = dir.file("mounted");
    const std::string mountedStore = mountPoint + "/signatures.sqlite";
    bool mounted = false;
};

TEST_F(MountedStore, FullDiskIsIgnored)
{
    // Less room than an empty store takes with its journal.
    if (!mount("size=48k"))
        GTEST_SKIP() << "cannot mount a file system here";
    const Outcome fresh = scanWith(nullptr);
    platform::LogCapture log;
    EXPECT_EQ(scanWith(makeStore(mountedStore)), fresh);
    EXPECT_EQ(storeLines(log).size(), 1) << storeLines(log).join('\n').toStdString();
}

TEST_F(MountedStore, ReadOnlyDiskIsReadOrIgnored)
{
    if (!mount("size=4m"))
        GTEST_SKIP() << "cannot mount a file system here";
    const Outcome fresh = scanWith(nullptr);
    {
        auto store = makeStore(mountedStore);
        scanWith(store);
    }
    ASSERT_TRUE(remountReadOnly());
    // Two scans: the second also finds what the first could not write.
    auto store = makeStore(mountedStore);
    EXPECT_EQ(scanWith(store), fresh);
    EXPECT_EQ(scanWith(store), fresh);
}

} // namespace
