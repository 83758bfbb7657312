/*
 * Writes the smart-list tables: the lists, their task and note members, note exclusions and atom
 * references. The writes of lists and task memberships also hand a change to the store for its
 * outbox, stamped with the same `now` as the row; the note, atom-reference and legacy functions
 * touch rows only. None of them opens a transaction in its own code, so a caller that needs
 * several writes to stand or fall together has to provide one. The legacy functions fill gaps and
 * leave values that are already there, so they can be repeated.
 */
#include "core/store/SmartListRowWrites.h"

#include "core/store/StoreConnection.h"

namespace corvelane {

namespace {

const char* const kEntityList = "smart_list";
const char* const kEntityMember = "smart_list_member";
const char* const kActor = "local_user";

// Keeps the key in the payload with a JSON null when the value is absent; empty text stays "".
nlohmann::json textOrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Called after the row has been marked archived, so a listing without archived lists would find
// nothing and no outbox entry would follow.
std::optional<SmartListRecord> findList(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId) {
    for (auto& list : store.listSmartLists(workspaceId, true)) {
        if (list.id == id) return std::move(list);
    }
    return std::nullopt;
}

}  // namespace

// The time is a separate argument because `record` may still carry the stamp from before the
// write. Flags go out as JSON booleans although the row holds 0 or 1. The braces become an object
// only while each entry is a pair starting with a string; one entry of another shape would turn
// the whole value into an array. `icon_key` and `note_filters` are row columns that this payload
// does not carry.
nlohmann::json smartListPayload(const SmartListRecord& record, const std::string& updatedAt) {
    return {
        {"id", record.id},
        {"workspace_id", record.workspaceId},
        {"name", record.name},
        {"filters_json", record.effectiveFiltersJSON()},
        {"operator", toRawValue(record.op)},
        {"pinned", record.pinned},
        {"archived", record.archived},
        {"manual_order", record.order},
        {"parent_id", textOrNull(record.parentId)},
        {"color", textOrNull(record.color)},
        {"color_priority",
         record.colorPriority ? nlohmann::json(*record.colorPriority) : nlohmann::json(nullptr)},
        {"created_at", record.createdAt},
        {"updated_at", updatedAt},
        {"revision", 0},
    };
}

void insertSmartListRow(SQLiteTaskStore& store, const SmartListRecord& record, const std::string& operation,
                        const std::string& now) {
    // A new list starts active whatever `record.archived` says, hence the literal 0. `updated_at`
    // takes `now`, while `created_at` comes from the record. The values are bound by position and
    // must follow the column list.
    StoreConnection::of(store).run(
        "insert into smart_lists(id,workspace_id,name,filters_json,operator,pinned,archived,manual_order,"
        "parent_id,created_at,updated_at,icon_key,note_filters,color,color_priority) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {record.id, record.workspaceId, record.name, record.effectiveFiltersJSON(), toRawValue(record.op),
         record.pinned ? 1 : 0, 0, record.order, record.parentId, record.createdAt, now, record.iconKey,
         record.noteFilters, record.color, record.colorPriority});
    // The copy brings the payload in line with the 0 written above, without changing the caller's
    // record.
    SmartListRecord queued = record;
    queued.archived = false;
    store.recordChange({record.workspaceId, kEntityList, record.id, operation, operation, kActor},
                       smartListPayload(queued, now), {{"name", record.name}}, now,
                       SQLiteTaskStore::ChangeOrder::auditFirst);
}

