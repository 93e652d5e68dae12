#include "engine/EngStoreDatabase.h"

#include "engine/EngHash.h"
#include "engine/EngNotDuplicates.h"
#include "engine/EngPicturePairs.h"
#include "engine/EngSqlite.h"
#include "platform/Path.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace {

using EngSqlite::Statement;

// What a column is to the statements.
enum class Role {
    Folder,   // written; a reading asks for one folder's rows, so it knows it
    Name,     // written and read; with the folder, the row's key
    Value,    // written and read, and part of the checksum
    Checksum, // written as the checksum of the values, read as it is
};

// One column of the pictures table: its name, its role, the SQL type of its
// field, and how the field is bound, read and hashed.
struct Column {
    const char *name;
    Role role;
    const char *type;
    void (*bind)(Statement &statement, int index, const EngStoreRow &row);
    void (*read)(const Statement &statement, int column, EngStoreRow &row);
    void (*hash)(EngHash &hash, const EngStoreRow &row);
};

template <typename Field>
constexpr const char *columnType()
{
    if constexpr (std::is_same_v<Field, QByteArray>)
        return "BLOB";
    else if constexpr (std::is_floating_point_v<Field>)
        return "REAL";
    else {
        static_assert(std::is_integral_v<Field>, "a column holds bytes or a number");
        return "INTEGER";
    }
}

// The column of the row's field that `field` (a lambda taking a row) names.
template <auto field>
constexpr Column column(const char *name, Role role = Role::Value)
{
    using Field = std::decay_t<decltype(field(std::declval<EngStoreRow &>()))>;
    return {name, role, columnType<Field>(),
            [](Statement &statement, int index, const EngStoreRow &row) { statement.bind(index, field(row)); },
            [](const Statement &statement, int index, EngStoreRow &row) { statement.read(index, &field(row)); },
            [](EngHash &hash, const EngStoreRow &row) { hash.add(field(row)); }};
}

#define DUP_FIELD(member) [](auto &row) -> auto & { return row.member; }

// The table, in the order of its columns.
constexpr Column kColumns[] = {
    column<DUP_FIELD(parent)>("parent", Role::Folder),
    column<DUP_FIELD(name)>("name", Role::Name),
    column<DUP_FIELD(stamp.identity.device)>("device"),
    column<DUP_FIELD(stamp.identity.inode)>("inode"),
    column<DUP_FIELD(stamp.size)>("size"),
    column<DUP_FIELD(stamp.modifiedNanoseconds)>("modified"),
    column<DUP_FIELD(stamp.changedNanoseconds)>("changed"),
    column<DUP_FIELD(stamp.contentHash)>("content_hash"),
    column<DUP_FIELD(fingerprint)>("fingerprint"),
    column<DUP_FIELD(resolution.width)>("width"),
    column<DUP_FIELD(resolution.height)>("height"),
    column<DUP_FIELD(signature)>("signature"),
    column<DUP_FIELD(histogram)>("histogram"),
    column<DUP_FIELD(thumbnail)>("thumbnail"),
    column<DUP_FIELD(type)>("type"),
    column<DUP_FIELD(facts.pixelHash)>("pixel_hash"),
    column<DUP_FIELD(facts.colours)>("colours"),
    column<DUP_FIELD(facts.quality)>("quality"),
    column<DUP_FIELD(facts.cameraMetadata)>("camera_metadata"),
    column<DUP_FIELD(facts.takenSeconds)>("taken"),
    column<DUP_FIELD(checksum)>("checksum", Role::Checksum),
};

#undef DUP_FIELD

// Whether a reading selects the column.
bool isRead(const Column &column)
{
    return column.role != Role::Folder;
}

// The columns' names, each as `format` makes it from the name and the
// column's place in the table (1 for the first), joined with commas.
template <typename Format>
QByteArray columnList(bool readOnly, Format &&format)
{
    QByteArrayList items;
    for (std::size_t index = 0; index < std::size(kColumns); ++index)
        if (!readOnly || isRead(kColumns[index]))
            items.append(format(kColumns[index], static_cast<int>(index) + 1));
    return items.join(", ");
}

QByteArray createTableSql()
{
    const QByteArray columns = columnList(false, [](const Column &column, int) {
        return QByteArray(column.name) + ' ' + column.type + " NOT NULL";
    });
    return "DROP TABLE IF EXISTS pictures;"
           "CREATE TABLE pictures ("
        + columns
        + ", UNIQUE (parent, name));"
          "CREATE INDEX pictures_in_order ON pictures (parent);";
}

const QByteArray &insertSql()
{
    static const QByteArray sql = "INSERT OR REPLACE INTO pictures ("
        + columnList(false, [](const Column &column, int) { return QByteArray(column.name); }) + ") VALUES ("
        + columnList(false, [](const Column &, int place) { return '?' + QByteArray::number(place); }) + ")";
    return sql;
}

