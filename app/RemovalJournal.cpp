/*
 * Keeps removals and their pictures in two SQLite tables, so that a picture can be followed from
 * planned to where it ended up. begin() writes a removal as not completed, with its pictures
 * Planned; complete() or, after a crash, completeInterrupted() gives them their final states
 * through settle(), and removals() lists the completed ones. Each call that needs the file opens a
 * Connection, which creates, upgrades or sets aside the file before the call's own statements run.
 * The SQL for the entry columns is built from forEachEntryField(), so column names, parameter
 * numbers and reads stay in step.
 */
#include "RemovalJournal.h"

#include "engine/EngSqlite.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "platform/TrashInfoFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>

namespace {

using platform::Trash;

// Added to the whole file name, so removals.sqlite becomes removals.sqlite.damaged; a file set
// aside later replaces an earlier one of that name.
const char kSetAsideSuffix[] = ".damaged";
const char *const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// The Trash entry's fields as the picture table's columns: each is named,
// typed, written and read from this one list, so the journal keeps all that
// an entry holds.
template <typename Entry, typename Visit>
void forEachEntryField(Entry &entry, Visit &&visit)
{
    // The order here fixes the parameter numbers and result positions in every statement below.
    // The order of the columns in the file does not matter, since the statements name them: a new
    // field may go anywhere in this list.
    visit("original_path", entry.originalPath);
    visit("file_path", entry.filePath);
    visit("info_path", entry.infoPath);
    // Which file the entry is: Undo puts back only that very file.
    visit("trashed_device", entry.stamp.identity.device);
    visit("trashed_inode", entry.stamp.identity.inode);
    visit("trashed_size", entry.stamp.size);
    visit("trashed_modified", entry.stamp.modifiedNanoseconds);
    visit("trashed_changed", entry.stamp.changedNanoseconds);
    visit("trashed_content_hash", entry.stamp.contentHash);
}

// Paths are BLOBs because they are stored as the bytes pathToBytes() gives, not as text. An entry
// field of any other kind stops the build here, before it could be stored wrongly.
template <typename Field>
constexpr const char *columnType()
{
    if constexpr (std::is_same_v<Field, QString>) {
        return "BLOB";
    } else {
        static_assert(std::is_integral_v<Field>, "an entry field is a path or a number");
        return "INTEGER";
    }
}

// ", original_path BLOB NOT NULL, file_path BLOB NOT NULL, …".
QByteArray entryColumnDefinitions()
{
    // The empty entry only supplies the field types. Each definition begins with a comma, so the
    // result can follow the fixed columns in createTables() directly.
    QByteArray columns;
    Trash::Entry entry;
    forEachEntryField(entry, [&columns](const char *name, const auto &field) {
        columns += QByteArray(", ") + name + ' ' + columnType<std::decay_t<decltype(field)>>() + " NOT NULL";
    });
    return columns;
}

// "original_path, file_path, …".
QByteArray entryColumnNames()
{
    QByteArrayList names;
    Trash::Entry entry;
    forEachEntryField(entry, [&names](const char *name, const auto &) { names.append(name); });
    return names.join(", ");
}

// "original_path = ?3, file_path = ?4, …" for the parameters from `first` on.
QByteArray entryAssignments(int first)
{
    // `first` is this function's own copy, counted up once per field: from 3, the nine fields take
    // ?3 to ?11.
    QByteArrayList assignments;
    Trash::Entry entry;
    forEachEntryField(entry, [&assignments, &first](const char *name, const auto &) {
        assignments.append(name + QByteArray(" = ?") + QByteArray::number(first++));
    });
    return assignments.join(", ");
}

// Counted by walking the list, so insertPicture() has as many placeholders as there are names when
// a field is added.
int entryFieldCount()
{
    int count = 0;
    Trash::Entry entry;
    forEachEntryField(entry, [&count](const char *, const auto &) { ++count; });
    return count;
}

// Tables, index and format number are written in one transaction. A crash in between leaves
// user_version at 0 and no tables, so the next opening simply creates them again.
QByteArray createTables()
{
    return "BEGIN IMMEDIATE;"
           "CREATE TABLE removals (id INTEGER PRIMARY KEY, started INTEGER NOT NULL, to_trash INTEGER NOT NULL, "
           "completed INTEGER NOT NULL, moved_to BLOB NOT NULL);"
           "CREATE TABLE pictures (id INTEGER PRIMARY KEY, removal INTEGER NOT NULL, size INTEGER NOT NULL, "
           "state INTEGER NOT NULL"
        + entryColumnDefinitions()
        + ");"
          "CREATE INDEX pictures_of_removal ON pictures (removal);"
          "PRAGMA user_version = "
        + QByteArray::number(RemovalJournal::kFormatVersion) + ";COMMIT;";
}

// A new id is one above the largest in the table, so descending ids give the latest removal first,
// even if the clock was set back. ?1 chooses between completed removals (1) and those still open
// or cut short (0).
QByteArray selectRemovals()
{
    return "SELECT id, started, to_trash, completed, moved_to FROM removals WHERE completed = ?1 ORDER BY id DESC";
}

// read() relies on these positions: 0 id, 1 size, 2 state, and the entry from 3 on. Ordering by id
// keeps the pictures in the order begin() was given them.
QByteArray selectPictures()
{
    return "SELECT id, size, state, " + entryColumnNames() + " FROM pictures WHERE removal = ?1 ORDER BY id";
}

// The entry's parameters start at ?4, after removal, size and state: with nine fields the last is
// ?12. begin() binds by the same numbers.
QByteArray insertPicture()
{
    QByteArray values = "?1, ?2, ?3";
    for (int column = 0; column < entryFieldCount(); ++column)
        values += ", ?" + QByteArray::number(column + 4);
    return "INSERT INTO pictures (removal, size, state, " + entryColumnNames() + ") VALUES (" + values + ")";
}

// State is ?1 and the picture's id ?2, so the entry starts at ?3, where settle() binds it.
QByteArray updatePicture()
{
    return "UPDATE pictures SET state = ?1, " + entryAssignments(3) + " WHERE id = ?2";
}

using EngSqlite::Statement;

// Binds the entry's fields from `first` on.
void bindEntry(Statement &statement, int first, const Trash::Entry &entry)
{
    // Walks the fields in the order in which the SQL was numbered, so the caller need only know
    // where the entry begins. Paths go in as bytes, numbers as they are.
    forEachEntryField(entry, [&statement, &first](const char *, const auto &field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, QString>)
            statement.bind(first++, platform::pathToBytes(field));
        else
            statement.bind(first++, field);
    });
}

