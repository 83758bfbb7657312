/*
 * Carries a task's title and completion back into the note lines it was extracted from. The item
 * rows are read first, then each note in turn is loaded, parsed, searched for the line under the
 * item's stored title, rewritten and saved. The item row takes the new title last, because until
 * then its old title is the only key to the line.
 */
#include "core/services/NoteTaskLineSync.h"

#include "core/store/NoteTaskItemWrites.h"

#include "core/services/NoteBodyParsing.h"
#include "core/services/NoteInlineTags.h"
#include "core/services/NoteLineWriter.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <vector>

namespace corvelane {

namespace {

struct NoteItem {
    std::string noteId;
    std::string storedTitle;
};

std::optional<NoteRecord> liveNote(SQLiteTaskStore& store, const std::string& noteId, const std::string& workspaceId) {
    try {
        return store.note(noteId, workspaceId, false);
    } catch (const SQLiteTaskStoreError& error) {
        if (error.errorCase() == SQLiteTaskStoreError::Case::noteNotFound) return std::nullopt;
        throw;
    }
}

}  // namespace

void syncTaskToNotes(SQLiteTaskStore& store, const TaskRecord& task, const std::string& now, CoreEngine& engine) {
    SQLiteReadView db = store.reads();
    NoteTaskItemWrites itemWrites(store);
    // Collected in full before any write, since the loop updates the same item rows the query
    // reads.
    std::vector<NoteItem> items;
    {
        auto statement = db.prepare("select note_id,position,title from note_task_items where workspace_id=? and task_id=?;",
                                    {task.workspaceId, task.id});
        while (statement.step()) items.push_back({statement.text(0), statement.text(2)});
    }

    const bool completed = task.status == TaskStatus::completed;
    const std::string today = localDateKeyOf(now);
    for (const auto& item : items) {
        // Loaded afresh for each item, so a second item in the same note builds on the body and
        // revision the first one saved.
        std::optional<NoteRecord> note = liveNote(store, item.noteId, task.workspaceId);
        if (!note) continue;
        EngineNoteBody body = parseNoteBody(note->bodyMarkdown, today, engine);
        // The line still carries the old title here: a task renamed from "Buy milk" to "Buy oat
        // milk" is found by "Buy milk".
        auto match = NoteLineWriter::taskLineForTitle(body.taskLines, item.storedTitle);
        if (!match) continue;
        std::string newBody = NoteLineWriter::rewritingTaskLineReadingBack(note->bodyMarkdown, body.taskLines[match->index],
                                                                match->titleSpan, task.title, completed, today, engine);
        if (newBody == note->bodyMarkdown) continue;

        note->bodyMarkdown = std::move(newBody);
        note->updatedAt = now;
        note->revision += 1;
        store.updateNote(*note, false);
        store.recordNoteWrite(*note, "update");
        // Parsed again because the earlier parse describes the body before the rewrite.
        syncNoteInlineTags(store, *note, now, parseNoteBody(note->bodyMarkdown, today, engine));
        itemWrites.retitle(task.workspaceId, note->id, task.id, task.title, now);
    }
}

}  // namespace corvelane