// The row receives `criteria`, but the payload takes its text from `next`, so the two agree only
// when the caller passes matching values. The list must already exist in the workspace: the change
// is recorded without checking that a row was updated. The statement leaves `archived` and
// `created_at` alone.
void updateSmartListRow(SQLiteTaskStore& store, const SmartListRecord& next, const std::string& criteria,
                        const std::string& now) {
    StoreConnection::of(store).run(
        "update smart_lists set name=?,filters_json=?,operator=?,pinned=?,manual_order=?,parent_id=?,"
        "icon_key=?,note_filters=?,color=?,color_priority=?,updated_at=? where id=? and workspace_id=?",
        {next.name, criteria, toRawValue(next.op), next.pinned ? 1 : 0, next.order, next.parentId, next.iconKey,
         next.noteFilters, next.color, next.colorPriority, now, next.id, next.workspaceId});
    store.recordChange({next.workspaceId, kEntityList, next.id, "update", "update", kActor},
                       smartListPayload(next, now), {{"name", next.name}}, now,
                       SQLiteTaskStore::ChangeOrder::auditFirst);
}

// The row stays in the table, yet the change is queued as "delete". The payload has `archived`
// true because it is built from the list as read again after the update.
void archiveSmartListRow(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                         const std::string& now) {
    StoreConnection::of(store).run("update smart_lists set archived=1,updated_at=? where id=? and workspace_id=?",
                                   {now, id, workspaceId});
    auto list = findList(store, id, workspaceId);
    // An id unknown in this workspace updated no row and queues nothing.
    if (!list) return;
    store.enqueueOutbox(workspaceId, kEntityList, id, "delete", smartListPayload(*list, now), now);
}

// Sets whether a task is included in or excluded from a list, with an optional position, and
// records the change only when it alters the stored row.
void writeSmartListMembership(SQLiteTaskStore& store, const std::string& smartListId, const std::string& taskId,
                              bool excluded, const std::optional<double>& manualOrder, const std::string& workspaceId,
                              const std::string& now) {
    SQLiteDatabase& db = StoreConnection::of(store);
    std::optional<std::pair<bool, std::optional<double>>> existing;
    {
        // The inner block destroys the select's statement before the same table is written.
        auto row = db.prepare(
            "select excluded, manual_order from smart_list_members where smart_list_id=? and task_id=? and "
            "workspace_id=?",
            {smartListId, taskId, workspaceId});
        if (row.step()) existing.emplace(row.int64(0) != 0, row.optionalDouble(1));
    }

    if (existing) {
        const auto& [rowExcluded, rowOrder] = *existing;
        // Without a given order only the flag is compared. For a row included at 2.0, a call to
        // include with 2.0 or with no order changes nothing, while 3.0, or a call to exclude,
        // does.
        bool changed = manualOrder ? (!rowOrder || rowExcluded != excluded || *manualOrder != *rowOrder)
                                   : rowExcluded != excluded;
        // Returning here also skips the recorded change, so repeating a call does not queue it
        // again.
        if (!changed) return;
        // coalesce keeps the stored position when no order is given: a task at 2.0 that is
        // excluded without one stays at 2.0.
        db.run("update smart_list_members set excluded=?, manual_order=coalesce(?, manual_order) where "
               "smart_list_id=? and task_id=? and workspace_id=?",
               {excluded ? 1 : 0, manualOrder, smartListId, taskId, workspaceId});
    } else {
        db.run("insert into smart_list_members(smart_list_id,task_id,workspace_id,excluded,manual_order,"
               "created_at) values(?,?,?,?,?,?)",
               {smartListId, taskId, workspaceId, excluded ? 1 : 0, manualOrder, now});
    }

    // A membership has no id of its own, so the pair serves as one: list "a" and task "b" give
    // "a:b".
    const std::string entityId = smartListId + ":" + taskId;
    // `manual_order` in the payload is the argument, not the stored value; null says that this
    // call gave no order, not that the row has none.
    store.recordChange({workspaceId, kEntityMember, entityId, "upsert", excluded ? "exclude" : "include", kActor},
                       {
                           {"id", entityId},
                           {"workspace_id", workspaceId},
                           {"smart_list_id", smartListId},
                           {"task_id", taskId},
                           {"excluded", excluded},
                           {"manual_order", manualOrder ? nlohmann::json(*manualOrder) : nlohmann::json()},
                           {"updated_at", now},
                           {"revision", 0},
                       },
                       {{"smart_list_id", smartListId}, {"task_id", taskId}}, now,
                       SQLiteTaskStore::ChangeOrder::auditFirst);
}

