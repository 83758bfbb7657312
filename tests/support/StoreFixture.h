// The store fixture of the suites that write through the write gateway: a
// fresh store in a private folder, a fixed clock, a gateway with the
// standard note write hooks, and small queries on the store's file.
// One thread per fixture, as for the store itself.
#pragma once

#include "support/TestEngine.h"
#include "core/base/Clock.h"
#include "core/store/StoreConnection.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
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

class StoreTest : public ::testing::Test {
protected:
    explicit StoreTest(const std::string& now = "2025-05-01T08:00:00Z", const std::string& fileName = "store.sqlite")
        : store(std::make_shared<SQLiteTaskStore>(dir.file(fileName))),
          clock(std::make_shared<FixedClock>(now)),
          gateway(store, clock, standardNoteWriteHooks(*test::testEngine())),
          db(StoreConnection::of(*store)) {}

    std::string now() const { return clock->nowISO8601(); }
    std::int64_t count(const std::string& sql, const SQLiteValues& values = {}) { return db.int64(sql, values); }
    std::int64_t rows(const std::string& table) { return count("select count(*) from " + table + ";"); }
    std::vector<std::string> texts(const std::string& sql, const SQLiteValues& values = {}) {
        return textColumn(db, sql, values);
    }

    TempDir dir;
    std::shared_ptr<SQLiteTaskStore> store;
    std::shared_ptr<FixedClock> clock;
    WriteGateway gateway;
    SQLiteDatabase& db;
};

}  // namespace corvelane::test
