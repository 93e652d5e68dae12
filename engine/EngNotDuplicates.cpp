/*
 * Keeps pairs of files that are no duplicates in two SQLite tables and answers questions about
 * them from a copy in memory. The commands open a connection of their own, stamp the files and
 * write rows and pairs in one transaction. A scan calls read() first, which numbers the files with
 * small keys; noteRecord() then ties records to those keys, and keyOf() and apart() look them up.
 * What read() fills, _files and _pairs, is not changed afterwards and is read without the lock,
 * while _keys and _stale are guarded by it. The rows gathered in _stale are what forget() takes.
 */
#include "engine/EngNotDuplicates.h"

#include "engine/EngHash.h"

#include "engine/EngSqlite.h"
#include "engine/EngStoreDatabase.h"
#include "platform/OpenFile.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <initializer_list>

namespace {

// The files by the identity the store gives a row; the pairs by the files'
// ids, the smaller first. Neither table counts in the store's format: a
// store without them is read as remembering nothing.
constexpr char kCreateTables[] = R"sql(
    CREATE TABLE IF NOT EXISTS not_duplicate_files (
        id INTEGER PRIMARY KEY,
        path BLOB NOT NULL,
        device INTEGER NOT NULL,
        inode INTEGER NOT NULL,
        size INTEGER NOT NULL,
        modified INTEGER NOT NULL,
        changed INTEGER NOT NULL,
        content_hash INTEGER NOT NULL,
        UNIQUE (path, device, inode, size, modified, changed, content_hash)
    );
    CREATE TABLE IF NOT EXISTS not_duplicate_pairs (
        first INTEGER NOT NULL,
        second INTEGER NOT NULL,
        PRIMARY KEY (first, second)
    ) WITHOUT ROWID;
)sql";

// Asks for the pairs' table alone: kCreateTables makes it second, so finding it stands for both.
constexpr char kHasTables[] =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'not_duplicate_pairs'";
constexpr char kSelectFiles[] =
    "SELECT id, path, device, inode, size, modified, changed, content_hash FROM not_duplicate_files";
constexpr char kSelectPairs[] = "SELECT first, second FROM not_duplicate_pairs";
// The UNIQUE constraint spans all seven columns, so a file already there with the same stamp is
// ignored and keeps its id, while the same path with another stamp gets a row of its own.
constexpr char kInsertFile[] = "INSERT OR IGNORE INTO not_duplicate_files (path, device, inode, size, modified, "
                               "changed, content_hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr char kSelectFileId[] = "SELECT id FROM not_duplicate_files WHERE path = ?1 AND device = ?2 AND inode = ?3 "
                                 "AND size = ?4 AND modified = ?5 AND changed = ?6 AND content_hash = ?7";
// The primary key recognises a repeated pair only when its smaller id comes first, so whoever
// binds the two must order them.
constexpr char kInsertPair[] = "INSERT OR IGNORE INTO not_duplicate_pairs (first, second) VALUES (?1, ?2)";
constexpr char kCountPairs[] = "SELECT count(*) FROM not_duplicate_pairs";
// One bound id is compared with both columns, since a file may stand on either side of its pairs.
constexpr char kDeleteFilePairs[] = "DELETE FROM not_duplicate_pairs WHERE first = ?1 OR second = ?1";
// A file left in no pair is remembered for nothing.
constexpr char kDeleteLoneFiles[] =
    "DELETE FROM not_duplicate_files WHERE id NOT IN "
    "(SELECT first FROM not_duplicate_pairs UNION SELECT second FROM not_duplicate_pairs)";
// Two statements in one string: this goes through Connection::run(), as preparing it would compile
// only the first.
constexpr char kDeleteAll[] = "DELETE FROM not_duplicate_pairs; DELETE FROM not_duplicate_files";

using EngSqlite::Connection;
using EngSqlite::Statement;

// Binds the file's path and stamp as ?1 to ?7, in the order of the tables' columns.
void bindFile(Statement &statement, const EngNotDuplicates::File &file)
{
    // kInsertFile and kSelectFileId number their parameters alike, so one function serves both; a
    // change of order must be made in all three places.
    statement.bind(1, file.path);
    statement.bind(2, file.stamp.identity.device);
    statement.bind(3, file.stamp.identity.inode);
    statement.bind(4, file.stamp.size);
    statement.bind(5, file.stamp.modifiedNanoseconds);
    statement.bind(6, file.stamp.changedNanoseconds);
    statement.bind(7, file.stamp.contentHash);
}

