/*
 * Purges archived rows, drops the calendar projection and empties the database, with one store
 * transaction around each operation. Both purge paths go through the same helper, which hands the
 * row purge the source condition built from the catalogue. The bulk paths first gather the ids and
 * then change the rows one at a time, so an exception from any row leaves the whole batch undone.
 */
#include "core/services/PurgeAndReset.h"

#include "core/services/TaskSourceCatalog.h"
#include "core/store/InterfaceRowWrites.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/TimeText.h"

#include <algorithm>

namespace corvelane {

namespace {

// Built only from the catalogue's own constants, never from input.
std::string reactArchivableSourceSQL() {
    // Sorted so the condition reads the same whatever order the catalogue iterates in: sources b
    // and a give source in ('a','b'). An empty catalogue gives source in (), which SQLite accepts
    // and which matches no row.
    const auto& sources = TaskSourceCatalog::locallyArchivableSources();
    std::vector<std::string> sorted(sources.begin(), sources.end());
    std::sort(sorted.begin(), sorted.end());
    std::string sql = "source in (";
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) sql += ",";
        sql += "'" + sorted[i] + "'";
    }
    return sql + ")";
}

// Returns a finished list, not an open cursor: the statement is gone before the caller starts
// changing the table it read.
std::vector<std::string> ids(SQLiteTaskStore& store, const std::string& sql, const SQLiteValues& values) {
    std::vector<std::string> out;
    auto s = store.reads().prepare(sql, values);
    while (s.step()) out.push_back(s.text(0));
    return out;
}

nlohmann::json purgeReactEntityInTransaction(SQLiteTaskStore& store, const std::string& table,
                                             const std::string& entityType, const std::string& id,
                                             const std::string& workspaceId, const std::string& now) {
    return purgeArchivedEntityRow(store, table, entityType, id, workspaceId, reactArchivableSourceSQL(), now);
}

}  // namespace

nlohmann::json purgeReactArchivedEntity(SQLiteTaskStore& store, const std::string& table,
                                        const std::string& entityType, const std::string& id,
                                        const std::string& workspaceId, const CorvelaneClock& clock) {
    // Table and entity type must agree, so "tasks" with "note" is refused, as is an empty id,
    // before the clock is read or a transaction opened.
    const bool known = (table == "tasks" && entityType == "task") || (table == "notes" && entityType == "note");
    if (!known || id.empty()) throw SQLiteTaskStoreError::invalidField("id");
    const std::string now = clock.nowISO8601();
    return store.transaction(
        [&] { return purgeReactEntityInTransaction(store, table, entityType, id, workspaceId, now); });
}

std::vector<nlohmann::json> purgeReactArchivedContent(SQLiteTaskStore& store, const std::string& workspaceId, const CorvelaneClock& clock) {
    // Read once, so every row purged in this run is given the same time.
    const std::string now = clock.nowISO8601();
    return store.transaction([&] {
        // Serves both selects, and the row purge receives the same condition again for each id.
        const std::string condition = reactArchivableSourceSQL();
        auto taskIds = ids(store,
                           "select id from tasks where workspace_id=? and deleted_at is not null and purged_at is "
                           "null and " + condition + ";",
                           {workspaceId});
        auto noteIds = ids(store,
                           "select id from notes where workspace_id=? and deleted_at is not null and purged_at is "
                           "null and " + condition + ";",
                           {workspaceId});
        std::vector<nlohmann::json> rows;
        for (const auto& id : taskIds) {
            rows.push_back(purgeReactEntityInTransaction(store, "tasks", "task", id, workspaceId, now));
        }
        for (const auto& id : noteIds) {
            rows.push_back(purgeReactEntityInTransaction(store, "notes", "note", id, workspaceId, now));
        }
        return rows;
    });
}

std::int64_t purgeReactIcsProjection(SQLiteTaskStore& store, const std::string& workspaceId) {
    return store.transaction([&] {
        std::int64_t removed = 0;
        // No filter on deleted_at or purged_at: archived calendar tasks are removed along with the
        // live ones.
        for (const auto& id : ids(store, "select id from tasks where workspace_id=? and source='ics';", {workspaceId})) {
            removed += deleteIcsProjectionTask(store, id, workspaceId);
        }
        return removed;
    });
}

std::int64_t resetReactDatabase(SQLiteTaskStore& store) {
    // Takes no workspace, so the rows of all workspaces go.
    return store.transaction([&] { return deleteAllRowsButMigrations(store); });
}

}  // namespace corvelane