// The entry's fields, from column `first` on.
Trash::Entry entryAt(const Statement &statement, int first)
{
    // The reverse of bindEntry(): the statement must have selected entryColumnNames() as one run
    // starting at `first`.
    Trash::Entry entry;
    forEachEntryField(entry, [&statement, &first](const char *, auto &field) {
        using Field = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<Field, QString>)
            field = platform::pathFromBytes(statement.bytes(first++));
        else
            statement.read(first++, &field);
    });
    return entry;
}

// A picture's new state and entry, by its id.
struct Settled {
    // The row id in the picture table, not a position in the removal's list.
    std::int64_t picture = 0;
    RemovalJournal::PictureState state = RemovalJournal::PictureState::Planned;
    Trash::Entry entry;
};

} // namespace

// One open connection to the journal's file, with its tables ready. A
// damaged file, or one whose tables are not the journal's, is set aside as
// the signature store does, and a new journal started in its place.
class RemovalJournal::Connection {
public:
    // Tries at most twice. Only a failure marked as damage leads to the second try, which then
    // finds no file and starts a new journal; a newer format or a folder that cannot be made
    // leaves the file where it is.
    static std::unique_ptr<Connection> open(const QString &location, QString *error)
    {
        bool damaged = false;
        std::unique_ptr<Connection> connection = tryOpen(location, error, &damaged);
        if (connection || !damaged)
            return connection;
        setAside(location);
        return tryOpen(location, error, &damaged);
    }
    sqlite3 *handle() const { return _connection->handle(); }
    QString message() const { return _connection->message(); }
    bool run(const char *sql) { return _connection->run(sql); }
    void rollBack() { _connection->rollBack(); }

private:
    explicit Connection(std::shared_ptr<EngSqlite::Connection> connection) : _connection(std::move(connection)) {}

