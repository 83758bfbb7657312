// Database files with chosen tasks, for the construction and workspace
// detection suites: rows are written directly so that workspace, source,
// external id and deletion are exactly as a case needs.
#pragma once

#include "core/store/SQLiteTaskStore.h"
#include "core/store/StoreConnection.h"

#include <string>
#include <vector>

namespace corvelane::test {

struct SeedTask {
    std::string id;
    std::string workspaceId;
    bool deleted = false;
    std::string source = "local";
    std::string externalId = {};  // empty: the task's own id
};

inline void seedTasks(SQLiteTaskStore& store, const std::vector<SeedTask>& tasks) {
    auto& db = StoreConnection::of(store);
    for (const auto& task : tasks) {
        db.run("insert or ignore into workspaces (id, name, created_at, updated_at) values (?, 'W', 't0', 't0');",
               {task.workspaceId});
        db.run("insert into tasks (id, workspace_id, title, source, external_id, created_at, updated_at, deleted_at) "
               "values (?, ?, 'task', ?, ?, 'c', 'u', ?);",
               {task.id, task.workspaceId, task.source, task.externalId.empty() ? task.id : task.externalId,
                task.deleted ? SQLiteValue(std::string("2026-01-01T00:00:00Z")) : SQLiteValue()});
    }
}

inline void seedTasks(const std::string& path, const std::vector<SeedTask>& tasks) {
    SQLiteTaskStore store(path);
    seedTasks(store, tasks);
}

inline std::int64_t taskCount(SQLiteTaskStore& store, const std::string& workspaceId) {
    return StoreConnection::of(store).int64("select count(*) from tasks where workspace_id = ?;", {workspaceId});
}

}  // namespace corvelane::test