// Steps a statement that returns no rows, then readies it for the next values.
bool stepDone(Statement &statement)
{
    // The reset has to follow each step, even a failed one: SQLite refuses new values for a
    // statement that was stepped and not reset.
    const bool done = statement.step() == SQLITE_DONE;
    statement.reset();
    return done;
}

// False also when the query itself fails, so the callers treat a schema they cannot read like one
// without the tables.
bool hasTables(Connection &connection)
{
    Statement select(connection.handle(), kHasTables);
    return select.code() == SQLITE_OK && select.step() == SQLITE_ROW && select.integer(0) > 0;
}

// Call it right after the failure: SQLite keeps the message of the latest call on the connection
// only.
bool fail(Connection &connection, QString *error)
{
    *error = connection.message();
    return false;
}

// The file's row, made if it has none; none when SQLite failed.
std::optional<std::int64_t> fileRow(Statement &insert, Statement &select, const EngNotDuplicates::File &file)
{
    // The insert is followed by a select instead of asking for the last inserted id, because an
    // ignored insert leaves that id at some earlier row.
    bindFile(insert, file);
    if (!stepDone(insert))
        return std::nullopt;
    bindFile(select, file);
    std::optional<std::int64_t> row;
    if (select.step() == SQLITE_ROW)
        row = select.integer(0);
    // The id is copied out by now; a select left standing on its row could not be bound for the
    // next file.
    select.reset();
    return row;
}

// Looks at the result of preparing each statement, so that the loops after it need to check their
// steps only.
bool allPrepared(std::initializer_list<const Statement *> statements)
{
    return std::all_of(statements.begin(), statements.end(),
                       [](const Statement *statement) { return statement->code() == SQLITE_OK; });
}

// A connection of the commands' own to the store's file.
std::unique_ptr<EngStoreDatabase> openStore(const QString &location, QString *error)
{
    // As the store makes its file, should no scan have made it yet.
    QDir().mkpath(QFileInfo(location).absolutePath());
    EngStoreDatabase::Opened opened =
        EngStoreDatabase::open(location, EngStoreDatabase::kCommandBusyTimeoutMilliseconds);
    if (!opened.database)
        *error = opened.error;
    // Null after a failed open, with *error set: callers test the pointer before they use the
    // connection.
    return std::move(opened.database);
}

} // namespace

bool EngNotDuplicates::createTables(Connection &connection)
{
    // SQLite creates tables within a transaction like any other write, so when remember() fails
    // later on, tables made here go with the rest.
    return connection.run(kCreateTables);
}

std::shared_ptr<EngNotDuplicates> EngNotDuplicates::read(Connection &connection)
{
    // The result is never null: each early return hands back an empty memory, whose fingerprint is
    // 0 and for which keyOf() gives kNone.
    auto memory = std::make_shared<EngNotDuplicates>();
    if (!hasTables(connection))
        return memory;
    Statement files(connection.handle(), kSelectFiles);
    Statement pairs(connection.handle(), kSelectPairs);
    // Both statements are checked before anything is filled in, so there are no files in the
    // memory without a chance of their pairs.
    if (!allPrepared({&files, &pairs}))
        return memory;
    std::unordered_map<std::int64_t, std::uint32_t> keyOfRow;
    while (files.step() == SQLITE_ROW) {
        const platform::FileStamp stamp{platform::FileIdentity{files.unsignedInteger(2), files.unsignedInteger(3)},
                                        files.unsignedInteger(4), files.integer(5), files.integer(6),
                                        files.unsignedInteger(7)};
        // Keys count from 1 because 0 is kNone, and take 32 bits so that two fit the one number
        // pairOf() makes. They follow the order of reading and mean nothing outside this object.
        const auto key = static_cast<std::uint32_t>(keyOfRow.size() + 1);
        keyOfRow.emplace(files.integer(0), key);
        // A path can have several rows with different stamps, so each path holds a list.
        memory->_files[files.bytes(1)].push_back(Remembered{stamp, files.integer(0), key});
    }
    // The pairs' files by their rows, which stay theirs: a sum of each
    // pair's hash does not hang on the order in which they are read.
    std::uint64_t sum = 0;
    while (pairs.step() == SQLITE_ROW) {
        const auto first = keyOfRow.find(pairs.integer(0));
        const auto second = keyOfRow.find(pairs.integer(1));
        // A pair naming a row that was not read is left out of both the set and the fingerprint.
        if (first != keyOfRow.end() && second != keyOfRow.end()) {
            memory->_pairs.insert(pairOf(first->second, second->second));
            EngHash pair;
            // Here first->first is the row id, where first->second is the key. Rows 7 and 3 are
            // hashed as 3, then 7, whichever column each came from.
            pair.add(std::min(first->first, second->first));
            pair.add(std::max(first->first, second->first));
            sum += pair.value();
        }
    }
    if (!memory->_pairs.empty()) {
        EngHash whole;
        // The sum may wrap around 64 bits, which does not depend on the order either; the count is
        // hashed with it.
        whole.add(static_cast<std::uint64_t>(memory->_pairs.size()));
        whole.add(sum);
        memory->_fingerprint = whole.value();
    }
    return memory;
}

