// Helpers of the storage-fault tests: a store file in a private folder with
// tasks written through the write gateway, and the checks every fault test
// makes afterwards: each task the store holds has its one "create" audit
// row, its one pending "create" outbox row and its one "created" history
// row (a write is there whole or not at all), the expected titles are all
// there, and SQLite finds the file intact.
//
// The fault VFS is installed before any store is opened, so every fault test
// can arm its faults. One thread per fixture.
#pragma once

#include "support/TestEngine.h"
#include "FaultVfs.h"
#include "core/store/StoreConnection.h"

#include "core/base/Clock.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace corvelane::test {

inline constexpr const char* kFaultWorkspace = "ws_faults";

inline std::shared_ptr<const CorvelaneClock> faultClock() {
    return std::make_shared<FixedClock>("2026-03-14T08:00:00Z");
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::set<std::string> taskTitles(SQLiteTaskStore& store) {
    std::set<std::string> titles;
    auto statement = StoreConnection::of(store).prepare("select title from tasks where workspace_id = ?;", {kFaultWorkspace});
    while (statement.step()) titles.insert(statement.text(0));
    return titles;
}

// Tasks lacking exactly one of their three companion rows, and companion
// rows whose task is missing; both empty when every write is whole.
inline void expectWholeWrites(SQLiteTaskStore& store) {
    SQLiteDatabase& db = StoreConnection::of(store);
    EXPECT_EQ(db.int64("select count(*) from tasks t where (select count(*) from write_audit a "
                       "where a.entity_type = 'task' and a.entity_id = t.id and a.operation = 'create') <> 1;"),
              0)
        << "a task without its one create audit row";
    EXPECT_EQ(db.int64("select count(*) from tasks t where (select count(*) from sync_outbox o "
                       "where o.entity_type = 'task' and o.entity_id = t.id and o.operation = 'create' "
                       "and o.status = 'pending') <> 1;"),
              0)
        << "a task without its one pending create outbox row";
    EXPECT_EQ(db.int64("select count(*) from tasks t where (select count(*) from task_history_events h "
                       "where h.task_id = t.id and h.event_type = 'created') <> 1;"),
              0)
        << "a task without its one created history row";
    EXPECT_EQ(db.int64("select count(*) from write_audit a where a.entity_type = 'task' and "
                       "not exists (select 1 from tasks t where t.id = a.entity_id);"),
              0)
        << "an audit row of a task that is not there";
    EXPECT_EQ(db.int64("select count(*) from sync_outbox o where o.entity_type = 'task' and "
                       "not exists (select 1 from tasks t where t.id = o.entity_id);"),
              0)
        << "an outbox row of a task that is not there";
}

inline std::string integrity(SQLiteTaskStore& store) {
    auto statement = StoreConnection::of(store).prepare("pragma integrity_check;");
    std::string result;
    while (statement.step()) result += (result.empty() ? "" : "; ") + statement.text(0);
    return result;
}

class StoreFaultTest : public ::testing::Test {
protected:
    StoreFaultTest() { FaultVfs::install(); }

    std::string path() const { return dir_.file("store.sqlite"); }
    std::string folder() const { return dir_.path().string(); }

    std::shared_ptr<SQLiteTaskStore> open() { return std::make_shared<SQLiteTaskStore>(path()); }

    // Writes `titles` as tasks through a gateway over `store`.
    static void createTasks(const std::shared_ptr<SQLiteTaskStore>& store, const std::vector<std::string>& titles) {
        WriteGateway gateway(store, faultClock(), standardNoteWriteHooks(*test::testEngine()));
        for (const auto& title : titles) gateway.createTask(title, kFaultWorkspace, "local");
    }

    TempDir dir_;
};

}  // namespace corvelane::test