// What a row's reading selects, in the order rowAt() takes it: the row's
// own number, then the columns read.
QByteArray selectedColumns()
{
    return "rowid, " + columnList(true, [](const Column &column, int) { return QByteArray(column.name); });
}

const QByteArray &selectFolderSql()
{
    static const QByteArray sql = "SELECT " + selectedColumns()
        + " FROM pictures INDEXED BY pictures_in_order WHERE parent = ?1 ORDER BY rowid";
    return sql;
}

const QByteArray &selectPictureSql()
{
    static const QByteArray sql = "SELECT " + selectedColumns() + " FROM pictures WHERE parent = ?1 AND name = ?2";
    return sql;
}

constexpr char kDelete[] = "DELETE FROM pictures WHERE parent = ?1 AND name = ?2";
// ?2 says whether the folders below count; they are the parents from
// "folder/" up to, not including, "folder0" ('0' follows '/' in bytes).
constexpr char kSelectBelow[] =
    "SELECT parent, name FROM pictures WHERE parent = ?1 OR (?2 AND parent >= ?3 AND parent < ?4)";

constexpr char kSeparator = '/';
constexpr char kAfterSeparator = '/' + 1;

// SQLite finds damage to its own structures, not to the values it holds: a
// row whose values do not match their checksum is as good as absent.
std::uint64_t checksum(const EngStoreRow &row)
{
    EngHash hash;
    for (const Column &column : kColumns)
        if (column.role == Role::Value)
            column.hash(hash, row);
    return hash.value();
}

void bindRow(Statement &insert, const EngStoreRow &row)
{
    for (std::size_t index = 0; index < std::size(kColumns); ++index) {
        const Column &column = kColumns[index];
        const int place = static_cast<int>(index) + 1;
        if (column.role == Role::Checksum)
            insert.bind(place, checksum(row));
        else
            column.bind(insert, place, row);
    }
}

// The row a reading statement stands on, its columns selected as selectedColumns() lists them.
EngStoreRow rowAt(const Statement &select, const QByteArray &parent)
{
    EngStoreRow row;
    row.parent = parent;
    row.number = select.integer(0);
    int selected = 1;
    for (const Column &column : kColumns)
        if (isRead(column))
            column.read(select, selected++, row);
    return row;
}

// ------------------------------------------------------- facts

// False for values no facts are written as.
bool decodeFacts(const EngStoreRow::Facts &stored, EngPictureFacts *facts)
{
    using Colours = EngPictureFacts::Colours;
    constexpr std::int64_t kHighestQuality = 100;
    const bool known = stored.colours >= static_cast<std::int64_t>(Colours::Full)
        && stored.colours <= static_cast<std::int64_t>(Colours::Greyscale) && stored.quality >= 0
        && stored.quality <= kHighestQuality && (stored.cameraMetadata == 0 || stored.cameraMetadata == 1);
    if (!known)
        return false;
    *facts = EngPictureFacts{stored.pixelHash, static_cast<Colours>(stored.colours),
                             static_cast<std::uint8_t>(stored.quality), stored.cameraMetadata != 0,
                             stored.takenSeconds};
    return true;
}

// The largest side a picture may have: the largest size limit the tunables accept.
constexpr double kLargestSide = 65535;
constexpr int kStrongestEntry = 2;

// Whether a row's values are ones signing can make, whatever its checksum
// says: a row forged with a recomputed checksum must not reach arithmetic
// that assumes sound values.
bool valuesPossible(const EngStoreRow &row)
{
    const auto sideOk = [](double side) { return std::isfinite(side) && side >= 1 && side <= kLargestSide; };
    if (!sideOk(row.resolution.width) || !sideOk(row.resolution.height))
        return false;
    return std::all_of(row.signature.begin(), row.signature.end(), [](char entry) {
        return std::abs(static_cast<int>(static_cast<signed char>(entry))) <= kStrongestEntry;
    });
}

} // namespace

