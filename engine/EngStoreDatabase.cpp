#include "engine/EngStoreDatabase.h"

#include "engine/EngHash.h"
#include "engine/EngNotDuplicates.h"
#include "engine/EngNumberBytes.h"
#include "platform/Path.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr char kCreateTable[] = R"sql(
    BEGIN IMMEDIATE;
    DROP TABLE IF EXISTS pictures;
    CREATE TABLE pictures (
        parent BLOB NOT NULL,
        name BLOB NOT NULL,
        device INTEGER NOT NULL,
        inode INTEGER NOT NULL,
        size INTEGER NOT NULL,
        modified INTEGER NOT NULL,
        changed INTEGER NOT NULL,
        fingerprint INTEGER NOT NULL,
        width REAL NOT NULL,
        height REAL NOT NULL,
        signature BLOB NOT NULL,
        histogram BLOB NOT NULL,
        thumbnail BLOB NOT NULL,
        type BLOB NOT NULL,
        pixel_hash INTEGER NOT NULL,
        colours INTEGER NOT NULL,
        quality INTEGER NOT NULL,
        camera_metadata INTEGER NOT NULL,
        taken INTEGER NOT NULL,
        checksum INTEGER NOT NULL,
        content_hash INTEGER NOT NULL,
        UNIQUE (parent, name)
    );
    CREATE INDEX pictures_in_order ON pictures (parent);
)sql";

// What a row's reading selects, in the order rowAt() takes it.
#define DUP_ROW_COLUMNS                                                                                              \
    "name, device, inode, size, modified, changed, fingerprint, width, height, signature, histogram, thumbnail, "   \
    "type, pixel_hash, colours, quality, camera_metadata, taken, checksum, content_hash "
constexpr char kSelectFolder[] =
    "SELECT " DUP_ROW_COLUMNS "FROM pictures INDEXED BY pictures_in_order WHERE parent = ?1 ORDER BY rowid";
constexpr char kSelectPicture[] = "SELECT " DUP_ROW_COLUMNS "FROM pictures WHERE parent = ?1 AND name = ?2";
#undef DUP_ROW_COLUMNS
constexpr char kInsert[] = "INSERT OR REPLACE INTO pictures (parent, name, device, inode, size, modified, changed, "
                           "fingerprint, width, height, signature, histogram, thumbnail, type, pixel_hash, colours, "
                           "quality, camera_metadata, taken, checksum, content_hash) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
                           "?18, ?19, ?20, ?21)";
constexpr char kDelete[] = "DELETE FROM pictures WHERE parent = ?1 AND name = ?2";
// ?2 says whether the folders below count; they are the parents from
// "folder/" up to, not including, "folder0" ('0' follows '/' in bytes).
constexpr char kSelectBelow[] =
    "SELECT parent, name FROM pictures WHERE parent = ?1 OR (?2 AND parent >= ?3 AND parent < ?4)";

constexpr char kSeparator = '/';
constexpr char kAfterSeparator = '/' + 1;

// A prepared statement, finalised when it goes.
class Statement {
public:
    Statement(sqlite3 *handle, const char *sql) { _code = sqlite3_prepare_v2(handle, sql, -1, &_statement, nullptr); }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // SQLITE_OK once prepared, else why it could not be.
    int code() const { return _code; }

    // The bytes must stay until the statement is stepped.
    void bind(int index, const QByteArray &bytes)
    {
        sqlite3_bind_blob(_statement, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    }
    void bind(int index, std::int64_t value) { sqlite3_bind_int64(_statement, index, value); }
    void bind(int index, std::uint64_t value) { bind(index, std::bit_cast<std::int64_t>(value)); }
    void bind(int index, double value) { sqlite3_bind_double(_statement, index, value); }

    int step() { return sqlite3_step(_statement); }
    void reset()
    {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }

    QByteArray bytes(int column) const
    {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(_statement, column));
        return QByteArray(data, sqlite3_column_bytes(_statement, column));
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(_statement, column); }
    std::uint64_t unsignedInteger(int column) const { return std::bit_cast<std::uint64_t>(integer(column)); }
    double real(int column) const { return sqlite3_column_double(_statement, column); }

private:
    sqlite3_stmt *_statement = nullptr;
    int _code;
};

