// Event lines of a note mirrored as calendar-event tasks (source
// "md-calendar"), each tied to the note by a "note-extracted-task" link.
//
// An event line updates the task of the same title (or of its former title
// when the caller reports the rename), a new event line creates a task and
// its link, and the link of a task whose event line is gone is soft-deleted;
// the task itself always stays. Every task or link written gets an outbox
// and an audit row; no task history rows are written.
//
// Runs inside the caller's store transaction and opens none; the engine parse
// (when no parsed body is given) blocks until the engine answers.
#pragma once

#include "core/engine/EngineNoteBody.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

// The note's event tasks (live extraction links to "md-calendar" tasks), in
// the task list's order, soft-deleted tasks included.
std::vector<TaskRecord> extractedEvents(SQLiteTaskStore& store, const std::string& noteId,
                                        const std::string& workspaceId);

// Brings the note's event tasks in line with its event lines. `renames` maps
// an event's new title to the title it had before. `parsed` is the engine's
// reading of the note's body.
void syncExtractedEvents(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                         const std::map<std::string, std::string>& renames, const EngineNoteBody& parsed);

}  // namespace corvelane
