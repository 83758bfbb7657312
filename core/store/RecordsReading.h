// Reading every row of a statement into a vector of records, for the
// store's list reads. Same thread rules as the connection it reads.
#pragma once

#include "core/store/SQLiteDatabase.h"

#include <string>
#include <vector>

namespace corvelane {

// The rows through `reader`, in the statement's order.
template <typename Record, typename Reader>
std::vector<Record> readRecords(SQLiteDatabase& database, const std::string& sql, const SQLiteValues& values,
                                Reader reader) {
    std::vector<Record> rows;
    auto statement = database.prepare(sql, values);
    while (statement.step()) rows.push_back(reader(statement));
    return rows;
}

}  // namespace corvelane
