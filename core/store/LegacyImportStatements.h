// ImportStatementCache keeps the prepared statements of the import path for
// the life of a store, so that a commit of a hundred thousand rows compiles
// each of its few statements once instead of once a row. Compiling costs more
// than running these statements.
//
// A statement is lent out freshly bound and is reset when the lease ends, so
// no statement of the cache stays active between uses. A lease must end
// before the same SQL text is asked for again (the import path is flat). A
// reset statement holds no lock and blocks neither commit, rollback nor
// schema changes (SQLite recompiles it when the schema changed).
// The cache must be destroyed before its connection: SQLiteTaskStore declares
// it after the connection, so its statements are finalised first.
//
// Not thread-safe; used only by the store's owner, like the store.
#pragma once

#include "core/store/SQLiteDatabase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace corvelane {

class ImportStatementCache {
public:
    explicit ImportStatementCache(SQLiteDatabase& database) : database_(database) {}
    ImportStatementCache(const ImportStatementCache&) = delete;
    ImportStatementCache& operator=(const ImportStatementCache&) = delete;

    class Lease {
    public:
        explicit Lease(SQLiteStatement& statement) : statement_(&statement) {}
        Lease(Lease&& other) noexcept : statement_(other.statement_) { other.statement_ = nullptr; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        SQLiteStatement& operator*() const { return *statement_; }
        SQLiteStatement* operator->() const { return statement_; }

    private:
        SQLiteStatement* statement_;
    };

    // Throws SQLiteTaskStoreError::sqlite like SQLiteDatabase::prepare.
    Lease prepare(const std::string& sql, const SQLiteValues& values);
    // Steps once; the statement must finish (as SQLiteDatabase::run).
    void run(const std::string& sql, const SQLiteValues& values);
    // Column 0 of the first row, 0 without a row (as SQLiteDatabase::int64).
    std::int64_t int64(const std::string& sql, const SQLiteValues& values);

private:
    SQLiteDatabase& database_;
    std::unordered_map<std::string, std::unique_ptr<SQLiteStatement>> statements_;
};

}  // namespace corvelane
