// The note write sequence shared by the write gateway's note operations
// (create, update, archive, restore): the note row, the note's outbox and
// audit rows, and the rows derived from its body (extracted tasks, event
// tasks, inline tags), in that order and all inside the caller's transaction. The body
// is parsed once by the caller and handed to every derivation.
// Same thread rules as the store.
#pragma once

#include "core/engine/EngineNoteBody.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"

#include <map>
#include <string>

namespace corvelane {

struct NoteWriteSteps {
    enum class Row { insert, update, updateArchived };
    Row row = Row::update;
    bool extractTasks = true;
    bool syncEvents = true;
    std::map<std::string, std::string> eventRenames;
};

// Throws whatever a step throws; the caller's transaction undoes the rest.
void writeNoteSequence(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                       const EngineNoteBody& parsed, const std::string& operation, const NoteWriteSteps& steps);

}  // namespace corvelane
