/*
 * Wraps SQLite's C calls so that destructors release the handles and failures travel as result
 * codes. Statements are prepared on an open connection's handle, bound, stepped and read, then
 * reset before the next round. A statement records nothing on the connection: its user hands a
 * failed code to Connection::fail(), which error() then describes.
 */
#include "engine/EngSqlite.h"

#include "platform/Path.h"

#include <sqlite3.h>

namespace EngSqlite {

bool isDamage(int code)
{
    // Extended codes keep the primary one in their low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xff
    // gives 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::shared_ptr<Connection> Connection::open(const QString &location, int busyTimeoutMilliseconds)
{
    std::shared_ptr<Connection> connection(new Connection);
    connection->_openingCode =
        sqlite3_open_v2(platform::pathToBytes(location).constData(), &connection->_handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (connection->_openingCode != SQLITE_OK)
        connection->fail(connection->_openingCode);
    else
        sqlite3_busy_timeout(connection->_handle, busyTimeoutMilliseconds);
    return connection;
}

Connection::~Connection()
{
    // With statements still unfinalised, close_v2 puts off the real close until the last one goes;
    // a null handle does nothing.
    sqlite3_close_v2(_handle);
}

bool Connection::run(const char *sql)
{
    const int code = sqlite3_exec(_handle, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK || fail(code);
}

void Connection::rollBack()
{
    // The result is dropped, so the failure recorded before the rollback stays the one error()
    // describes.
    sqlite3_exec(_handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Connection::fail(int code)
{
    _lastFailure = code;
    return false;
}

QString Connection::error() const
{
    return QString::fromUtf8(sqlite3_errstr(_lastFailure));
}

QString Connection::message() const
{
    return QString::fromUtf8(sqlite3_errmsg(_handle));
}

Statement::Statement(sqlite3 *handle, const QByteArray &sql)
{
    _code = sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &_statement, nullptr);
}

Statement::~Statement()
{
    sqlite3_finalize(_statement);
}

void Statement::bind(int index, const QByteArray &bytes)
{
    sqlite3_bind_blob(_statement, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

void Statement::bind(int index, QByteArray &&bytes)
{
    sqlite3_bind_blob(_statement, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void Statement::bind(int index, double value)
{
    sqlite3_bind_double(_statement, index, value);
}

void Statement::bindInteger(int index, std::int64_t value)
{
    sqlite3_bind_int64(_statement, index, value);
}

int Statement::step()
{
    return sqlite3_step(_statement);
}

void Statement::reset()
{
    // Clearing bindings does not rewind a statement, and SQLite refuses new bindings on one still
    // stepping, so both calls are needed.
    sqlite3_reset(_statement);
    sqlite3_clear_bindings(_statement);
}

QByteArray Statement::bytes(int column) const
{
    // Copied below because SQLite's pointer lasts only until the next step or reset; an empty blob
    // comes as null with length 0.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(_statement, column));
    return QByteArray(data, sqlite3_column_bytes(_statement, column));
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(_statement, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(_statement, column);
}

} // namespace EngSqlite