// Detaching marks the row as deleted instead of removing it, and attaching again revives it.
void setSmartListNoteMemberRow(SQLiteTaskStore& store, const std::string& listId, const std::string& noteId,
                               const std::optional<double>& manualOrder, bool attached, const std::string& now) {
    if (attached) {
        // In the conflict clause `excluded` is SQLite's name for the row that could not be
        // inserted. The new order replaces the old one even when it is null, and `created_at`
        // keeps the time of the first attachment.
        StoreConnection::of(store).run(
            "insert into smart_list_note_members(list_id,note_id,manual_order,created_at,deleted_at) "
            "values(?,?,?,?,null) on conflict(list_id,note_id) do update set "
            "manual_order=excluded.manual_order,deleted_at=null;",
            {listId, noteId, manualOrder, now});
    } else {
        // Only a live row is marked, so detaching twice keeps the first deletion time.
        StoreConnection::of(store).run(
            "update smart_list_note_members set deleted_at=? where list_id=? and note_id=? and deleted_at is "
            "null;",
            {now, listId, noteId});
    }
}

// Works by the same mark-and-revive scheme: excluded at 1, restored at 2 and excluded again at 3,
// a row ends with `created_at` 1 and `deleted_at` null. Restoring a note that was never excluded
// matches no row.
void setSmartListNoteExclusionRow(SQLiteTaskStore& store, const std::string& listId, const std::string& noteId,
                                  bool excluded, const std::string& now) {
    if (excluded) {
        StoreConnection::of(store).run(
            "insert into smart_list_note_exclusions(list_id,note_id,created_at,deleted_at) values(?,?,?,null) "
            "on conflict(list_id,note_id) do update set deleted_at=null;",
            {listId, noteId, now});
    } else {
        StoreConnection::of(store).run(
            "update smart_list_note_exclusions set deleted_at=? where list_id=? and note_id=? and deleted_at is "
            "null;",
            {now, listId, noteId});
    }
}

// Removes the rows for good, across all lists. insertAtomRefInWorkspaceList ignores a row that
// conflicts with an existing one, so a changed title gets in only once the old row is gone.
void deleteNoteAtomRefs(SQLiteTaskStore& store, const std::string& noteId) {
    StoreConnection::of(store).run("delete from smart_list_atom_refs where source_note_id=?;", {noteId});
}

// The select has no table of its own: it yields one row when the condition holds and none
// otherwise, so a list outside the workspace inserts nothing and raises no error. `listId` is
// bound twice, as a value and for the check.
void insertAtomRefInWorkspaceList(SQLiteTaskStore& store, const std::string& listId, const std::string& ownerType,
                                  const std::string& ownerId, const std::string& sourceNoteId,
                                  const std::string& sourceTaskTitle, const std::string& createdAt,
                                  const std::string& updatedAt, const std::string& workspaceId) {
    // The list must be one of this workspace's: a reference into another
    // workspace's list would show this note's content there.
    StoreConnection::of(store).run(
        "insert or ignore into smart_list_atom_refs(list_id, owner_type, owner_id, source_note_id, "
        "source_task_title, created_at, updated_at)\nselect ?, ?, ?, ?, ?, ?, ? where exists(select 1 "
        "from smart_lists where id = ? and workspace_id = ?);",
        {listId, ownerType, ownerId, sourceNoteId, sourceTaskTitle, createdAt, updatedAt, listId, workspaceId});
}

