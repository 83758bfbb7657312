// The work of the one-time note cascade healing, inside the transaction its
// entry point holds: tasks still standing behind archived notes are archived
// as a note archive archives them today, extraction links deleted while their
// item row survived are revived, and the marker is written last so that it
// exists only when everything before it committed with it.
//
// The selects span every workspace (a store may hold several) and are read
// to the end before anything is written, so no write runs under an open
// select of the rows it changes.
#include "core/store/NoteCascadeHealing.h"
#include "core/store/StoreConnection.h"

#include "core/store/Records.h"
#include "core/store/SyncPayloads.h"

#include <string>
#include <utility>
#include <vector>

namespace corvelane {

namespace {

struct OrphanTask {
    std::string workspaceId;
    TaskRecord task;
};

struct DeletedExtractionLink {
    std::string id;
    std::string workspaceId;
};

// Live tasks of the given sources tied to an archived note by an item row,
// by a live 'related-to' / 'note-extracted-task' link from the note, or by a
// live 'context-note' link to it: the same ties a note archive follows.
std::string orphanTasksQuery(const std::string& taskColumns, const std::string& sources) {
    return "select t.id, t.workspace_id, " + taskColumns +
           " from notes n\n"
           "join note_task_items i on i.workspace_id = n.workspace_id and i.note_id = n.id\n"
           "join tasks t on t.workspace_id = n.workspace_id and t.id = i.task_id\n"
           "where n.deleted_at is not null and t.deleted_at is null and t.source in (" +
           sources +
           ")\n"
           "union\n"
           "select t.id, t.workspace_id, " +
           taskColumns +
           " from notes n\n"
           "join links l on l.workspace_id = n.workspace_id and l.deleted_at is null\n"
           "  and ((l.from_type = 'note' and l.from_id = n.id and l.to_type = 'task' and l.relation_type in "
           "('related-to', 'note-extracted-task'))\n"
           "    or (l.from_type = 'task' and l.to_id = n.id and l.to_type = 'note' and l.relation_type = "
           "'context-note'))\n"
           "join tasks t on t.workspace_id = n.workspace_id\n"
           "  and t.id = (case when l.from_type = 'note' then l.to_id else l.from_id end)\n"
           "where n.deleted_at is not null and t.deleted_at is null and t.source in (" +
           sources + ");";
}

// Deleted extraction links whose item row says the line is still in the
// note, between a note and a task that were not purged.
const char* const kDeletedExtractionLinksQuery =
    "select l.id, l.workspace_id from links l\n"
    "join note_task_items i on i.workspace_id = l.workspace_id and i.note_id = l.from_id and i.task_id = l.to_id\n"
    "join notes n on n.workspace_id = l.workspace_id and n.id = l.from_id\n"
    "join tasks t on t.workspace_id = l.workspace_id and t.id = l.to_id\n"
    "where l.from_type = 'note' and l.to_type = 'task' and l.relation_type = 'note-extracted-task'\n"
    "  and l.deleted_at is not null and n.purged_at is null and t.purged_at is null;";

std::vector<OrphanTask> orphanTasks(SQLiteTaskStore& store, const std::string& taskColumns,
                                    const std::string& sources) {
    std::vector<OrphanTask> orphans;
    auto statement = StoreConnection::of(store).prepare(orphanTasksQuery(taskColumns, sources));
    while (statement.step()) orphans.push_back({statement.text(1), readTaskRecord(statement, 2)});
    return orphans;
}

std::vector<DeletedExtractionLink> deletedExtractionLinks(SQLiteTaskStore& store) {
    std::vector<DeletedExtractionLink> links;
    auto statement = StoreConnection::of(store).prepare(kDeletedExtractionLinksQuery);
    while (statement.step()) links.push_back({statement.text(0), statement.text(1)});
    return links;
}

}  // namespace

NoteCascadeHealResult repairNoteCascadeOrphans(SQLiteTaskStore& store, const std::string& taskColumns,
                                               const std::string& sources, const std::string& now) {
    NoteCascadeHealResult result;

    for (auto& [workspaceId, task] : orphanTasks(store, taskColumns, sources)) {
        if (task.deletedAt) continue;
        task.deletedAt = now;
        task.updatedAt = now;
        task.revision += 1;
        store.updateTask(task);
        const nlohmann::json payload = syncPayload(task);
        store.recordChange({workspaceId, "task", task.id, "update", "archive"}, payload, now);
        ++result.archivedTasks;
    }

    for (const auto& link : deletedExtractionLinks(store)) {
        StoreConnection::of(store).run("update links set deleted_at = null, revision = revision + 1 where id = ?;", {link.id});
        const nlohmann::json payload = store.graphPayload("links", link.id, link.workspaceId);
        store.recordChange({link.workspaceId, "link", link.id, "update", "update"}, payload, now);
        ++result.revivedLinks;
    }

    StoreConnection::of(store).run(
        "insert into app_settings(key, value_json, updated_at) values (?, 'true', ?) on conflict(key) do update set "
        "value_json = excluded.value_json, updated_at = excluded.updated_at;",
        {kNoteCascadeHealMarker, now});
    return result;
}

}  // namespace corvelane
