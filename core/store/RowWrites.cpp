// Row writes of tasks, notes and graph rows. Callers hold the transaction and
// have already checked fields and revisions; these only write.
#include "core/store/SQLiteTaskStore.h"

#include "core/base/CanonicalJSON.h"
#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SyncPayloads.h"
#include "core/base/Text.h"

#include <stdexcept>

namespace corvelane {

// The values are bound by position, so the column list, the placeholders and the value list have
// to keep the same order when a column is added. The task's id is bound twice, as id and again as
// external_id. deletedAt is not among the columns, so a value set in it is not written here;
// updateTask does write it.
void SQLiteTaskStore::insertTask(const TaskRecord& task) {
    database_->run(
        "insert into tasks (id, workspace_id, title, status, source, external_id, source_ref, created_at, "
        "updated_at, completed_at, revision, description, priority, start_at, scheduled_at, due_at, recurrence, "
        "parent_id, reminder_enabled, reminder_anchor, reminder_offset_minutes, location) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
        {task.id, task.workspaceId, task.title, toRawValue(task.status), task.source, task.id, task.sourceRef,
         task.createdAt, task.updatedAt, task.completedAt, task.revision, task.description, task.priority,
         task.startAt, task.scheduledAt, task.dueAt, task.recurrence, task.parentId, task.reminderEnabled,
         task.reminderAnchor, task.reminderOffsetMinutes, task.location});
}

// Overwrites the row with the whole record, so a caller passes a complete TaskRecord and not just
// the changed fields. Source, external_id and created_at keep what the insert gave them. Because
// deleted_at is set from the record and is not tested in the where clause, this also reaches a row
// already marked as deleted, and an absent deletedAt clears the mark.
void SQLiteTaskStore::updateTask(const TaskRecord& task) {
    database_->run(
        "update tasks set status = ?, updated_at = ?, completed_at = ?, revision = ?, title = ?, description = ?, "
        "priority = ?, start_at = ?, scheduled_at = ?, due_at = ?, recurrence = ?, parent_id = ?, deleted_at = ?, "
        "reminder_enabled = ?, reminder_anchor = ?, reminder_offset_minutes = ?, location = ?, source_ref = ? "
        "where id = ? and workspace_id = ?;",
        {toRawValue(task.status), task.updatedAt, task.completedAt, task.revision, task.title, task.description,
         task.priority, task.startAt, task.scheduledAt, task.dueAt, task.recurrence, task.parentId, task.deletedAt,
         task.reminderEnabled, task.reminderAnchor, task.reminderOffsetMinutes, task.location, task.sourceRef,
         task.id, task.workspaceId});
    // An update that matches nothing succeeds in SQLite, so the row count is the sole sign that
    // the id is absent from this workspace.
    if (database_->changes() < 1) throw SQLiteTaskStoreError::taskNotFound(task.id);
}

// As with tasks, the note's id also fills external_id. An absent createdByType is stored as
// "user"; updateNote touches neither that column nor created_via, so both stay as inserted.
void SQLiteTaskStore::insertNote(const NoteRecord& note) {
    database_->run(
        "insert into notes (id, workspace_id, title, body_markdown, source, external_id, created_at, updated_at, "
        "revision, created_by_type, created_via) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
        {note.id, note.workspaceId, note.title, note.bodyMarkdown, note.source, note.id, note.createdAt,
         note.updatedAt, note.revision, note.createdByType.value_or("user"), note.createdVia});
}

// The deleted_at in the where clause is the stored value from before this update. With
// allowArchived false, a live note can therefore be given a deletedAt, but a note that already has
// one matches nothing and is reported as not found. Passing true lifts that test, which is what
// lets an archived note be changed or restored.
void SQLiteTaskStore::updateNote(const NoteRecord& note, bool allowArchived) {
    database_->run(
        "update notes set title = ?, body_markdown = ?, updated_at = ?, deleted_at = ?, revision = ? "
        "where id = ? and workspace_id = ? and (? = 1 or deleted_at is null);",
        {note.title, note.bodyMarkdown, note.updatedAt, note.deletedAt, note.revision, note.id, note.workspaceId,
         allowArchived ? 1 : 0});
    if (database_->changes() != 1) throw SQLiteTaskStoreError::noteNotFound(note.id);
}

// Records the change only; the note's row is written by insertNote or updateNote. Any operation
// other than "create" is recorded as an "update", with its own name kept beside it: "archive"
// gives "update" and "archive".
void SQLiteTaskStore::recordNoteWrite(const NoteRecord& note, const std::string& operation) {
    recordChange({note.workspaceId, "note", note.id, operation == "create" ? "create" : "update", operation},
                 syncPayload(note), note.updatedAt);
}

bool SQLiteTaskStore::softDeleteGraph(const std::string& table, const std::string& id,
                                      const std::string& workspaceId, const std::string& now) {
    // The table name is joined into the SQL text, since a name cannot be a bound parameter, so it
    // must be one of the known graph tables before any SQL is built.
    if (graphColumns().count(table) == 0) throw std::invalid_argument("Not a graph table: " + table);
    const bool isTags = table == "tags";
    // For "tags" the text becomes "update tags set deleted_at=?, revision=revision+1,updated_at=?
    // where id=? and workspace_id=?;" with the values now, now, id, workspaceId. The two isTags
    // branches must stay in step, or the later values shift to the wrong placeholders.
    std::string sql = "update " + table + " set deleted_at=?, revision=revision+1";
    if (isTags) sql += ",updated_at=?";
    sql += " where id=? and workspace_id=?;";
    SQLiteValues values = {now};
    if (isTags) values.emplace_back(now);
    values.emplace_back(id);
    values.emplace_back(workspaceId);
    database_->run(sql, values);
    // Nothing matched: queueing a delete of a row the service may not know,
    // with an empty payload, would only be refused by it.
    if (database_->changes() == 0) return false;

    // The entity type is the table name without its last character, "tags" becoming "tag", so this
    // relies on table names that form their plural with a single "s".
    const std::string entityType = table.substr(0, table.size() - 1);
    nlohmann::json payload = graphPayload(table, id, workspaceId);
    recordChange({workspaceId, entityType, id, "delete", "delete"}, payload, now);
    return true;
}

}  // namespace corvelane
