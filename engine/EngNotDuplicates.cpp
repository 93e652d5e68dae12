#include "engine/EngNotDuplicates.h"

#include "engine/EngStoreDatabase.h"
#include "platform/OpenFile.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <bit>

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

constexpr char kHasTables[] =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'not_duplicate_pairs'";
constexpr char kSelectFiles[] =
    "SELECT id, path, device, inode, size, modified, changed, content_hash FROM not_duplicate_files";
constexpr char kSelectPairs[] = "SELECT first, second FROM not_duplicate_pairs";
constexpr char kInsertFile[] = "INSERT OR IGNORE INTO not_duplicate_files (path, device, inode, size, modified, "
                               "changed, content_hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr char kSelectFileId[] = "SELECT id FROM not_duplicate_files WHERE path = ?1 AND device = ?2 AND inode = ?3 "
                                 "AND size = ?4 AND modified = ?5 AND changed = ?6 AND content_hash = ?7";
constexpr char kInsertPair[] = "INSERT OR IGNORE INTO not_duplicate_pairs (first, second) VALUES (?1, ?2)";
constexpr char kCountPairs[] = "SELECT count(*) FROM not_duplicate_pairs";
constexpr char kDeleteFilePairs[] = "DELETE FROM not_duplicate_pairs WHERE first = ?1 OR second = ?1";
// A file left in no pair is remembered for nothing.
constexpr char kDeleteLoneFiles[] =
    "DELETE FROM not_duplicate_files WHERE id NOT IN "
    "(SELECT first FROM not_duplicate_pairs UNION SELECT second FROM not_duplicate_pairs)";
constexpr char kDeleteAll[] = "DELETE FROM not_duplicate_pairs; DELETE FROM not_duplicate_files";

using Prepared = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// None when the statement cannot be prepared (a table missing, say).
Prepared prepare(sqlite3 *connection, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Prepared(nullptr, &sqlite3_finalize);
    }
    return Prepared(statement, &sqlite3_finalize);
}

std::int64_t signedBits(std::uint64_t value)
{
    return std::bit_cast<std::int64_t>(value);
}

std::uint64_t unsignedColumn(sqlite3_stmt *statement, int column)
{
    return std::bit_cast<std::uint64_t>(sqlite3_column_int64(statement, column));
}

// Binds the file's path and stamp as ?1 to ?7, in the order of the tables' columns.
void bindFile(sqlite3_stmt *statement, const EngNotDuplicates::File &file)
{
    sqlite3_bind_blob(statement, 1, file.path.constData(), static_cast<int>(file.path.size()), SQLITE_STATIC);
    sqlite3_bind_int64(statement, 2, signedBits(file.stamp.identity.device));
    sqlite3_bind_int64(statement, 3, signedBits(file.stamp.identity.inode));
    sqlite3_bind_int64(statement, 4, signedBits(file.stamp.size));
    sqlite3_bind_int64(statement, 5, file.stamp.modifiedNanoseconds);
    sqlite3_bind_int64(statement, 6, file.stamp.changedNanoseconds);
    sqlite3_bind_int64(statement, 7, signedBits(file.stamp.contentHash));
}

