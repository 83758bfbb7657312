#include "core/services/PurgeAndReset.h"

#include "core/services/TaskSourceCatalog.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/TimeText.h"

#include <algorithm>

namespace corvelane {

namespace {

// Built only from the catalogue's own constants, never from input.
std::string reactArchivableSourceSQL() {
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

std::vector<std::string> ids(SQLiteTaskStore& store, const std::string& sql, const SQLiteValues& values) {
    std::vector<std::string> out;
    auto s = store.database().prepare(sql, values);
    while (s.step()) out.push_back(s.text(0));
    return out;
}

nlohmann::json purgeReactEntityInTransaction(SQLiteTaskStore& store, const std::string& table,
                                             const std::string& entityType, const std::string& id,
                                             const std::string& workspaceId, const std::string& now) {
    auto& db = store.database();
    db.run("update " + table +
               " set purged_at=?,updated_at=?,revision=revision+1 where id=? and workspace_id=? and deleted_at is "
               "not null and purged_at is null and " +
               reactArchivableSourceSQL() + ";",
           {now, now, id, workspaceId});
    if (db.changes() != 1) throw SQLiteTaskStoreError::invalidField("id");
    db.run("delete from smart_list_members where workspace_id=? and task_id=?;", {workspaceId, id});
    db.run("delete from note_task_items where workspace_id=? and task_id=?;", {workspaceId, id});
    db.run("update smart_list_note_members set deleted_at=? where note_id=? and deleted_at is null;", {now, id});
    db.run("update smart_list_atom_refs set deleted_at=?,updated_at=? where deleted_at is null and ((owner_type=? "
           "and owner_id=?) or source_note_id=?);",
           {now, now, entityType, id, id});
    db.run("update links set deleted_at=?,revision=revision+1 where workspace_id=? and deleted_at is null and "
           "((from_type=? and from_id=?) or (to_type=? and to_id=?));",
           {now, workspaceId, entityType, id, entityType, id});
    auto s = db.prepare("select * from " + table + " where id=? and workspace_id=? limit 1;", {id, workspaceId});
    if (!s.step()) throw SQLiteTaskStoreError::invalidField("id");
    nlohmann::json row = s.dictionary();
    store.recordChange({workspaceId, entityType, id, "update", "update"}, row, now);
    return row;
}

}  // namespace

nlohmann::json purgeReactArchivedEntity(SQLiteTaskStore& store, const std::string& table,
                                        const std::string& entityType, const std::string& id,
                                        const std::string& workspaceId) {
    const bool known = (table == "tasks" && entityType == "task") || (table == "notes" && entityType == "note");
    if (!known || id.empty()) throw SQLiteTaskStoreError::invalidField("id");
    const std::string now = currentUTCTimeText();
    return store.transaction(
        [&] { return purgeReactEntityInTransaction(store, table, entityType, id, workspaceId, now); });
}

std::vector<nlohmann::json> purgeReactArchivedContent(SQLiteTaskStore& store, const std::string& workspaceId) {
    const std::string now = currentUTCTimeText();
    return store.transaction([&] {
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
        auto& db = store.database();
        std::int64_t removed = 0;
        for (const auto& id : ids(store, "select id from tasks where workspace_id=? and source='ics';", {workspaceId})) {
            db.run("delete from smart_list_members where workspace_id=? and task_id=?;", {workspaceId, id});
            db.run("delete from note_task_items where workspace_id=? and task_id=?;", {workspaceId, id});
            db.run("delete from smart_list_atom_refs where owner_type='task' and owner_id=? and source_note_id in "
                   "(select id from notes where workspace_id=?);",
                   {id, workspaceId});
            db.run("delete from task_quadrants where workspace_id=? and task_id=?;", {workspaceId, id});
            db.run("delete from entity_tags where workspace_id=? and entity_type='task' and entity_id=?;",
                   {workspaceId, id});
            db.run("delete from links where workspace_id=? and ((from_type='task' and from_id=?) or (to_type='task' "
                   "and to_id=?));",
                   {workspaceId, id, id});
            db.run("delete from tasks where workspace_id=? and source='ics' and id=?;", {workspaceId, id});
            removed += db.changes();
        }
        return removed;
    });
}

std::int64_t resetReactDatabase(SQLiteTaskStore& store) {
    return store.transaction([&] {
        auto& db = store.database();
        db.execute("pragma defer_foreign_keys = on;");
        std::int64_t removed = 0;
        for (const auto& table :
             ids(store, "select name from sqlite_master where type = 'table' and name not like 'sqlite_%';", {})) {
            if (table == "schema_migrations") continue;
            std::string quoted;
            for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            db.run("delete from \"" + quoted + "\";");
            removed += db.changes();
        }
        return removed;
    });
}

}  // namespace corvelane
