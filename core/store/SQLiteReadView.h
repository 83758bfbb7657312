// SQLiteReadView: the store's connection as code outside the store may use
// it, for reads only.
//
// Services read inside the store's write transactions, so they need the same
// connection, yet every write must go through the store's operations, which
// record the change. The view compiles a statement and refuses it unless
// SQLite says it cannot change the database (sqlite3_stmt_readonly), so a
// write cannot slip through at run time; nothing is stepped before the check.
// Transaction control and ATTACH/DETACH, which SQLite counts as read-only,
// are refused too: they would end or change the store's own transaction.
//
// A view borrows the store's connection: it must not outlive the store and
// is used on the store's thread only.
#pragma once

#include "core/store/SQLiteDatabase.h"

#include <cstdint>
#include <string>

namespace corvelane {

class SQLiteReadView {
public:
    explicit SQLiteReadView(SQLiteDatabase& database) : database_(&database) {}

    // As SQLiteDatabase::prepare, for a statement that only reads; any other
    // (and transaction control) fails with SQLiteTaskStoreError::sqlite
    // (SQLITE_READONLY).
    SQLiteStatement prepare(const std::string& sql, const SQLiteValues& values = {}) const;
    // Column 0 of the first row; 0 when there is no row.
    std::int64_t int64(const std::string& sql, const SQLiteValues& values = {}) const;

private:
    SQLiteDatabase* database_;
};

}  // namespace corvelane
