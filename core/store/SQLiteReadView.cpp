#include "core/store/SQLiteReadView.h"

#include <sqlite3.h>

#include <optional>

namespace corvelane {

SQLiteStatement SQLiteReadView::prepare(const std::string& sql, const SQLiteValues& values) const {
    SQLiteStatement statement = database_->prepare(sql, values);
    if (sqlite3_stmt_readonly(statement.handle()) == 0) {
        throw SQLiteTaskStoreError::sqlite("A statement that writes was given to a read-only view.", SQLITE_READONLY);
    }
    return statement;
}

std::int64_t SQLiteReadView::int64(const std::string& sql, const SQLiteValues& values) const {
    SQLiteStatement statement = prepare(sql, values);
    std::optional<std::int64_t> first;
    while (statement.step()) {
        if (!first) first = statement.int64(0);
    }
    return first.value_or(0);
}

}  // namespace corvelane