    // *damaged tells whether it failed because the file is damaged.
    static std::unique_ptr<Connection> tryOpen(const QString &location, QString *error, bool *damaged)
    {
        // SQLite makes a missing file but not a missing folder. mkpath() also succeeds when the
        // folder is already there.
        if (!QDir().mkpath(QFileInfo(location).absolutePath())) {
            *error = QStringLiteral("its folder cannot be made");
            return nullptr;
        }
        // The constructor is private, so std::make_unique could not call it.
        std::unique_ptr<Connection> connection(
            new Connection(EngSqlite::Connection::open(location, kBusyTimeoutMilliseconds)));
        // Leaves *damaged as it was, so a file that merely cannot be opened is not set aside.
        if (connection->_connection->openingCode() != SQLITE_OK) {
            *error = connection->message();
            return nullptr;
        }
        if (!connection->prepareTables(error, damaged))
            return nullptr;
        return connection;
    }

    // Brings the file to the current format: 0 gets the tables, 1 gains moved_to, a higher number
    // than ours is refused. Then the entry columns are filled up and the statements tried, so
    // callers can prepare theirs without checking the tables first.
    bool prepareTables(QString *error, bool *damaged)
    {
        Statement version(handle(), "PRAGMA user_version");
        const int code = version.code() == SQLITE_OK ? version.step() : version.code();
        if (code != SQLITE_ROW)
            return failed(code, error, damaged);
        const std::int64_t format = version.integer(0);
        // Must come before anything that writes. *damaged stays false, so open() gives up and
        // leaves the newer file untouched.
        if (format > kFormatVersion) {
            *error = QStringLiteral("it was written by a newer version (format %1)").arg(format);
            return false;
        }
        // A file just made has user_version 0. The code and message are taken before rollBack(),
        // which runs on the same connection and may replace them.
        if (format == 0 && !run(createTables().constData())) {
            const int created = sqlite3_errcode(handle());
            const bool ok = failed(created, error, damaged);
            rollBack();
            return ok;
        }
        // A file created just above passes through unchanged: its format is not 1, and its columns
        // came from the same list.
        if ((format == 1 && !addMovedToColumn()) || !addMissingEntryColumns())
            return failed(sqlite3_errcode(handle()), error, damaged);
        // Tables the statements do not fit are no journal of ours.
        for (const QByteArray &sql : {selectRemovals(), selectPictures(), insertPicture(), updatePicture()}) {
            // Preparing compiles the statement against the tables without running it, so a missing
            // table or column shows here and no row is touched.
            Statement statement(handle(), sql);
            if (statement.code() != SQLITE_OK) {
                *damaged = true;
                *error = message();
                return false;
            }
        }
        return true;
    }

    // A journal of the first format knew only the Trash and deletion: its
    // removals moved nothing to a folder.
    bool addMovedToColumn()
    {
        // SQLite adds a NOT NULL column only with a default, and the empty blob reads back as an
        // empty movedTo. The format number changes in the same transaction; otherwise a crash
        // between the two would make the next opening add the column a second time and fail.
        const QByteArray sql = "BEGIN IMMEDIATE;"
                               "ALTER TABLE removals ADD COLUMN moved_to BLOB NOT NULL DEFAULT x'';"
                               "PRAGMA user_version = "
            + QByteArray::number(kFormatVersion) + ";COMMIT;";
        if (run(sql.constData()))
            return true;
        // A script that fails midway can leave its transaction open.
        rollBack();
        return false;
    }

    // A journal written before the Trash entry had some field gains its
    // column, empty for the removals it holds, which it keeps listing.
    bool addMissingEntryColumns()
    {
        // Column 1 of table_info is the column's name. The columns are compared at every opening
        // rather than by format number, so an upgrade that stopped after some of them goes on with
        // the rest next time.
        QByteArrayList columns;
        Statement info(handle(), "PRAGMA table_info(pictures)");
        while (info.step() == SQLITE_ROW)
            columns.append(info.bytes(1));
        // No table at all is no journal of ours: the checks that follow say so.
        if (columns.isEmpty())
            return true;
        bool added = true;
        Trash::Entry entry;
        forEachEntryField(entry, [this, &columns, &added](const char *name, const auto &field) {
            using Field = std::decay_t<decltype(field)>;
            // This return skips one field, not the walk. After a failed ALTER the remaining fields
            // are passed over, so the connection's last error is still the one that stopped it.
            if (!added || columns.contains(name))
                return;
            // A missing trashed_size, for example, is added as INTEGER NOT NULL DEFAULT 0, a
            // missing path as BLOB NOT NULL DEFAULT x''.
            const QByteArray sql = QByteArray("ALTER TABLE pictures ADD COLUMN ") + name + ' ' + columnType<Field>()
                + " NOT NULL DEFAULT " + (std::is_same_v<Field, QString> ? "x''" : "0");
            added = run(sql.constData());
        });
        return added;
    }