bool EngNotDuplicates::remember(Connection &connection, const std::vector<File> &files, QString *error)
{
    return connection.inTransaction(error, [&] {
        if (!createTables(connection))
            return false;
        Statement insertFile(connection.handle(), kInsertFile);
        Statement selectFile(connection.handle(), kSelectFileId);
        Statement insertPair(connection.handle(), kInsertPair);
        if (!allPrepared({&insertFile, &selectFile, &insertPair}))
            return false;
        // Rows in the order of the files, repeats included. All are found before the first pair is
        // written, so the loops below work on ids alone.
        std::vector<std::int64_t> rows;
        for (const File &file : files) {
            const std::optional<std::int64_t> row = fileRow(insertFile, selectFile, file);
            if (!row)
                return false;
            rows.push_back(*row);
        }
        // Each file is paired with those after it: rows 4, 9 and 2 give (4, 9), (2, 4) and (2, 9).
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::size_t j = i + 1; j < rows.size(); ++j) {
                // The same file chosen twice is no pair.
                if (rows[i] == rows[j])
                    continue;
                insertPair.bind(1, std::min(rows[i], rows[j]));
                insertPair.bind(2, std::max(rows[i], rows[j]));
                if (!stepDone(insertPair))
                    return false;
            }
        }
        return true;
    });
}

std::optional<std::uint64_t> EngNotDuplicates::countPairs(Connection &connection, QString *error)
{
    // Missing tables count as 0 pairs, a valid answer; no value at all is kept for a failed count.
    if (!hasTables(connection))
        return 0;
    Statement count(connection.handle(), kCountPairs);
    if (count.code() != SQLITE_OK || count.step() != SQLITE_ROW) {
        fail(connection, error);
        return std::nullopt;
    }
    return count.unsignedInteger(0);
}

bool EngNotDuplicates::forgetAll(Connection &connection, QString *error)
{
    // Nothing to forget without tables, so no transaction is begun and the file is not written.
    if (!hasTables(connection))
        return true;
    return connection.inTransaction(error, [&] { return connection.run(kDeleteAll); });
}

// The files are row ids as staleFiles() gives them. An id listed twice or already gone deletes
// nothing and still succeeds.
bool EngNotDuplicates::forget(Connection &connection, const std::vector<std::int64_t> &files, QString *error)
{
    if (files.empty())
        return true;
    return connection.inTransaction(error, [&] {
        Statement deletePairs(connection.handle(), kDeleteFilePairs);
        if (deletePairs.code() != SQLITE_OK)
            return false;
        // Stops at the first failure. Lone files go last, since they are judged by the pairs still
        // left: with pairs (1, 2) and (2, 3), forgetting 1 keeps 2 and 3, while forgetting 2
        // empties both tables.
        return std::all_of(files.begin(), files.end(),
                           [&](std::int64_t file) {
                               deletePairs.bind(1, file);
                               return stepDone(deletePairs);
                           })
            && connection.run(kDeleteLoneFiles);
    });
}

