#pragma once

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The little of SQLite that the program's files (the signature store, the
// removal history) use: a connection that closes when its last holder lets it
// go, and prepared statements over it. Neither is thread-safe: each thread
// that uses a file holds a connection of its own.
namespace EngSqlite {

// Whether an SQLite result code says the file is damaged (or no database).
bool isDamage(int code);

// One connection to a database file, with the last failure that its users
// recorded. Shared: whatever reads through it (a statement left stepping
// over a folder's rows, say) keeps it open, whatever goes first.
class Connection {
public:
    // Opens the file, creating it when missing, for this thread's use. Always
    // a connection: when it could not be opened, its failure says why.
    static std::shared_ptr<Connection> open(const QString &location, int busyTimeoutMilliseconds);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return _handle; }
    // SQLITE_OK once open.
    int openingCode() const { return _openingCode; }

    // Runs statements that return no rows; false (the failure recorded) when one failed.
    bool run(const char *sql);
    // Undoes the transaction begun, after a failure.
    void rollBack();
    // Runs `change` in one immediate transaction: kept whole when it returns
    // true, else rolled back with *error saying why.
    template <typename Change>
    bool inTransaction(QString *error, Change change)
    {
        const bool begun = run("BEGIN IMMEDIATE");
        if (begun && change() && run("COMMIT"))
            return true;
        *error = message();
        if (begun)
            rollBack();
        return false;
    }
    // Records why the last thing done failed; always false.
    bool fail(int code);
    bool lastFailureIsDamage() const { return isDamage(_lastFailure); }
    // The recorded failure's description.
    QString error() const;
    // SQLite's own message about the last call on the connection, more
    // precise than error() right after the call.
    QString message() const;

private:
    Connection() = default;
    sqlite3 *_handle = nullptr;
    int _openingCode = 0;
    int _lastFailure = 0;
};

// A prepared statement, finalised when it goes.
class Statement {
public:
    Statement(sqlite3 *handle, const QByteArray &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // SQLITE_OK once prepared, else why it could not be.
    int code() const { return _code; }

    // Bytes bound by reference must stay until the statement is reset; a
    // temporary's bytes are copied.
    void bind(int index, const QByteArray &bytes);
    void bind(int index, QByteArray &&bytes);
    void bind(int index, double value);
    // Every integer as SQLite's 64 bits; unsigned ones keep their bits.
    template <std::integral Integer>
    void bind(int index, Integer value)
    {
        bindInteger(index, static_cast<std::int64_t>(value));
    }

    int step();
    // Ready to step again, its bindings cleared.
    void reset();

    QByteArray bytes(int column) const;
    std::int64_t integer(int column) const;
    std::uint64_t unsignedInteger(int column) const { return static_cast<std::uint64_t>(integer(column)); }
    double real(int column) const;
    // A column into a value of its type.
    void read(int column, QByteArray *bytes) const { *bytes = this->bytes(column); }
    void read(int column, double *value) const { *value = real(column); }
    template <std::integral Integer>
    void read(int column, Integer *value) const
    {
        *value = static_cast<Integer>(integer(column));
    }

private:
    void bindInteger(int index, std::int64_t value);

    sqlite3_stmt *_statement = nullptr;
    int _code = 0;
};

} // namespace EngSqlite
