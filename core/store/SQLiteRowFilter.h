// A row test written in C++ that a statement of one connection can call.
//
// Every connection has the SQL function corvelane_row_filter(...). While a
// SQLiteRowFilter is in scope on that connection, a call of the function
// hands its arguments to the filter and is true (1) or false (0) as the
// filter says; with no filter in scope the call fails. Putting the test in the
// statement's WHERE clause lets SQLite sort and return only the rows that pass
// instead of every row. Scopes nest: the inner filter answers until it goes.
//
// A filter that throws stops the statement; its own exception is the one the
// caller sees (through rethrowFailure). The filter must not use the
// connection it is called from. The function is direct-only, so triggers and
// views in the file cannot call it.
//
// Used by the thread that owns the connection, like the connection itself.
#pragma once

#include "core/store/SQLiteColumnReader.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_value;

namespace corvelane {

class SQLiteDatabase;
struct SQLiteRowFilterSlot;

// The arguments of one call, read by the rules of SQLiteStatement's columns:
// text is UTF-8 repaired; NULL reads "" (required) or absent (optional).
class SQLiteArguments : public SQLiteColumnReader<SQLiteArguments> {
public:
    SQLiteArguments(sqlite3_value** values, int count) : values_(values), count_(count) {}

    // Arguments are read by the rules of SQLiteColumnReader.
    int count() const { return count_; }

private:
    friend class SQLiteColumnReader<SQLiteArguments>;
    bool columnIsNull(int index) const;
    std::optional<std::string_view> columnBytes(int index) const;
    std::int64_t columnInt64(int index) const;
    double columnDouble(int index) const;

    sqlite3_value** values_;
    int count_;
};

class SQLiteRowFilter {
public:
    using Test = std::function<bool(const SQLiteArguments&)>;

    SQLiteRowFilter(SQLiteDatabase& database, Test test);
    ~SQLiteRowFilter();
    SQLiteRowFilter(const SQLiteRowFilter&) = delete;
    SQLiteRowFilter& operator=(const SQLiteRowFilter&) = delete;

    // After a statement failed: throws what the filter threw, if it threw.
    void rethrowFailure() const;

private:
    friend struct SQLiteRowFilterSlot;
    SQLiteRowFilterSlot& slot_;
    Test test_;
    SQLiteRowFilter* previous_;
    mutable std::exception_ptr failure_;
};

// Adds the function to a newly opened connection; SQLite owns the returned
// slot and frees it when the connection is finally closed.
SQLiteRowFilterSlot* installRowFilterFunction(sqlite3* handle);

}  // namespace corvelane
