// Task-to-note line sync: when a task extracted from notes changes its title
// or completion, its checklist line in each note that holds it follows. Only
// the checkbox and the title of the line change; dates, tags and any other
// text on it stay as the user wrote them, so the note keeps its tags and the
// rewritten line still parses back to the task.
//
// Runs at the end of a task write, inside its store transaction, and opens
// none. A note that no longer exists (or is archived) is skipped; any other
// failure stops the sync and fails the caller's write. Each note parse blocks
// until the engine answers.
#pragma once

#include "core/services/NoteBodyParsing.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"

#include <string>

namespace corvelane {

// Rewrites the task's line in every note listed in its `note_task_items`,
// writing each changed note with its outbox and audit rows, refreshing its
// inline tags and recording the task's title in the item.
// The note bodies are read with `engine`.
void syncTaskToNotes(SQLiteTaskStore& store, const TaskRecord& task, const std::string& now,
                     CoreEngine& engine);

}  // namespace corvelane
