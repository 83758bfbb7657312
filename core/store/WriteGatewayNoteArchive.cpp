// Archiving (soft-deleting) and restoring notes through the write gateway,
// with the archive's cascade to the note's tasks.
#include "core/store/WriteGateway.h"
#include "core/store/StoreConnection.h"

#include "core/base/TaskSourceSets.h"
#include "core/store/NoteWriteSequence.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SyncPayloads.h"

#include <vector>

namespace corvelane {

namespace {

bool isLocallyArchivable(const std::string& source) {
    return TaskSourceCatalog::locallyArchivableSources().count(source) > 0;
}

// The note's tasks: its item rows, whatever their state, and its live
// 'related-to' / 'note-extracted-task' links to tasks and 'context-note'
// links from tasks.
std::vector<std::string> cascadedTaskIds(SQLiteTaskStore& store, const NoteRecord& note) {
    std::vector<std::string> ids;
    // The bindings repeat workspace id and note id once for each of the three selects. Plain union
    // drops duplicates, so a task that is both an item row and a link target yields one id and
    // gets one revision step.
    auto statement = StoreConnection::of(store).prepare(
        "select task_id from note_task_items\n"
        " where workspace_id = ? and note_id = ?\n"
        "union\n"
        "select to_id from links\n"
        " where workspace_id = ? and deleted_at is null and from_type = 'note' and from_id = ?\n"
        "   and to_type = 'task' and relation_type in ('related-to', 'note-extracted-task')\n"
        "union\n"
        "select from_id from links\n"
        " where workspace_id = ? and deleted_at is null and from_type = 'task' and to_type = 'note'\n"
        "   and to_id = ? and relation_type = 'context-note';",
        {note.workspaceId, note.id, note.workspaceId, note.id, note.workspaceId, note.id});
    while (statement.step()) ids.push_back(statement.text(0));
    return ids;
}

// Turns taskNotFound into an empty result, because an item row or link can hold the id of a task
// that the store does not return. Other store errors are rethrown, so a real failure stops the
// archive instead of passing for a missing task.
std::optional<TaskRecord> existingTask(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId) {
    try {
        return store.task(id, workspaceId);
    } catch (const SQLiteTaskStoreError& error) {
        if (error.errorCase() == SQLiteTaskStoreError::Case::taskNotFound) return std::nullopt;
        throw;
    }
}

}  // namespace

NoteRecord WriteGateway::archiveNote(const std::string& noteId, const std::string& workspaceId,
                                     std::int64_t expectedRevision) {
    return store().transaction([&] {
        NoteRecord note = store().note(noteId, workspaceId, false);
        if (!isLocallyArchivable(note.source)) throw SQLiteTaskStoreError::readOnlySource();
        // Optimistic lock, checked in the same transaction as the write. A caller that read
        // revision 7 stores 8; if another write has already stored 8, the caller gets the conflict
        // and must read again.
        if (note.revision != expectedRevision) throw SQLiteTaskStoreError::noteRevisionConflict(noteId);
        const std::string now = clock().nowISO8601();
        note.updatedAt = now;
        note.deletedAt = now;
        note.revision = expectedRevision + 1;

        // The body comes from the stored row, so it can be parsed only after the read, inside the
        // transaction. Nothing has been written yet if the parser throws.
        const EngineNoteBody parsed = noteHooks().parseNoteBody(note.bodyMarkdown, now);
        NoteWriteSteps steps;
        steps.row = NoteWriteSteps::Row::update;  // the stored row is still live here
        writeNoteSequence(store(), noteHooks(), note, now, parsed, "archive", steps);
        archiveTasksCascadingFromNote(note);
        return note;
    });
}

NoteRecord WriteGateway::restoreNote(const std::string& noteId, const std::string& workspaceId,
                                     std::int64_t expectedRevision) {
    return store().transaction([&] {
        // Passing true here, where archiveNote passes false, lets the lookup reach a note whose
        // deletedAt is set.
        NoteRecord note = store().note(noteId, workspaceId, true);
        if (!isLocallyArchivable(note.source)) throw SQLiteTaskStoreError::readOnlySource();
        if (note.revision != expectedRevision) throw SQLiteTaskStoreError::noteRevisionConflict(noteId);
        const std::string now = clock().nowISO8601();
        note.updatedAt = now;
        note.deletedAt.reset();
        note.revision = expectedRevision + 1;

        const EngineNoteBody parsed = noteHooks().parseNoteBody(note.bodyMarkdown, now);
        NoteWriteSteps steps;
        // The stored row still carries its deletedAt when the sequence runs, so the update has to
        // target an archived row.
        steps.row = NoteWriteSteps::Row::updateArchived;
        writeNoteSequence(store(), noteHooks(), note, now, parsed, "restore", steps);
        return note;
    });
}

// Relies on archiveNote having set note.updatedAt, which becomes the archive time of the tasks
// too. Must run inside the caller's transaction, as it opens none itself.
void WriteGateway::archiveTasksCascadingFromNote(const NoteRecord& note) {
    const std::string& time = note.updatedAt;
    for (const auto& id : cascadedTaskIds(store(), note)) {
        std::optional<TaskRecord> task = existingTask(store(), id, note.workspaceId);
        // A task that is already archived keeps its earlier deletedAt and revision, and one from a
        // source that cannot be archived locally stays live. Neither stops the rest of the
        // cascade.
        if (!task || task->deletedAt || !isLocallyArchivable(task->source)) continue;
        task->updatedAt = time;
        task->deletedAt = time;
        // Counts from the revision just read, as the caller supplies none for the tasks: a task at
        // 4 becomes 5.
        task->revision += 1;
        store().updateTask(*task);
        // Built after the fields are changed, so the payload carries the new deletedAt and
        // revision.
        nlohmann::json payload = syncPayload(*task);
        store().recordChange({note.workspaceId, "task", task->id, "update", "archive"}, payload, time);
    }
}

}  // namespace corvelane
