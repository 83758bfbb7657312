// Whole-store observations for the import tests: the row count of every table
// and SQLite's own integrity verdict, so a test can show that a refused import
// left the store exactly as it was.
#pragma once

#include "core/store/SQLiteDatabase.h"

#include <cstdint>
#include <map>
#include <string>

namespace corvelane::test {

inline std::map<std::string, std::int64_t> rowCounts(SQLiteDatabase& db) {
    std::map<std::string, std::int64_t> counts;
    auto tables = db.prepare("select name from sqlite_master where type = 'table' order by name;");
    while (tables.step()) {
        std::string table = tables.text(0);
        counts[table] = db.int64("select count(*) from \"" + table + "\";");
    }
    return counts;
}

inline std::string integrityCheck(SQLiteDatabase& db) {
    auto statement = db.prepare("pragma integrity_check;");
    std::string verdict;
    while (statement.step()) verdict += (verdict.empty() ? "" : "\n") + statement.text(0);
    return verdict;
}

// "table:count ..." for failure messages.
inline std::string describeCounts(const std::map<std::string, std::int64_t>& counts) {
    std::string text;
    for (const auto& [table, count] : counts) text += table + ":" + std::to_string(count) + " ";
    return text;
}

}  // namespace corvelane::test
