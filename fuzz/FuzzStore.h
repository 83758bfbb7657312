// The in-memory store the store-writing fuzz targets share between inputs
// (opened once: a fresh store per input would spend the run on migrations),
// and the names of its tables, which they clear and compare.
// One fuzzing thread per process.
#pragma once

#include "core/store/SQLiteTaskStore.h"
#include "core/store/StoreConnection.h"

#include <string>
#include <vector>

namespace corvelane::fuzz {

inline SQLiteTaskStore& store() {
    static auto* const opened = new SQLiteTaskStore(":memory:");
    return *opened;
}

// Every table of ours, by name, without the migration record.
inline std::vector<std::string> userTables() {
    std::vector<std::string> tables;
    auto statement = StoreConnection::of(store()).prepare(
        "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
        "and name <> 'schema_migrations' order by name;");
    while (statement.step()) tables.push_back(statement.text(0));
    return tables;
}

}  // namespace corvelane::fuzz