    // Returns false every time, so that a caller can return it directly. Call it before anything
    // else runs on the connection, as message() tells of the latest error.
    bool failed(int code, QString *error, bool *damaged)
    {
        *damaged = EngSqlite::isDamage(code);
        *error = message();
        return false;
    }

    // Called once tryOpen() has let go of its connection. The damaged file is kept under its new
    // name, but its companions are removed: SQLite finds them by name and could apply an old
    // -journal or -wal to the new database.
    static void setAside(const QString &location)
    {
        const QByteArray path = platform::pathToBytes(location);
        const QByteArray aside = path + kSetAsideSuffix;
        std::rename(path.constData(), aside.constData());
        for (const char *suffix : kCompanionSuffixes)
            std::remove((path + suffix).constData());
        platform::log(QStringLiteral("Removal history [%1] is damaged; set aside as [%2], starting afresh")
                          .arg(location, platform::pathFromBytes(aside)));
    }

    std::shared_ptr<EngSqlite::Connection> _connection;
};

namespace {

// Writes the settled pictures, drops those still planned (they stayed where
// they were) and completes the removal, or drops it when nothing is left.
// The caller has begun a transaction.
bool settle(sqlite3 *handle, std::int64_t removal, const std::vector<Settled> &settled)
{
    // One prepared statement serves all pictures; it must be reset after each step before it can
    // be bound again.
    Statement update(handle, updatePicture());
    for (const Settled &picture : settled) {
        update.bind(1, static_cast<int>(picture.state));
        update.bind(2, picture.picture);
        bindEntry(update, 3, picture.entry);
        if (update.step() != SQLITE_DONE)
            return false;
        update.reset();
    }
    // The order matters. The updates above have taken the settled pictures out of Planned, so this
    // deletes only those that stayed; the removal goes only if no picture is left, and the last
    // statement then matches no row, which is no error. Of three pictures with two settled, one
    // row is deleted and the removal completed; with none settled, all three rows and the removal
    // go.
    const QByteArray dropStayed = "DELETE FROM pictures WHERE removal = ?1 AND state = "
        + QByteArray::number(static_cast<int>(RemovalJournal::PictureState::Planned));
    for (const QByteArray &sql : {dropStayed,
                                  QByteArray("DELETE FROM removals WHERE id = ?1 AND NOT EXISTS "
                                             "(SELECT 1 FROM pictures WHERE removal = ?1)"),
                                  QByteArray("UPDATE removals SET completed = 1 WHERE id = ?1")}) {
        Statement statement(handle, sql);
        statement.bind(1, removal);
        if (statement.step() != SQLITE_DONE)
            return false;
    }
    return true;
}

// What became of a planned picture of a removal a crash cut short.
std::optional<Settled> settledFromTrash(const RemovalJournal::Removal &removal,
                                        const RemovalJournal::Picture &picture)
{
    using platform::FileSystem;
    // Answers none for a picture that stayed, which leaves it Planned for settle() to drop.
    const QString path = picture.entry.originalPath;
    // The Trash records the path with its folders' links resolved.
    const auto folder = FileSystem::realPath(FileSystem::deletingLastPathComponent(path));
    // Only the folder is resolved, as the picture itself may be gone. With /a/link leading to /b,
    // /a/link/p.jpg is looked for as /b/p.jpg; a folder that cannot be resolved leaves the path as
    // recorded.
    const QString recorded = folder ? FileSystem::appendingPathComponent(*folder, FileSystem::lastPathComponent(path))
                                    : path;
    // Info files keep whole seconds.
    const QDateTime since = QDateTime::fromSecsSinceEpoch(removal.started.toSecsSinceEpoch());
    // The Trash is asked before the path, since another file may have taken the name after the
    // picture went. A removal started at 10:00:05.700 looks from 10:00:05, or an entry made in
    // that same second would seem older than the removal.
    if (removal.toTrash) {
        if (const auto entry = platform::TrashInfoFiles::latestEntryFrom(recorded, since))
            return Settled{picture.id, RemovalJournal::PictureState::InTrash, *entry};
    }
    if (FileSystem::nameExists(path))
        return std::nullopt;
    // A move records where each picture was to go; one that found the name
    // taken went under another, which is not looked for.
    if (!removal.movedTo.isEmpty()) {
        // begin() stored the target as the entry's filePath, with an empty stamp. The stamp read
        // now completes the entry, as complete() would have done with the outcome's own.
        const auto stamp = FileSystem::nameStamp(picture.entry.filePath);
        if (!stamp)
            return Settled{picture.id, RemovalJournal::PictureState::Lost, picture.entry};
        platform::Trash::Entry moved = picture.entry;
        moved.stamp = *stamp;
        return Settled{picture.id, RemovalJournal::PictureState::Moved, moved};
    }
    // Reached when the picture is neither at its path nor, for a removal to the Trash, found
    // there, and no folder was named.
    return Settled{picture.id,
                   removal.toTrash ? RemovalJournal::PictureState::Lost : RemovalJournal::PictureState::Deleted,
                   picture.entry};
}

} // namespace

