// Helpers for store tests: a fresh store in a private folder and small
// queries on its file.
#pragma once

#include "core/store/SQLiteTaskStore.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace corvelane::test {

inline std::vector<std::string> columnNames(SQLiteDatabase& db, const std::string& table) {
    std::vector<std::string> names;
    auto statement = db.prepare("select name from pragma_table_info(?);", {table});
    while (statement.step()) names.push_back(statement.text(0));
    return names;
}

inline std::vector<std::string> textColumn(SQLiteDatabase& db, const std::string& sql,
                                           const SQLiteValues& values = {}) {
    std::vector<std::string> out;
    auto statement = db.prepare(sql, values);
    while (statement.step()) out.push_back(statement.text(0));
    return out;
}

}  // namespace corvelane::test
