/*
 * Hands out statements on the store's connection after refusing those that would write. SQL is
 * compiled first, then judged by SQLite's read-only flag and by its leading word, and returned
 * without having been stepped here. The integer read goes through the same gate, so both entry
 * points apply one check.
 */
#include "core/store/SQLiteReadView.h"

#include <sqlite3.h>

#include <cctype>
#include <optional>
#include <string_view>

namespace corvelane {

namespace {

// SQLite counts transaction control and ATTACH/DETACH as read-only, yet on
// the store's connection they would end or reshape the store's own
// transaction; a view takes none of them.
bool controlsTheConnection(const char* sql) {
    std::string_view text = sql == nullptr ? std::string_view() : std::string_view(sql);
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    std::size_t end = start;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    // SQL keywords ignore case, so the word is lower-cased: "  BEGIN immediate;" gives "begin" and
    // is refused, "select 1;" gives "select" and passes.
    std::string word;
    for (char c : text.substr(start, end - start)) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* keyword : {"begin", "commit", "end", "rollback", "savepoint", "release", "attach", "detach"}) {
        if (word == keyword) return true;
    }
    return false;
}

}  // namespace

SQLiteStatement SQLiteReadView::prepare(const std::string& sql, const SQLiteValues& values) const {
    SQLiteStatement statement = database_->prepare(sql, values);
    if (sqlite3_stmt_readonly(statement.handle()) == 0 || controlsTheConnection(sqlite3_sql(statement.handle()))) {
        throw SQLiteTaskStoreError::sqlite("A statement that writes was given to a read-only view.", SQLITE_READONLY);
    }
    return statement;
}

std::int64_t SQLiteReadView::int64(const std::string& sql, const SQLiteValues& values) const {
    SQLiteStatement statement = prepare(sql, values);
    std::optional<std::int64_t> first;
    // Steps on after the first row, so the query runs to its end; rows 7 and 9 give 7.
    while (statement.step()) {
        if (!first) first = statement.int64(0);
    }
    return first.value_or(0);
}

}  // namespace corvelane
