/*
 * Holds the row writes for links, task quadrants, note attachments, purged entities, removed
 * calendar tasks, a full wipe and outbox retries. Link writes and the purge change the row first,
 * read it back and hand that stored state to recordChange, so the recorded payload carries the new
 * revision. The other writes record nothing, which leaves any recording to the caller. No
 * statement here begins a transaction, yet several functions run a series of them, so callers need
 * to hold one for the series to succeed or fail as a whole.
 */
#include "core/store/InterfaceRowWrites.h"

#include "core/base/CanonicalJSON.h"
#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreConnection.h"

namespace corvelane {

namespace {

using Error = SQLiteTaskStoreError;

// The order matches the six placeholders in findLinkId's query.
SQLiteValues keyValues(const SQLiteTaskStore::LinkKey& key) {
    return {key.workspaceId, key.fromType, key.fromId, key.toType, key.toId, key.relationType};
}

// Must run after the row is written, because the payload is read back from the table. The outbox
// gets only create, update or delete: "upsert" is passed as "update" there, while the original
// word goes along as the last field.
void recordLink(SQLiteTaskStore& store, const std::string& workspaceId, const std::string& id,
                const std::string& operation, const std::string& now) {
    nlohmann::json payload = toSortedJSON(linkReactRow(store, id, workspaceId));
    const std::string outboxWord = (operation == "create" || operation == "delete") ? operation : "update";
    store.recordChange({workspaceId, "link", id, outboxWord, operation}, payload, now);
}

}  // namespace

// Soft-deleted links are found too; recordLink depends on this when it reads a link that
// softDeleteLinkRow has just marked.
nlohmann::ordered_json linkReactRow(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId) {
    auto s = store.reads().prepare(
        "select id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at,deleted_at,revision from "
        "links where id=? and workspace_id=?;",
        {id, workspaceId});
    std::optional<nlohmann::ordered_json> first;
    while (s.step()) {
        // Only the first row is kept, but stepping goes on until the statement is finished.
        if (first) continue;
        nlohmann::ordered_json row;
        const char* keys[] = {"id", "workspace_id", "from_type", "from_id", "to_type", "to_id", "relation_type",
                              "created_at"};
        // The key names line up with columns 0 to 7 of the select, so the two lists must change
        // together.
        for (int i = 0; i < 8; ++i) row[keys[i]] = s.text(i);
        auto deletedAt = s.optionalText(8);
        // A live link still gets the deleted_at key, with null as its value.
        row["deleted_at"] = deletedAt ? nlohmann::ordered_json(*deletedAt) : nlohmann::ordered_json(nullptr);
        row["revision"] = s.int64(9);
        first = std::move(row);
    }
    if (!first) throw Error::invalidField("link");
    return *first;
}

// With liveOnly false a soft-deleted link matches as well, which is how upsertLinkRow finds the
// row it may have revived.
std::optional<std::string> findLinkId(SQLiteTaskStore& store, const SQLiteTaskStore::LinkKey& key, bool liveOnly) {
    auto s = store.reads().prepare(
        std::string("select id from links where workspace_id=? and from_type=? and from_id=? and to_type=? and "
                    "to_id=? and relation_type=?") +
            (liveOnly ? " and deleted_at is null;" : ";"),
        keyValues(key));
    std::optional<std::string> first;
    while (s.step()) {
        if (!first) first = s.text(0);
    }
    return first;
}

// `newId` is used only when no row has this key. Otherwise the existing row keeps its id and
// created_at, becomes live and moves up one revision, even if it was live already. For example, a
// deleted lnk_a at revision 2 called with newId lnk_b ends as a live lnk_a at revision 3, and
// lnk_a is returned.
std::string upsertLinkRow(SQLiteTaskStore& store, const SQLiteTaskStore::LinkKey& key, const std::string& newId,
                          const std::string& now) {
    StoreConnection::of(store).run(
        "insert into links(id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at,deleted_at,"
        "revision) values(?,?,?,?,?,?,?,?,?,0) on conflict(workspace_id,from_type,from_id,to_type,to_id,"
        "relation_type) do update set deleted_at=null,revision=links.revision+1;",
        {newId, key.workspaceId, key.fromType, key.fromId, key.toType, key.toId, key.relationType, now, nullptr});
    // Looked up by key because the insert may have dropped `newId` in favour of an existing row.
    auto id = findLinkId(store, key, false);
    if (!id) throw Error::invalidField("link");
    recordLink(store, key.workspaceId, *id, "upsert", now);
    return *id;
}

// An id that is not in the workspace changes no row, and recordLink then throws
// invalidField("link") when it reads back.
void softDeleteLinkRow(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                       const std::string& now) {
    StoreConnection::of(store).run(
        "update links set deleted_at=?,revision=revision+1 where id=? and workspace_id=?;", {now, id, workspaceId});
    recordLink(store, workspaceId, id, "delete", now);
}

// The link always runs from note to task with a fixed relation type. There is no conflict clause,
// so unlike upsertLinkRow it does not revive an earlier link of the same key.
std::string insertExtractedEventLink(SQLiteTaskStore& store, const std::string& noteId, const std::string& taskId,
                                     const std::string& workspaceId, const std::string& now) {
    std::string linkId = newIdentifier("lnk_");
    StoreConnection::of(store).run(
        "insert into links(id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at) "
        "values(?,?,'note',?,'task',?,'note-extracted-task',?);",
        {linkId, workspaceId, noteId, taskId, now});
    store.recordChange({workspaceId, "link", linkId, "create", "create"},
                       store.graphPayload("links", linkId, workspaceId), now);
    return linkId;
}

// The conflict target is task_id alone, so a task has one quadrant row and a second call moves it,
// workspace included. The row keeps created_at, loses any deletion mark and gains a revision. An
// empty manualOrder stores null and so clears an earlier position.
void upsertTaskQuadrant(SQLiteTaskStore& store, const std::string& taskId, const std::string& quadrant,
                        std::optional<double> manualOrder, const std::string& workspaceId, const std::string& now) {
    StoreConnection::of(store).run(
        "insert into task_quadrants(task_id,workspace_id,quadrant,manual_order,created_at,updated_at,deleted_at,"
        "revision) values(?,?,?,?,?,?,null,0) on conflict(task_id) do update set "
        "workspace_id=excluded.workspace_id,quadrant=excluded.quadrant,manual_order=excluded.manual_order,"
        "updated_at=excluded.updated_at,deleted_at=null,revision=task_quadrants.revision+1;",
        {taskId, workspaceId, quadrant, SQLiteValue(manualOrder), now, now});
}

// The test for a live row makes a repeated call a no-op: the first deletion time and revision
// stay.
void softDeleteTaskQuadrant(SQLiteTaskStore& store, const std::string& taskId, const std::string& workspaceId,
                            const std::string& now) {
    StoreConnection::of(store).run(
        "update task_quadrants set deleted_at=?,updated_at=?,revision=revision+1 where task_id=? and "
        "workspace_id=? and deleted_at is null;",
        {now, now, taskId, workspaceId});
}

// The attachment's own id doubles as its external id, the owner type is always 'note', and the
// size is stored as null.
void insertLocalNoteAttachment(SQLiteTaskStore& store, const std::string& id, const std::string& ownerId,
                               const std::string& fileName, const std::string& mimeType, const std::string& localPath,
                               const std::optional<std::string>& remoteURL, const std::string& workspaceId,
                               const std::string& now) {
    StoreConnection::of(store).run(
        "insert into attachments(id,workspace_id,owner_type,owner_id,source,external_id,file_name,mime_type,"
        "local_path,remote_url,size_bytes,created_at,updated_at,deleted_at,revision) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
        {id, workspaceId, "note", ownerId, "local", id, fileName, mimeType, localPath, SQLiteValue(remoteURL), nullptr,
         now, now, nullptr, 0});
}

// Marks an archived task or note as purged but keeps its row, while clearing what refers to it.
// `sourceCondition` is spliced into the update as SQL, so it must be a complete condition without
// placeholders, such as source='local'.
nlohmann::json purgeArchivedEntityRow(SQLiteTaskStore& store, const std::string& table,
                                      const std::string& entityType, const std::string& id,
                                      const std::string& workspaceId, const std::string& sourceCondition,
                                      const std::string& now) {
    // The table name becomes part of the SQL text, so only these two names get through.
    if (table != "tasks" && table != "notes") throw Error::invalidField("id");
    auto& db = StoreConnection::of(store);
    db.run("update " + table +
               " set purged_at=?,updated_at=?,revision=revision+1 where id=? and workspace_id=? and deleted_at is "
               "not null and purged_at is null and " +
               sourceCondition + ";",
           {now, now, id, workspaceId});
    // No row changes when the entity is missing, still live, already purged or fails the source
    // condition. Throwing here stops the call before any dependent row is touched.
    if (db.changes() != 1) throw Error::invalidField("id");
    db.run("delete from smart_list_members where workspace_id=? and task_id=?;", {workspaceId, id});
    db.run("delete from note_task_items where workspace_id=? and task_id=?;", {workspaceId, id});
    db.run("update smart_list_note_members set deleted_at=? where note_id=? and deleted_at is null;", {now, id});
    // Catches references by owner and also those drawn from the entity as their source note.
    // Unlike the memberships deleted above, these rows are only marked.
    db.run("update smart_list_atom_refs set deleted_at=?,updated_at=? where deleted_at is null and ((owner_type=? "
           "and owner_id=?) or source_note_id=?);",
           {now, now, entityType, id, id});
    db.run("update links set deleted_at=?,revision=revision+1 where workspace_id=? and deleted_at is null and "
           "((from_type=? and from_id=?) or (to_type=? and to_id=?));",
           {now, workspaceId, entityType, id, entityType, id});
    // Read after the update so that the recorded and returned row has purged_at and the raised
    // revision.
    auto s = db.prepare("select * from " + table + " where id=? and workspace_id=? limit 1;", {id, workspaceId});
    if (!s.step()) throw Error::invalidField("id");
    nlohmann::json row = s.dictionary();
    store.recordChange({workspaceId, entityType, id, "update", "update"}, row, now);
    return row;
}

// Removes the rows outright instead of marking them. Dependent rows go first and the task last, so
// nothing listed here still points at the task when it goes.
std::int64_t deleteIcsProjectionTask(SQLiteTaskStore& store, const std::string& taskId,
                                     const std::string& workspaceId) {
    auto& db = StoreConnection::of(store);
    const std::string& id = taskId;
    db.run("delete from smart_list_members where workspace_id=? and task_id=?;", {workspaceId, id});
    db.run("delete from note_task_items where workspace_id=? and task_id=?;", {workspaceId, id});
    // The workspace is checked through the source note, as this delete has no workspace condition
    // of its own.
    db.run("delete from smart_list_atom_refs where owner_type='task' and owner_id=? and source_note_id in "
           "(select id from notes where workspace_id=?);",
           {id, workspaceId});
    db.run("delete from task_quadrants where workspace_id=? and task_id=?;", {workspaceId, id});
    db.run("delete from entity_tags where workspace_id=? and entity_type='task' and entity_id=?;", {workspaceId, id});
    db.run("delete from links where workspace_id=? and ((from_type='task' and from_id=?) or (to_type='task' "
           "and to_id=?));",
           {workspaceId, id, id});
    db.run("delete from tasks where workspace_id=? and source='ics' and id=?;", {workspaceId, id});
    // Counts the last delete only: 1 when the 'ics' task was removed, 0 when there was none,
    // whatever went from the other tables.
    return db.changes();
}

std::int64_t deleteAllRowsButMigrations(SQLiteTaskStore& store) {
    auto& db = StoreConnection::of(store);
    // Tables are emptied in no particular order, so foreign key checks must wait until commit.
    // SQLite keeps this setting only until the transaction ends, so the caller must already hold
    // one.
    db.execute("pragma defer_foreign_keys = on;");
    std::vector<std::string> tables;
    {
        // The names are collected first, and the block ends the statement before any delete runs.
        // SQLite's own internal tables are left out.
        auto s = db.prepare("select name from sqlite_master where type = 'table' and name not like 'sqlite_%';");
        while (s.step()) tables.push_back(s.text(0));
    }
    std::int64_t removed = 0;
    for (const auto& table : tables) {
        // Keeps the record of applied migrations, since the emptied tables still have their
        // current schema.
        if (table == "schema_migrations") continue;
        std::string quoted;
        // Doubles each quote inside the name, as SQL identifiers require: a"b becomes "a""b".
        for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        db.run("delete from \"" + quoted + "\";");
        removed += db.changes();
    }
    return removed;
}

// An empty list means every failed row of the workspace, not none, so a caller whose selection
// came out empty must not call this.
std::int64_t retryFailedOutboxRows(SQLiteTaskStore& store, const std::vector<std::string>& ids,
                                   const std::string& workspaceId) {
    auto& db = StoreConnection::of(store);
    if (ids.empty()) {
        db.run("update sync_outbox set status='pending',error_message=null where workspace_id=? and "
               "status='failed';",
               {workspaceId});
        return db.changes();
    }
    std::int64_t changed = 0;
    // Ids that are unknown, not failed or of another workspace add 0. A repeated id counts once,
    // because its first update already made it pending: a, a, b with only a failed returns 1.
    for (const auto& id : ids) {
        db.run("update sync_outbox set status='pending',error_message=null where id=? and workspace_id=? and "
               "status='failed';",
               {id, workspaceId});
        changed += db.changes();
    }
    return changed;
}

}  // namespace corvelane