bool EngNotDuplicates::rememberPaths(const QString &location, const QStringList &paths, QString *error)
{
    // Every path is opened and stamped before the store is, so one unreadable file refuses the
    // whole request with the store untouched.
    std::vector<File> files;
    for (const QString &path : paths) {
        // The stamp a scan would open the file with, so that the scan finds it.
        const platform::OpenFile file = platform::OpenFile::openRegular(path);
        if (!file.isOpen()) {
            *error = QStringLiteral("[%1] cannot be read").arg(path);
            return false;
        }
        files.push_back(File{storedPath(path), file.stamp()});
    }
    const std::unique_ptr<EngStoreDatabase> store = openStore(location, error);
    return store && remember(store->connection(), files, error);
}

std::optional<std::uint64_t> EngNotDuplicates::countPairsAt(const QString &location, QString *error)
{
    // Even a count goes through openStore(), which makes the directory where it is missing.
    const std::unique_ptr<EngStoreDatabase> store = openStore(location, error);
    return store ? countPairs(store->connection(), error) : std::nullopt;
}

bool EngNotDuplicates::forgetAllAt(const QString &location, QString *error)
{
    const std::unique_ptr<EngStoreDatabase> store = openStore(location, error);
    return store && forgetAll(store->connection(), error);
}

QByteArray EngNotDuplicates::storedPath(const QString &path)
{
    // Split and joined again by the store's own functions rather than encoded here: paths are
    // compared byte for byte, and rememberPaths() and noteRecord() must arrive at the same bytes.
    const EngStoreRow row = EngStoreDatabase::rowFor(path);
    return EngStoreDatabase::joinedPath(row.parent, row.name);
}

std::uint64_t EngNotDuplicates::pairOf(std::uint32_t a, std::uint32_t b)
{
    // The order of the arguments does not matter: keys 5 and 2 both ways give 2 in the high half
    // and 5 in the low, 8589934597.
    const auto [low, high] = std::minmax(a, b);
    return (std::uint64_t{low} << 32) | high;
}

void EngNotDuplicates::noteRecord(const std::shared_ptr<const EngImageSignature> &record, const QString &path,
                                  const platform::FileStamp &stamp)
{
    // With nothing remembered this returns before the path is converted; a path not remembered
    // returns before the lock is taken.
    if (_files.isEmpty())
        return;
    const auto remembered = _files.constFind(storedPath(path));
    if (remembered == _files.constEnd())
        return;
    std::lock_guard guard(_lock);
    // At most the rows with an equal stamp give the record its key; the path's other rows describe
    // earlier contents and are listed as stale. Meeting the path again lists them again, which
    // forget() tolerates.
    for (const Remembered &file : *remembered) {
        if (file.stamp == stamp) {
            // Assigned, not inserted: an entry left by a record since destroyed at this address
            // must be replaced.
            _keys[record.get()] = Noted{record, file.key};
            // Relaxed order is enough, as the flag only says whether to look: _keys itself is read
            // under the lock.
            _anyNoted.store(true, std::memory_order_relaxed);
        } else {
            _stale.push_back(file.row);
        }
    }
}

std::uint32_t EngNotDuplicates::keyOf(const EngImageSignature &record) const
{
    if (!_anyNoted.load(std::memory_order_relaxed))
        return kNone;
    std::lock_guard guard(_lock);
    const auto found = _keys.find(&record);
    // The caller's record is alive, so an expired entry at its address belonged to an earlier
    // record and its key must not be used.
    return found == _keys.end() || found->second.record.expired() ? kNone : found->second.key;
}

bool EngNotDuplicates::apart(std::uint32_t key, const EngImageSignature &other) const
{
    // The caller looks up its own key once with keyOf() and passes it for each comparison, so only
    // the other record is looked up here.
    const std::uint32_t otherKey = keyOf(other);
    return otherKey != kNone && _pairs.contains(pairOf(key, otherKey));
}

std::vector<std::int64_t> EngNotDuplicates::staleFiles() const
{
    // The copy is made under the lock, so the caller can go through it while records are still
    // being noted.
    std::lock_guard guard(_lock);
    return _stale;
}