QString RemovalJournal::defaultLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/dupfinder/removals.sqlite");
}

// Only keeps the path; the file is first opened, and made if need be, by the first call that uses
// it.
RemovalJournal::RemovalJournal(QString location) : _location(std::move(location)) {}

// The removal and all its pictures are written in one transaction: when none is returned, no part
// of the removal is recorded.
std::optional<std::int64_t> RemovalJournal::begin(bool toTrash, const std::vector<Planned> &pictures,
                                                  const QString &movedTo)
{
    const auto connection = Connection::open(_location, &_error);
    if (!connection)
        return std::nullopt;
    sqlite3 *handle = connection->handle();
    // IMMEDIATE takes the write lock at the start, so a wait for another process happens here and
    // not halfway through the inserts.
    if (!connection->run("BEGIN IMMEDIATE")) {
        _error = connection->message();
        return std::nullopt;
    }
    Statement removal(handle,
                      "INSERT INTO removals (started, to_trash, completed, moved_to) VALUES (?1, ?2, 0, ?3)");
    // Milliseconds, as read() expects; settledFromTrash() cuts them to whole seconds itself.
    removal.bind(1, QDateTime::currentMSecsSinceEpoch());
    removal.bind(2, toTrash);
    removal.bind(3, platform::pathToBytes(movedTo));
    bool written = removal.step() == SQLITE_DONE;
    // Must be read before the pictures are inserted, as each insert replaces it.
    const std::int64_t id = sqlite3_last_insert_rowid(handle);
    Statement insert(handle, insertPicture());
    for (auto picture = pictures.begin(); written && picture != pictures.end(); ++picture) {
        insert.bind(1, id);
        insert.bind(2, picture->size);
        insert.bind(3, static_cast<int>(PictureState::Planned));
        // The target is empty unless the pictures move to a folder. Info path and stamp stay empty
        // until the removal is completed.
        bindEntry(insert, 4, Trash::Entry{picture->path, picture->target, {}, {}});
        written = insert.step() == SQLITE_DONE;
        insert.reset();
    }
    if (written && connection->run("COMMIT"))
        return id;
    _error = connection->message();
    connection->rollBack();
    return std::nullopt;
}

// Pictures without an outcome stay Planned and are dropped by settle(); with no outcomes at all
// the whole removal goes.
bool RemovalJournal::complete(std::int64_t removal, const std::vector<Outcome> &outcomes)
{
    // Reads only removals not yet completed, so a second call for the same removal ends in the
    // error below.
    const auto started = read(false);
    if (!started)
        return false;
    const auto found = std::find_if(started->begin(), started->end(),
                                    [removal](const Removal &each) { return each.id == removal; });
    if (found == started->end()) {
        _error = QStringLiteral("the removal is not in it");
        return false;
    }
    std::vector<Settled> settled;
    for (const Outcome &outcome : outcomes) {
        // Outcomes are matched by exact path, so they must name it as begin() was given it. A path
        // that was not planned is passed over.
        const auto picture = std::find_if(found->pictures.begin(), found->pictures.end(), [&](const Picture &each) {
            return each.entry.originalPath == outcome.path;
        });
        if (picture == found->pictures.end())
            continue;
        // The removal's folder decides between the two states for a picture that has an entry. One
        // without an entry is Deleted and keeps its planned entry, so its original path can still
        // be shown.
        const PictureState kept = found->movedTo.isEmpty() ? PictureState::InTrash : PictureState::Moved;
        settled.push_back(outcome.entry ? Settled{picture->id, kept, *outcome.entry}
                                        : Settled{picture->id, PictureState::Deleted, picture->entry});
    }
    const auto connection = Connection::open(_location, &_error);
    if (!connection)
        return false;
    // Stops at the first step that fails. The rollback then leaves the removal uncompleted with
    // its pictures Planned, which is what completeInterrupted() looks for.
    if (connection->run("BEGIN IMMEDIATE") && settle(connection->handle(), removal, settled)
        && connection->run("COMMIT"))
        return true;
    _error = connection->message();
    connection->rollBack();
    return false;
}