EngStoreDatabase::Opened EngStoreDatabase::open(const QString &location, int busyTimeoutMilliseconds)
{
    std::unique_ptr<EngStoreDatabase> database(
        new EngStoreDatabase(EngSqlite::Connection::open(location, busyTimeoutMilliseconds)));
    if (database->_connection->openingCode() != SQLITE_OK)
        return {nullptr, Opening::Failed, database->error()};
    const auto failure = [&database] {
        return Opened{nullptr, database->lastFailureIsDamage() ? Opening::Damaged : Opening::Failed, database->error()};
    };
    bool ok = false;
    const int version = database->userVersion(&ok);
    if (!ok)
        return failure();
    if (version > kFormatVersion)
        return {nullptr, Opening::Newer, QStringLiteral("format %1, newer than %2").arg(version).arg(kFormatVersion)};
    // The journal that lets readers read while one writer writes; writes are
    // batched, so committing without waiting for the disk loses at most the
    // last batch at a power cut, never the file.
    if (!database->_connection->run("PRAGMA page_size = 16384; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL"))
        return failure();
    if (version < kFormatVersion && !database->createTable())
        return failure();
    // Before the statements are tried: the insert runs the pair table's
    // triggers, which a pair table of another shape would fail.
    EngPicturePairs::createTables(*database->_connection);
    // A table that the statements do not fit (a file some other program
    // made, say) is no store of ours: set aside like a damaged one.
    for (const QByteArray &sql : {selectFolderSql(), insertSql()}) {
        Statement statement(database->_connection->handle(), sql);
        if (statement.code() != SQLITE_OK)
            return {nullptr, Opening::Damaged, database->_connection->message()};
    }
    // Added beside the pictures' table without a new format, so that an older
    // store is not signed again; a file that cannot take them (read-only)
    // still serves its pictures and remembers no pairs (the same for the
    // pair table above).
    EngNotDuplicates::createTables(*database->_connection);
    return {std::move(database), Opening::Opened, {}};
}

struct EngStoreDatabase::PictureQuery {
    explicit PictureQuery(sqlite3 *handle) : select(handle, selectPictureSql()) {}
    Statement select;
};

EngStoreDatabase::EngStoreDatabase(std::shared_ptr<EngSqlite::Connection> connection)
    : _connection(std::move(connection))
{
}

EngStoreDatabase::~EngStoreDatabase() = default;

bool EngStoreDatabase::fail(int code)
{
    return _connection->fail(code);
}

int EngStoreDatabase::userVersion(bool *ok)
{
    Statement statement(_connection->handle(), "PRAGMA user_version");
    const int code = statement.code() == SQLITE_OK ? statement.step() : statement.code();
    *ok = code == SQLITE_ROW || fail(code);
    return *ok ? static_cast<int>(statement.integer(0)) : 0;
}

bool EngStoreDatabase::createTable()
{
    const QByteArray sql = "BEGIN IMMEDIATE;" + createTableSql() + "PRAGMA user_version = "
        + QByteArray::number(kFormatVersion) + "; COMMIT;";
    if (_connection->run(sql.constData()))
        return true;
    _connection->rollBack();
    return false;
}

struct EngStoreDatabase::FolderRows::Query {
    explicit Query(sqlite3 *handle) : select(handle, selectFolderSql()) {}
    Statement select;
};

EngStoreDatabase::FolderRows::FolderRows(std::shared_ptr<EngSqlite::Connection> connection, QByteArray parent)
    : _connection(std::move(connection)), _parent(std::move(parent)),
      _query(std::make_unique<Query>(_connection->handle()))
{
    if (_query->select.code() == SQLITE_OK) {
        _query->select.bind(1, _parent);
        return;
    }
    _connection->fail(_query->select.code());
    _failed = true;
}

// Defined here because the unique_ptr needs the whole of Query to destroy it, and the header only
// declares it.
EngStoreDatabase::FolderRows::~FolderRows() = default;

std::optional<EngStoreRow> EngStoreDatabase::FolderRows::next()
{
    if (_failed || !_query)
        return std::nullopt;
    const int code = _query->select.step();
    if (code != SQLITE_ROW) {
        if (code != SQLITE_DONE) {
            _connection->fail(code);
            _failed = true;
        }
        // The statement goes at once, so that it holds no snapshot of the file.
        _query.reset();
        return std::nullopt;
    }
    return rowAt(_query->select, _parent);
}

QString EngStoreDatabase::FolderRows::error() const
{
    return _connection->error();
}

bool EngStoreDatabase::FolderRows::failureIsDamage() const
{
    return _connection->lastFailureIsDamage();
}

std::optional<EngStoreRow> EngStoreDatabase::readPicture(const QByteArray &parent, const QByteArray &name)
{
    if (!_pictureQuery)
        _pictureQuery = std::make_unique<PictureQuery>(_connection->handle());
    Statement &select = _pictureQuery->select;
    if (select.code() != SQLITE_OK) {
        fail(select.code());
        _pictureQuery.reset();
        return std::nullopt;
    }
    select.bind(1, parent);
    select.bind(2, name);
    const int code = select.step();
    std::optional<EngStoreRow> row;
    if (code == SQLITE_ROW)
        row = rowAt(select, parent);
    else if (code != SQLITE_DONE)
        fail(code);
    // Reset at once: a statement left on a row holds a read transaction open.
    select.reset();
    return row;
}

EngStoreRow EngStoreDatabase::rowFor(const QString &path)
{
    using platform::FileSystem;
    EngStoreRow row;
    row.parent = folderKey(FileSystem::deletingLastPathComponent(path));
    row.name = platform::pathToBytes(FileSystem::lastPathComponent(path));
    return row;
}