// The row a reading statement stands on, its columns selected as DUP_ROW_COLUMNS lists them.
EngStoreRow rowAt(const Statement &select, const QByteArray &parent)
{
    EngStoreRow row;
    row.parent = parent;
    row.name = select.bytes(0);
    row.stamp = platform::FileStamp{platform::FileIdentity{select.unsignedInteger(1), select.unsignedInteger(2)},
                                    select.unsignedInteger(3), select.integer(4), select.integer(5)};
    row.fingerprint = select.unsignedInteger(6);
    row.resolution = platform::Size{select.real(7), select.real(8)};
    row.signature = select.bytes(9);
    row.histogram = select.bytes(10);
    row.thumbnail = select.bytes(11);
    row.type = select.bytes(12);
    row.facts = EngStoreRow::Facts{select.unsignedInteger(13), select.integer(14), select.integer(15),
                                   select.integer(16), select.integer(17)};
    row.checksum = select.unsignedInteger(18);
    row.stamp.contentHash = select.unsignedInteger(19);
    return row;
}

// ------------------------------------------------------- histogram bytes
// A histogram is mostly small counts and empty panels: each count in
// EngNumberBytes, trailing empty panels left out.

constexpr int kPanels = 4;
constexpr int kValues = 256;

bool panelIsEmpty(const SigHistogram_ &histogram, int panel)
{
    for (int value = 0; value < kValues; ++value)
        if (histogram.valueCount[panel][value] != 0)
            return false;
    return true;
}

QByteArray encodeHistogram(const SigHistogram_ &histogram)
{
    int panels = kPanels;
    while (panels > 0 && panelIsEmpty(histogram, panels - 1))
        --panels;
    QByteArray bytes;
    EngNumberBytes::append(bytes, histogram.sizeof_pixels);
    EngNumberBytes::append(bytes, static_cast<std::uint32_t>(histogram.sizeof_panels));
    EngNumberBytes::append(bytes, static_cast<std::uint64_t>(panels));
    for (int panel = 0; panel < panels; ++panel)
        for (int value = 0; value < kValues; ++value)
            EngNumberBytes::append(bytes, static_cast<std::uint32_t>(histogram.valueCount[panel][value]));
    return bytes;
}