// A removal still under way looks the same in the file as one cut short, so this must run before
// any removal begins.
std::optional<int> RemovalJournal::completeInterrupted()
{
    const auto started = read(false);
    if (!started)
        return std::nullopt;
    if (started->empty())
        return 0;
    const auto connection = Connection::open(_location, &_error);
    if (!connection)
        return std::nullopt;
    // Each removal has its own transaction, so a failure keeps those completed before it, and the
    // next call takes up the rest. The file system is searched before the transaction begins,
    // which keeps the write lock short.
    for (const Removal &removal : *started) {
        std::vector<Settled> settled;
        for (const Picture &picture : removal.pictures) {
            if (picture.state != PictureState::Planned)
                continue;
            if (auto outcome = settledFromTrash(removal, picture))
                settled.push_back(std::move(*outcome));
        }
        if (!connection->run("BEGIN IMMEDIATE") || !settle(connection->handle(), removal.id, settled)
            || !connection->run("COMMIT")) {
            _error = connection->message();
            connection->rollBack();
            return std::nullopt;
        }
    }
    // Counts every removal that was open, including those dropped because all their pictures had
    // stayed.
    return int(started->size());
}

std::optional<std::vector<RemovalJournal::Removal>> RemovalJournal::removals()
{
    return read(true);
}

// The removals are all read first, then the pictures of each with one statement bound anew.
std::optional<std::vector<RemovalJournal::Removal>> RemovalJournal::read(bool completed)
{
    const auto connection = Connection::open(_location, &_error);
    if (!connection)
        return std::nullopt;
    std::vector<Removal> removals;
    Statement select(connection->handle(), selectRemovals());
    select.bind(1, completed);
    // Carries the last result through both loops. Only SQLITE_DONE at the end gives a list, so an
    // error midway never passes for a shorter history; an empty journal gives an empty list, not
    // none.
    int code;
    while ((code = select.step()) == SQLITE_ROW)
        removals.push_back({select.integer(0), QDateTime::fromMSecsSinceEpoch(select.integer(1)),
                            select.integer(2) != 0, select.integer(3) != 0, platform::pathFromBytes(select.bytes(4)), {}});
    Statement pictures(connection->handle(), selectPictures());
    for (auto removal = removals.begin(); code == SQLITE_DONE && removal != removals.end(); ++removal) {
        // The member order of Picture differs from the column order: the entry comes from column 3
        // on, the size from 1 and the state from 2.
        pictures.bind(1, removal->id);
        while ((code = pictures.step()) == SQLITE_ROW)
            removal->pictures.push_back({pictures.integer(0), entryAt(pictures, 3), std::uint64_t(pictures.integer(1)),
                                         static_cast<PictureState>(pictures.integer(2))});
        pictures.reset();
    }
    if (code == SQLITE_DONE)
        return removals;
    _error = connection->message();
    return std::nullopt;
}

// Changes all the pictures or none. Only the state is written, so the entry keeps its paths; an id
// that is not in the table matches no row and does not count as a failure.
bool RemovalJournal::setState(const std::vector<std::int64_t> &pictures, PictureState state)
{
    const auto connection = Connection::open(_location, &_error);
    if (!connection)
        return false;
    if (!connection->run("BEGIN IMMEDIATE")) {
        _error = connection->message();
        return false;
    }
    Statement update(connection->handle(), "UPDATE pictures SET state = ?1 WHERE id = ?2");
    for (const std::int64_t picture : pictures) {
        update.bind(1, static_cast<int>(state));
        update.bind(2, picture);
        if (update.step() != SQLITE_DONE) {
            // Taken before rollBack(), which may replace the connection's message.
            _error = connection->message();
            connection->rollBack();
            return false;
        }
        update.reset();
    }
    if (connection->run("COMMIT"))
        return true;
    _error = connection->message();
    connection->rollBack();
    return false;
}
