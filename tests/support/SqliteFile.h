#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace testsupport {

// The first column of the first row `sql` gives, read from the file as
// another program sees it; -1 when there is no row.
inline std::int64_t numberInFile(const std::string &path, const char *sql)
{
    sqlite3 *connection = nullptr;
    sqlite3_open(path.c_str(), &connection);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
    const std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return value;
}

} // namespace testsupport
