// The thin layer between the store and SQLite's C interface.
//
// SQLiteDatabase owns one connection (opened read-write, create, full mutex);
// destroying it closes the connection. SQLiteStatement owns one prepared
// statement while it is in scope. When it goes, a statement made by prepare()
// is reset, its bindings cleared, and kept idle for the next prepare() of the
// same text, because compiling SQL costs more than running a small insert;
// any other statement, or one whose connection is gone, is finalized. So no
// statement runs or holds a lock beyond the call that prepared it, and idle
// ones are finalized before the connection closes. Every SQLite failure becomes
// SQLiteTaskStoreError::sqlite with SQLite's own message (or a fixed text
// where SQLite has none) and its extended result code; after a failure the
// connection stays usable.
//
// The wrapper keeps no state besides the handle and has no lock: the store
// that owns it is used by one thread at a time.
#pragma once

#include "core/store/SQLiteColumnReader.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SQLiteValue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace corvelane {

// The idle statements of one connection (defined with the wrapper).
struct SQLiteStatementPool;
// The connection's current row filter (see SQLiteRowFilter.h).
struct SQLiteRowFilterSlot;

class SQLiteStatement : public SQLiteColumnReader<SQLiteStatement> {
public:
    SQLiteStatement(sqlite3* database, sqlite3_stmt* statement) : database_(database), statement_(statement) {}
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&&) = delete;
    SQLiteStatement(const SQLiteStatement&) = delete;
    ~SQLiteStatement();

    // Binds value i to parameter i + 1.
    void bind(const SQLiteValues& values);
    // Steps once: true for a row, false when done; any other result throws
    // with the connection's message.
    bool step();

    int columnCount() const;
    // Columns are read by the rules of SQLiteColumnReader (isNull, text,
    // optionalText, int64, optionalInt64, real, optionalDouble).
    // The current row as a map from column name to a JSON-ready value
    // (null, integer, double, text); a later duplicate name wins.
    nlohmann::json dictionary() const;

    sqlite3_stmt* handle() const { return statement_; }

private:
    friend class SQLiteDatabase;
    friend class SQLiteColumnReader<SQLiteStatement>;
    SQLiteStatement(sqlite3* database, sqlite3_stmt* statement, std::weak_ptr<SQLiteStatementPool> pool)
        : database_(database), statement_(statement), pool_(std::move(pool)) {}

    bool columnIsNull(int column) const;
    std::optional<std::string_view> columnBytes(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;

    sqlite3* database_;
    sqlite3_stmt* statement_;
    // Where the statement goes back for reuse; empty or expired: finalize.
    std::weak_ptr<SQLiteStatementPool> pool_;
};

class SQLiteDatabase {
public:
    explicit SQLiteDatabase(const std::string& path);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Runs the whole text (several statements allowed), no row callback.
    void execute(const std::string& sql);
    // Prepares, binds, steps once; the statement must finish (a row fails).
    void run(const std::string& sql, const SQLiteValues& values = {});
    // Column 0 of the first row; 0 when there is no row.
    std::int64_t int64(const std::string& sql, const SQLiteValues& values = {});
    // Compiles the first statement of the text and binds the values.
    SQLiteStatement prepare(const std::string& sql, const SQLiteValues& values = {});
    // Rows changed by the last statement on this connection.
    std::int64_t changes() const;

    sqlite3* handle() const { return handle_; }
    SQLiteRowFilterSlot& rowFilterSlot() const { return *rowFilterSlot_; }
    // sqlite3_errmsg of the handle, or "SQLite error." without one.
    std::string lastErrorMessage() const;
    // sqlite3_extended_errcode of the handle (SQLITE_ERROR without one).
    int lastErrorCode() const;
    // Both, as the error every failure of this wrapper throws.
    SQLiteTaskStoreError lastError() const;

private:
    sqlite3* handle_ = nullptr;
    std::shared_ptr<SQLiteStatementPool> pool_;
    // Owned by the connection (freed when SQLite closes it).
    SQLiteRowFilterSlot* rowFilterSlot_ = nullptr;
};

}  // namespace corvelane
