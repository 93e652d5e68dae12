#pragma once

#include "engine/EngImageSignature.h"
#include "engine/EngStoreRow.h"
#include "platform/FileSystem.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace EngSqlite {
class Connection;
}

// One SQLite connection to the signature store's file, with the few
// statements the store runs. The table's columns, and how each is written
// from and read into an EngStoreRow, are listed once (kColumns in the .cpp):
// a new column is a line there and a field of the row. Every value is bound,
// never spliced into SQL. Not thread-safe: each user holds a connection of
// its own.
class EngStoreDatabase {
public:
    // Bump when the table changes; a file of a newer format is left alone.
    // 2: the file's type is kept. 3: the picture's facts, and a hash of the
    // file's ends where its change time cannot be trusted, are kept. 4: the
    // colour counts as the records hold them (EngCompactHistogram).
    static constexpr int kFormatVersion = 4;
    // Another connection's lock is waited for this long, then the work is given up.
    static constexpr int kBusyTimeoutMilliseconds = 200;
    // What a command the user gave waits instead: the scan's writer may hold
    // the file for a while after a scan, and the command must not fail for it.
    static constexpr int kCommandBusyTimeoutMilliseconds = 10000;

    enum class Opening { Opened, Damaged, Newer, Failed };
    struct Opened {
        std::unique_ptr<EngStoreDatabase> database;
        Opening outcome = Opening::Failed;
        QString error; // why it failed, for the log
    };
    // Opens or creates the file and its table. A file that is no SQLite
    // database (or a damaged one) reports Damaged; the caller sets it aside.
    static Opened open(const QString &location, int busyTimeoutMilliseconds = kBusyTimeoutMilliseconds);

    ~EngStoreDatabase();
    EngStoreDatabase(const EngStoreDatabase &) = delete;
    EngStoreDatabase &operator=(const EngStoreDatabase &) = delete;

    // Each of these returns false when SQLite failed; error() says why.

    // The rows of a folder's direct children, from one query, read one at a
    // time as they are asked for; storedPicture() checks their values. It
    // shares its database's connection, which stays open for as long as
    // either is kept, whichever goes first. The two use that one connection:
    // they are used on one thread at a time, together.
    class FolderRows {
    public:
        ~FolderRows();
        FolderRows(const FolderRows &) = delete;
        FolderRows &operator=(const FolderRows &) = delete;
        // The next row; none after the last, or when SQLite failed.
        std::optional<EngStoreRow> next();
        bool failed() const { return _failed; }
        // Why the reading failed, and whether that says the file is damaged.
        QString error() const;
        bool failureIsDamage() const;

    private:
        friend class EngStoreDatabase;
        struct Query;
        FolderRows(std::shared_ptr<EngSqlite::Connection> connection, QByteArray parent);

        std::shared_ptr<EngSqlite::Connection> _connection;
        QByteArray _parent;
        std::unique_ptr<Query> _query; // none once every row is read
        bool _failed = false;
    };
    std::unique_ptr<FolderRows> readFolder(const QByteArray &parent);
    // The row of one file; none when there is none, or when SQLite failed
    // (then error() says why). Its statement is prepared once per connection:
    // a scan may ask for many single rows.
    std::optional<EngStoreRow> readPicture(const QByteArray &parent, const QByteArray &name);
    // Everything below, in one transaction; `numbers`, when given, gets the
    // number of each put's row, in their order.
    bool write(const std::vector<EngStoreRow> &puts, const std::vector<EngStoreRow> &removals,
               std::vector<std::int64_t> *numbers = nullptr);
    // Removes the rows of the folder's files (and, when recursive, of every
    // folder below it) whose paths are not among `found`.
    bool removeAllBut(const QByteArray &folder, bool recursive, const QSet<QByteArray> &found);
    // Removes every row and gives the space back.
    bool removeAll();

    QString error() const;
    // The connection, for the tables kept beside the pictures' (see
    // EngNotDuplicates). It goes with the database.
    EngSqlite::Connection &connection() const { return *_connection; }
    // Whether the last failure says the file is damaged.
    bool lastFailureIsDamage() const;

    // A record's parts as a row holds them, and back; none when the row's
    // values do not match the checksum read with them or its histogram does
    // not decode.
    static void setRowParts(EngStoreRow *row, const EngStoredPicture &picture);
    static std::optional<EngStoredPicture> storedPicture(const EngStoreRow &row);

    // A row of the file at that path, with nothing but its place: its
    // folder's and its name's bytes.
    static EngStoreRow rowFor(const QString &path);
    // The bytes of a folder as the rows of its files hold them.
    static QByteArray folderKey(const QString &folder);
    // The path of a file in a folder, as the store keys it.
    static QByteArray joinedPath(const QByteArray &parent, const QByteArray &name);

private:
    explicit EngStoreDatabase(std::shared_ptr<EngSqlite::Connection> connection);
    int userVersion(bool *ok);
    bool createTable();
    bool fail(int code);

    struct PictureQuery;
    std::shared_ptr<EngSqlite::Connection> _connection; // shared with the FolderRows it gives
    std::unique_ptr<PictureQuery> _pictureQuery;          // prepared when first asked
};