QByteArray EngStoreDatabase::folderKey(const QString &folder)
{
    return platform::pathToBytes(platform::FileSystem::cleanAbsolutePath(folder));
}

std::unique_ptr<EngStoreDatabase::FolderRows> EngStoreDatabase::readFolder(const QByteArray &parent)
{
    return std::unique_ptr<FolderRows>(new FolderRows(_connection, parent));
}

bool EngStoreDatabase::write(const std::vector<EngStoreRow> &puts, const std::vector<EngStoreRow> &removals,
                             std::vector<std::int64_t> *numbers)
{
    if (!_connection->run("BEGIN IMMEDIATE"))
        return false;
    sqlite3 *handle = _connection->handle();
    Statement insert(handle, insertSql());
    Statement remove(handle, kDelete);
    int code = insert.code() != SQLITE_OK ? insert.code() : remove.code();
    for (auto row = puts.begin(); code == SQLITE_OK && row != puts.end(); ++row) {
        bindRow(insert, *row);
        code = insert.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(handle);
        insert.reset();
        if (numbers)
            numbers->push_back(sqlite3_last_insert_rowid(handle));
    }
    for (auto row = removals.begin(); code == SQLITE_OK && row != removals.end(); ++row) {
        remove.bind(1, row->parent);
        remove.bind(2, row->name);
        code = remove.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(handle);
        remove.reset();
    }
    if (code == SQLITE_OK && _connection->run("COMMIT"))
        return true;
    if (code != SQLITE_OK)
        fail(code);
    _connection->rollBack();
    return false;
}

bool EngStoreDatabase::removeAllBut(const QByteArray &folder, bool recursive, const QSet<QByteArray> &found)
{
    const QByteArray below = folder.endsWith(kSeparator) ? folder : folder + kSeparator;
    QByteArray beyond = below;
    beyond.back() = kAfterSeparator;
    std::vector<EngStoreRow> gone;
    {
        Statement select(_connection->handle(), kSelectBelow);
        if (select.code() != SQLITE_OK)
            return fail(select.code());
        select.bind(1, folder);
        select.bind(2, recursive);
        select.bind(3, below);
        select.bind(4, beyond);
        int code;
        while ((code = select.step()) == SQLITE_ROW) {
            EngStoreRow row;
            row.parent = select.bytes(0);
            row.name = select.bytes(1);
            if (!found.contains(joinedPath(row.parent, row.name)))
                gone.push_back(std::move(row));
        }
        if (code != SQLITE_DONE)
            return fail(code);
    }
    return gone.empty() || write({}, gone);
}

bool EngStoreDatabase::removeAll()
{
    // VACUUM cannot run inside a transaction, so it follows the removal.
    return _connection->run("DELETE FROM pictures") && _connection->run("VACUUM");
}

QString EngStoreDatabase::error() const
{
    return _connection->error();
}

bool EngStoreDatabase::lastFailureIsDamage() const
{
    return _connection->lastFailureIsDamage();
}

void EngStoreDatabase::setRowParts(EngStoreRow *row, const EngStoredPicture &picture)
{
    row->resolution = picture.resolution;
    row->signature = picture.signature;
    row->histogram = picture.histogram.bytes();
    row->thumbnail = picture.thumbnail;
    row->type = picture.icon.typeName().toUtf8();
    row->facts = EngStoreRow::Facts{picture.facts.pixelHash, static_cast<std::int64_t>(picture.facts.colours),
                                    picture.facts.quality, std::int64_t{picture.facts.cameraMetadata},
                                    picture.facts.takenSeconds};
}

std::optional<EngStoredPicture> EngStoreDatabase::storedPicture(const EngStoreRow &row)
{
    if (row.checksum != checksum(row))
        return std::nullopt;
    std::optional<EngCompactHistogram> histogram =
        EngCompactHistogram::fromBytes(row.histogram, EngCompactHistogram::Counting::EveryPixelOnce);
    EngStoredPicture picture;
    if (!histogram || !decodeFacts(row.facts, &picture.facts) || !valuesPossible(row))
        return std::nullopt;
    picture.histogram = std::move(*histogram);
    picture.signature = row.signature;
    picture.thumbnail = row.thumbnail;
    picture.resolution = row.resolution;
    picture.size = row.stamp.size;
    picture.icon = platform::FileIcon::forTypeName(QString::fromUtf8(row.type));
    return picture;
}

QByteArray EngStoreDatabase::joinedPath(const QByteArray &parent, const QByteArray &name)
{
    // A root parent gives "/x", not "//x". Paths in the set given to removeAllBut() must have this
    // same form, or their rows are removed.
    return parent.endsWith(kSeparator) ? parent + name : parent + kSeparator + name;
}