// False for bytes that no histogram encodes to.
bool decodeHistogram(const QByteArray &bytes, SigHistogram_ *histogram)
{
    *histogram = SigHistogram_{};
    const char *cursor = bytes.constData();
    const char *end = cursor + bytes.size();
    std::uint64_t declaredPanels = 0, panels = 0;
    if (!EngNumberBytes::read(cursor, end, &histogram->sizeof_pixels)
        || !EngNumberBytes::read(cursor, end, &declaredPanels) || !EngNumberBytes::read(cursor, end, &panels)
        || declaredPanels > kPanels || panels > kPanels)
        return false;
    histogram->sizeof_panels = static_cast<std::int32_t>(declaredPanels);
    for (std::uint64_t panel = 0; panel < panels; ++panel) {
        for (int value = 0; value < kValues; ++value) {
            std::uint64_t count = 0;
            if (!EngNumberBytes::read(cursor, end, &count) || count > std::numeric_limits<std::uint32_t>::max())
                return false;
            histogram->valueCount[panel][value] = static_cast<std::int32_t>(static_cast<std::uint32_t>(count));
        }
    }
    return cursor == end;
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
bool valuesPossible(const EngStoreRow &row, const SigHistogram_ &histogram)
{
    const auto sideOk = [](double side) { return std::isfinite(side) && side >= 1 && side <= kLargestSide; };
    if (!sideOk(row.resolution.width) || !sideOk(row.resolution.height))
        return false;
    if (!std::all_of(row.signature.begin(), row.signature.end(), [](char entry) {
            return std::abs(static_cast<int>(static_cast<signed char>(entry))) <= kStrongestEntry;
        }))
        return false;
    // Every pixel is counted once in each panel.
    for (int panel = 0; panel < histogram.sizeof_panels; ++panel) {
        std::uint64_t counted = 0;
        for (const std::int32_t count : histogram.valueCount[panel])
            counted += static_cast<std::uint32_t>(count);
        if (counted != histogram.sizeof_pixels)
            return false;
    }
    return true;
}

// SQLite finds damage to its own structures, not to the values it holds: a
// row whose values do not match their checksum is as good as absent.
std::uint64_t checksum(const EngStoreRow &row)
{
    EngHash hash;
    hash.add(row.stamp.identity.device);
    hash.add(row.stamp.identity.inode);
    hash.add(row.stamp.size);
    hash.add(row.stamp.modifiedNanoseconds);
    hash.add(row.stamp.changedNanoseconds);
    hash.add(row.stamp.contentHash);
    hash.add(row.fingerprint);
    hash.add(row.resolution.width);
    hash.add(row.resolution.height);
    hash.add(row.signature);
    hash.add(row.histogram);
    hash.add(row.thumbnail);
    hash.add(row.type);
    hash.add(row.facts.pixelHash);
    hash.add(row.facts.colours);
    hash.add(row.facts.quality);
    hash.add(row.facts.cameraMetadata);
    hash.add(row.facts.takenSeconds);
    return hash.value();
}

bool isDamage(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

EngStoreDatabase::Opened EngStoreDatabase::open(const QString &location)
{
    sqlite3 *handle = nullptr;
    const int code = sqlite3_open_v2(platform::pathToBytes(location).constData(), &handle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<EngStoreDatabase> database(new EngStoreDatabase(handle));
    if (code != SQLITE_OK) {
        database->fail(code);
        return {nullptr, Opening::Failed, database->error()};
    }
    sqlite3_busy_timeout(handle, kBusyTimeoutMilliseconds);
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
    if (!database->run("PRAGMA page_size = 16384; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL"))
        return failure();
    if (version < kFormatVersion && !database->createTable())
        return failure();
    // A table that the statements do not fit (a file some other program
    // made, say) is no store of ours: set aside like a damaged one.
    for (const char *sql : {kSelectFolder, kInsert}) {
        Statement statement(handle, sql);
        if (statement.code() != SQLITE_OK)
            return {nullptr, Opening::Damaged, QString::fromUtf8(sqlite3_errmsg(handle))};
    }
    // Added beside the pictures' table without a new format, so that an older
    // store is not signed again; a file that cannot take them (read-only)
    // still serves its pictures and remembers no pairs.
    EngNotDuplicates::createTables(handle);
    return {std::move(database), Opening::Opened, {}};
}

struct EngStoreDatabase::PictureQuery {
    explicit PictureQuery(sqlite3 *handle) : select(handle, kSelectPicture) {}
    Statement select;
};

EngStoreDatabase::EngStoreDatabase(sqlite3 *handle) : _handle(handle) {}

EngStoreDatabase::~EngStoreDatabase()
{
    _pictureQuery.reset();
    sqlite3_close_v2(_handle);
}

bool EngStoreDatabase::fail(int code)
{
    _lastFailure = code;
    return false;
}

bool EngStoreDatabase::run(const char *sql)
{
    const int code = sqlite3_exec(_handle, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK || fail(code);
}

int EngStoreDatabase::userVersion(bool *ok)
{
    Statement statement(_handle, "PRAGMA user_version");
    const int code = statement.code() == SQLITE_OK ? statement.step() : statement.code();
    *ok = code == SQLITE_ROW || fail(code);
    return *ok ? static_cast<int>(statement.integer(0)) : 0;
}

bool EngStoreDatabase::createTable()
{
    const QByteArray sql = kCreateTable + QByteArray("PRAGMA user_version = ") + QByteArray::number(kFormatVersion)
        + "; COMMIT;";
    if (run(sql.constData()))
        return true;
    sqlite3_exec(_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

struct EngStoreDatabase::FolderRows::Query {
    explicit Query(sqlite3 *handle) : select(handle, kSelectFolder) {}
    Statement select;
};

EngStoreDatabase::FolderRows::FolderRows(EngStoreDatabase *database, QByteArray parent)
    : _database(database), _parent(std::move(parent)), _query(std::make_unique<Query>(database->_handle))
{
    if (_query->select.code() == SQLITE_OK) {
        _query->select.bind(1, _parent);
        return;
    }
    _database->fail(_query->select.code());
    _failed = true;
}

EngStoreDatabase::FolderRows::~FolderRows() = default;

std::optional<EngStoreRow> EngStoreDatabase::FolderRows::next()
{
    if (_failed || !_query)
        return std::nullopt;
    const int code = _query->select.step();
    if (code != SQLITE_ROW) {
        if (code != SQLITE_DONE) {
            _database->fail(code);
            _failed = true;
        }
        // The statement goes at once, so that it holds no snapshot of the file.
        _query.reset();
        return std::nullopt;
    }
    return rowAt(_query->select, _parent);
}

std::optional<EngStoreRow> EngStoreDatabase::readPicture(const QByteArray &parent, const QByteArray &name)
{
    if (!_pictureQuery)
        _pictureQuery = std::make_unique<PictureQuery>(_handle);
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
    row.parent = platform::pathToBytes(FileSystem::cleanAbsolutePath(FileSystem::deletingLastPathComponent(path)));
    row.name = platform::pathToBytes(FileSystem::lastPathComponent(path));
    return row;
}

std::unique_ptr<EngStoreDatabase::FolderRows> EngStoreDatabase::readFolder(const QByteArray &parent)
{
    return std::unique_ptr<FolderRows>(new FolderRows(this, parent));
}

bool EngStoreDatabase::write(const std::vector<EngStoreRow> &puts, const std::vector<EngStoreRow> &removals)
{
    if (!run("BEGIN IMMEDIATE"))
        return false;
    Statement insert(_handle, kInsert);
    Statement remove(_handle, kDelete);
    int code = insert.code() != SQLITE_OK ? insert.code() : remove.code();
    for (auto row = puts.begin(); code == SQLITE_OK && row != puts.end(); ++row) {
        insert.bind(1, row->parent);
        insert.bind(2, row->name);
        insert.bind(3, row->stamp.identity.device);
        insert.bind(4, row->stamp.identity.inode);
        insert.bind(5, row->stamp.size);
        insert.bind(6, row->stamp.modifiedNanoseconds);
        insert.bind(7, row->stamp.changedNanoseconds);
        insert.bind(8, row->fingerprint);
        insert.bind(9, row->resolution.width);
        insert.bind(10, row->resolution.height);
        insert.bind(11, row->signature);
        insert.bind(12, row->histogram);
        insert.bind(13, row->thumbnail);
        insert.bind(14, row->type);
        insert.bind(15, row->facts.pixelHash);
        insert.bind(16, row->facts.colours);
        insert.bind(17, row->facts.quality);
        insert.bind(18, row->facts.cameraMetadata);
        insert.bind(19, row->facts.takenSeconds);
        insert.bind(20, checksum(*row));
        insert.bind(21, row->stamp.contentHash);
        code = insert.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(_handle);
        insert.reset();
    }
    for (auto row = removals.begin(); code == SQLITE_OK && row != removals.end(); ++row) {
        remove.bind(1, row->parent);
        remove.bind(2, row->name);
        code = remove.step() == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(_handle);
        remove.reset();
    }
    if (code == SQLITE_OK && run("COMMIT"))
        return true;
    if (code != SQLITE_OK)
        fail(code);
    sqlite3_exec(_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool EngStoreDatabase::removeAllBut(const QByteArray &folder, bool recursive, const QSet<QByteArray> &found)
{
    const QByteArray below = folder.endsWith(kSeparator) ? folder : folder + kSeparator;
    QByteArray beyond = below;
    beyond.back() = kAfterSeparator;
    std::vector<EngStoreRow> gone;
    {
        Statement select(_handle, kSelectBelow);
        if (select.code() != SQLITE_OK)
            return fail(select.code());
        select.bind(1, folder);
        select.bind(2, std::int64_t{recursive});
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
    return run("DELETE FROM pictures") && run("VACUUM");
}

QString EngStoreDatabase::error() const
{
    return QString::fromUtf8(sqlite3_errstr(_lastFailure));
}

bool EngStoreDatabase::lastFailureIsDamage() const
{
    return isDamage(_lastFailure);
}

void EngStoreDatabase::setRowParts(EngStoreRow *row, const EngStoredPicture &picture)
{
    row->resolution = picture.resolution;
    row->signature = picture.signature;
    row->histogram = encodeHistogram(picture.histogram);
    row->thumbnail = picture.thumbnail;
    row->type = picture.icon.typeName().toUtf8();
    row->facts = EngStoreRow::Facts{picture.facts.pixelHash, static_cast<std::int64_t>(picture.facts.colours),
                                    picture.facts.quality, std::int64_t{picture.facts.cameraMetadata},
                                    picture.facts.takenSeconds};
}

std::optional<EngStoredPicture> EngStoreDatabase::storedPicture(const EngStoreRow &row)
{
    EngStoredPicture picture;
    if (row.checksum != checksum(row) || !decodeHistogram(row.histogram, &picture.histogram)
        || !decodeFacts(row.facts, &picture.facts) || !valuesPossible(row, picture.histogram))
        return std::nullopt;
    picture.signature = row.signature;
    picture.thumbnail = row.thumbnail;
    picture.resolution = row.resolution;
    picture.size = row.stamp.size;
    picture.icon = platform::FileIcon::forTypeName(QString::fromUtf8(row.type));
    return picture;
}

QByteArray EngStoreDatabase::joinedPath(const QByteArray &parent, const QByteArray &name)
{
    return parent.endsWith(kSeparator) ? parent + name : parent + kSeparator + name;
}
