// Checklist lines of a note mirrored as tasks. Each extracted task is tied to
// its note by a `note_task_items` row (the line's position and title) and by
// a "note-extracted-task" link from the note.
//
// Lines are matched to the note's extracted tasks by exact title (canonically
// equivalent texts count as equal). A line that vanishes from the note only
// loses its item row and link: its task stays as it is, never archived or
// deleted here. Every task or link written gets an outbox and an audit row;
// no task history rows are written.
//
// Runs inside the caller's store transaction and opens none; the engine parse
// (when no parsed body is given) blocks until the engine answers.
#pragma once

#include "core/engine/EngineNoteBody.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

struct ExtractedTaskRecord {
    std::string itemId;  // note_task_items.id
    TaskRecord task;
    std::int64_t position = 0;
    bool operator==(const ExtractedTaskRecord&) const = default;
};


// The note's extracted tasks in line order, soft-deleted ones included
// (event tasks, source "md-calendar", are not this list's).
std::vector<ExtractedTaskRecord> extractedTasks(SQLiteTaskStore& store, const std::string& noteId,
                                                const std::string& workspaceId);

// Brings the note's extracted tasks, item rows and links in line with its
// checklist lines. `parsed` is the engine's reading of the note's body.
void syncExtractedTasks(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                        const EngineNoteBody& parsed);

}  // namespace corvelane
