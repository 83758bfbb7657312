// Reading every row of a statement into a vector of records, for the
// store's list reads. Same thread rules as the connection it reads.
#pragma once

#include "core/store/SQLiteDatabase.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvelane {

// The rows through `reader`, in the statement's order. The vector starts at
// the length this reader's call site read last on this thread: a list is
// read again and again at about the same length, and growing a vector of
// thousands of records one doubling at a time moves each record several
// times. A list much shorter than the last gives its spare room back.
template <typename Record, typename Reader>
std::vector<Record> readRecords(SQLiteDatabase& database, const std::string& sql, const SQLiteValues& values,
                                Reader reader) {
    thread_local std::size_t lastCount = 0;
    std::vector<Record> rows;
    rows.reserve(lastCount);
    auto statement = database.prepare(sql, values);
    while (statement.step()) rows.push_back(reader(statement));
    lastCount = rows.size();
    if (rows.capacity() > 2 * rows.size() + 16) rows.shrink_to_fit();
    return rows;
}

}  // namespace corvelane
