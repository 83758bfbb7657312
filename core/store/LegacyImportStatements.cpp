/*
 * Each distinct SQL text is compiled on first use and looked up by that text afterwards; run and
 * int64 borrow through prepare, and the lease's destructor hands the statement back, also when a
 * step throws.
 */
#include "core/store/LegacyImportStatements.h"

#include "core/store/SQLiteTaskStoreError.h"

#include <sqlite3.h>

namespace corvelane {

ImportStatementCache::Lease::~Lease() {
    // A moved-from lease holds null, so the statement is reset only once.
    if (statement_ == nullptr) return;
    // reset repeats the error of a failed step, which the caller has seen.
    sqlite3_reset(statement_->handle());
    // A reset alone keeps the bound values.
    sqlite3_clear_bindings(statement_->handle());
}

ImportStatementCache::Lease ImportStatementCache::prepare(const std::string& sql, const SQLiteValues& values) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        auto statement = std::make_unique<SQLiteStatement>(database_.prepare(sql));
        found = statements_.emplace(sql, std::move(statement)).first;
    }
    // Leased before binding, so a bind that throws still leaves the statement reset.
    Lease lease(*found->second);
    lease->bind(values);
    return lease;
}

void ImportStatementCache::run(const std::string& sql, const SQLiteValues& values) {
    Lease statement = prepare(sql, values);
    if (sqlite3_step(statement->handle()) != SQLITE_DONE) {
        throw SQLiteTaskStoreError::sqlite(database_.lastErrorMessage());
    }
}

std::int64_t ImportStatementCache::int64(const std::string& sql, const SQLiteValues& values) {
    Lease statement = prepare(sql, values);
    return statement->step() ? statement->int64(0) : 0;
}

}  // namespace corvelane