// Steps a statement that returns no rows, then readies it for the next values.
bool stepDone(sqlite3_stmt *statement)
{
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

bool hasTables(sqlite3 *connection)
{
    const Prepared select = prepare(connection, kHasTables);
    return select && sqlite3_step(select.get()) == SQLITE_ROW && sqlite3_column_int64(select.get(), 0) > 0;
}

bool fail(sqlite3 *connection, QString *error)
{
    *error = QString::fromUtf8(sqlite3_errmsg(connection));
    return false;
}

// Runs the change in one transaction: kept whole when it returns true, else
// rolled back with *error saying why.
template <typename Change>
bool inTransaction(sqlite3 *connection, QString *error, Change change)
{
    if (sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(connection, error);
    if (change() && sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    fail(connection, error);
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// The file's row, made if it has none; none when SQLite failed.
std::optional<std::int64_t> fileRow(sqlite3_stmt *insert, sqlite3_stmt *select, const EngNotDuplicates::File &file)
{
    bindFile(insert, file);
    if (!stepDone(insert))
        return std::nullopt;
    bindFile(select, file);
    std::optional<std::int64_t> row;
    if (sqlite3_step(select) == SQLITE_ROW)
        row = sqlite3_column_int64(select, 0);
    sqlite3_reset(select);
    sqlite3_clear_bindings(select);
    return row;
}

// A connection of the commands' own to the store's file.
std::unique_ptr<EngStoreDatabase> openStore(const QString &location, QString *error)
{
    // As the store makes its file, should no scan have made it yet.
    QDir().mkpath(QFileInfo(location).absolutePath());
    EngStoreDatabase::Opened opened = EngStoreDatabase::open(location);
    if (!opened.database)
        *error = opened.error;
    return std::move(opened.database);
}

} // namespace

bool EngNotDuplicates::createTables(sqlite3 *connection)
{
    return sqlite3_exec(connection, kCreateTables, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::shared_ptr<EngNotDuplicates> EngNotDuplicates::read(sqlite3 *connection)
{
    auto memory = std::make_shared<EngNotDuplicates>();
    if (!hasTables(connection))
        return memory;
    const Prepared files = prepare(connection, kSelectFiles);
    const Prepared pairs = prepare(connection, kSelectPairs);
    if (!files || !pairs)
        return memory;
    std::unordered_map<std::int64_t, std::uint32_t> keyOfRow;
    while (sqlite3_step(files.get()) == SQLITE_ROW) {
        sqlite3_stmt *row = files.get();
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(row, 1));
        const QByteArray path(bytes, sqlite3_column_bytes(row, 1));
        const platform::FileStamp stamp{platform::FileIdentity{unsignedColumn(row, 2), unsignedColumn(row, 3)},
                                        unsignedColumn(row, 4), sqlite3_column_int64(row, 5),
                                        sqlite3_column_int64(row, 6), unsignedColumn(row, 7)};
        const auto key = static_cast<std::uint32_t>(keyOfRow.size() + 1);
        keyOfRow.emplace(sqlite3_column_int64(row, 0), key);
        memory->_files[path].push_back(Remembered{stamp, sqlite3_column_int64(row, 0), key});
    }
    while (sqlite3_step(pairs.get()) == SQLITE_ROW) {
        const auto first = keyOfRow.find(sqlite3_column_int64(pairs.get(), 0));
        const auto second = keyOfRow.find(sqlite3_column_int64(pairs.get(), 1));
        if (first != keyOfRow.end() && second != keyOfRow.end())
            memory->_pairs.insert(pairOf(first->second, second->second));
    }
    return memory;
}

bool EngNotDuplicates::remember(sqlite3 *connection, const std::vector<File> &files, QString *error)
{
    return inTransaction(connection, error, [&] {
        if (!createTables(connection))
            return false;
        const Prepared insertFile = prepare(connection, kInsertFile);
        const Prepared selectFile = prepare(connection, kSelectFileId);
        const Prepared insertPair = prepare(connection, kInsertPair);
        if (!insertFile || !selectFile || !insertPair)
            return false;
        std::vector<std::int64_t> rows;
        for (const File &file : files) {
            const std::optional<std::int64_t> row = fileRow(insertFile.get(), selectFile.get(), file);
            if (!row)
                return false;
            rows.push_back(*row);
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::size_t j = i + 1; j < rows.size(); ++j) {
                // The same file chosen twice is no pair.
                if (rows[i] == rows[j])
                    continue;
                sqlite3_bind_int64(insertPair.get(), 1, std::min(rows[i], rows[j]));
                sqlite3_bind_int64(insertPair.get(), 2, std::max(rows[i], rows[j]));
                if (!stepDone(insertPair.get()))
                    return false;
            }
        }
        return true;
    });
}

std::optional<std::uint64_t> EngNotDuplicates::countPairs(sqlite3 *connection, QString *error)
{
    if (!hasTables(connection))
        return 0;
    const Prepared count = prepare(connection, kCountPairs);
    if (!count || sqlite3_step(count.get()) != SQLITE_ROW) {
        fail(connection, error);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(sqlite3_column_int64(count.get(), 0));
}

bool EngNotDuplicates::forgetAll(sqlite3 *connection, QString *error)
{
    if (!hasTables(connection))
        return true;
    return inTransaction(connection, error,
                         [&] { return sqlite3_exec(connection, kDeleteAll, nullptr, nullptr, nullptr) == SQLITE_OK; });
}

bool EngNotDuplicates::forget(sqlite3 *connection, const std::vector<std::int64_t> &files, QString *error)
{
    if (files.empty())
        return true;
    return inTransaction(connection, error, [&] {
        const Prepared deletePairs = prepare(connection, kDeleteFilePairs);
        if (!deletePairs)
            return false;
        return std::all_of(files.begin(), files.end(),
                           [&](std::int64_t file) {
                               sqlite3_bind_int64(deletePairs.get(), 1, file);
                               return stepDone(deletePairs.get());
                           })
            && sqlite3_exec(connection, kDeleteLoneFiles, nullptr, nullptr, nullptr) == SQLITE_OK;
    });
}

bool EngNotDuplicates::rememberPaths(const QString &location, const QStringList &paths, QString *error)
{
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
    const EngStoreRow row = EngStoreDatabase::rowFor(path);
    return EngStoreDatabase::joinedPath(row.parent, row.name);
}

std::uint64_t EngNotDuplicates::pairOf(std::uint32_t a, std::uint32_t b)
{
    const auto [low, high] = std::minmax(a, b);
    return (std::uint64_t{low} << 32) | high;
}

void EngNotDuplicates::noteRecord(const std::shared_ptr<const EngImageSignature> &record, const QString &path,
                                  const platform::FileStamp &stamp)
{
    if (_files.isEmpty())
        return;
    const auto remembered = _files.constFind(storedPath(path));
    if (remembered == _files.constEnd())
        return;
    std::lock_guard guard(_lock);
    for (const Remembered &file : *remembered) {
        if (file.stamp == stamp) {
            _keys[record.get()] = Noted{record, file.key};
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
    return found == _keys.end() || found->second.record.expired() ? kNone : found->second.key;
}

bool EngNotDuplicates::apart(std::uint32_t key, const EngImageSignature &other) const
{
    const std::uint32_t otherKey = keyOf(other);
    return otherKey != kNone && _pairs.contains(pairOf(key, otherKey));
}

std::vector<std::int64_t> EngNotDuplicates::staleFiles() const
{
    std::lock_guard guard(_lock);
    return _stale;
}