// Fills only what is null, and empty text counts as filled. `pinned` can go from 0 to 1 but not
// back: a row with no icon and pinned 1, given "star" and false, ends with "star" and still
// pinned. `updated_at` is not touched.
void fillLegacySmartListFields(SQLiteTaskStore& store, const std::string& id,
                               const std::optional<std::string>& noteFilters,
                               const std::optional<std::string>& iconKey, bool pinned,
                               const std::string& workspaceId) {
    StoreConnection::of(store).run(
        "update smart_lists set\n"
        "  note_filters = coalesce(note_filters, ?),\n"
        "  icon_key = coalesce(icon_key, ?),\n"
        "  pinned = case when pinned = 0 and ? = 1 then 1 else pinned end\n"
        "where id = ? and workspace_id = ?;",
        {noteFilters, iconKey, pinned ? 1 : 0, id, workspaceId});
}

// Both the list and the task must belong to the workspace, or nothing is inserted. An existing
// membership wins, so an excluded task stays excluded. Order and creation time are left to the
// column defaults; backfillLegacyMemberOrder can fill them where they are null.
void insertLegacyTaskMember(SQLiteTaskStore& store, const std::string& listId, const std::string& taskId,
                            bool excluded, const std::string& workspaceId) {
    StoreConnection::of(store).run(
        "insert or ignore into smart_list_members(smart_list_id, task_id, workspace_id, excluded)\n"
        "select ?, ?, ?, ? where exists(select 1 from smart_lists where id = ? and workspace_id = ?)\n"
        "  and exists(select 1 from tasks where id = ? and workspace_id = ?);",
        {listId, taskId, workspaceId, excluded ? 1 : 0, listId, workspaceId, taskId, workspaceId});
}

// A note that was detached still has its row, which conflicts with the insert, so this does not
// attach it again.
void insertLegacyNoteMember(SQLiteTaskStore& store, const std::string& listId, const std::string& noteId,
                            const std::optional<double>& manualOrder, const std::string& workspaceId,
                            const std::string& now) {
    StoreConnection::of(store).run(
        "insert or ignore into smart_list_note_members(list_id, note_id, manual_order, created_at)\n"
        "select ?, ?, ?, ? where exists(select 1 from smart_lists where id = ? and workspace_id = ?)\n"
        "  and exists(select 1 from notes where id = ? and workspace_id = ?);",
        {listId, noteId, manualOrder, now, listId, workspaceId, noteId, workspaceId});
}

// Stricter than insertAtomRefInWorkspaceList: the source note must exist in the workspace as well
// as the list.
void insertLegacyAtomRef(SQLiteTaskStore& store, const std::string& listId, const std::string& ownerType,
                         const std::string& ownerId, const std::string& sourceNoteId,
                         const std::string& sourceTaskTitle, const std::string& createdAt,
                         const std::string& updatedAt, const std::string& workspaceId) {
    StoreConnection::of(store).run(
        "insert or ignore into smart_list_atom_refs(list_id, owner_type, owner_id, source_note_id, "
        "source_task_title, created_at, updated_at)\n"
        "select ?, ?, ?, ?, ?, ?, ? where exists(select 1 from smart_lists where id = ? and workspace_id = ?)\n"
        "  and exists(select 1 from notes where id = ? and workspace_id = ?);",
        {listId, ownerType, ownerId, sourceNoteId, sourceTaskTitle, createdAt, updatedAt, listId, workspaceId,
         sourceNoteId, workspaceId});
}

// Applies only to included tasks without a position, so a second run changes nothing: a null order
// given 4.0 becomes 4.0, and a later 7.0 matches no row. A creation time already stored is kept.
void backfillLegacyMemberOrder(SQLiteTaskStore& store, const std::string& listId, const std::string& taskId,
                               double manualOrder, const std::optional<std::string>& createdAt,
                               const std::string& workspaceId) {
    StoreConnection::of(store).run(
        "update smart_list_members set manual_order = ?, created_at = coalesce(created_at, ?)\n"
        "where smart_list_id = ? and task_id = ? and workspace_id = ? and excluded = 0\n"
        "  and manual_order is null;",
        {manualOrder, createdAt, listId, taskId, workspaceId});
}

}  // namespace corvelane
