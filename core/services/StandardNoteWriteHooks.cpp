/*
 * Joins the store's note write hooks to the note services: bodies are parsed with the held engine,
 * and a parsed body handed back in feeds the steps that derive rows from the note.
 */
#include "core/services/StandardNoteWriteHooks.h"

#include "core/services/NoteBodyParsing.h"
#include "core/services/NoteEventExtraction.h"
#include "core/services/NoteInlineTags.h"
#include "core/services/NoteTaskExtraction.h"
#include "core/services/NoteTaskLineSync.h"

namespace corvelane {

EngineNoteBody StandardNoteWriteHooks::parseNoteBody(const std::string& markdown, const std::string& now) const {
    // The corvelane:: prefix is needed, since the member of the same name hides the free function.
    return corvelane::parseNoteBody(markdown, localDateKeyOf(now), engine_);
}

void StandardNoteWriteHooks::deriveNoteRows(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                                            const EngineNoteBody& parsed, const NoteDerivationSteps& steps) const {
    // The flags switch tasks and events; inline tags are synced whatever they say.
    if (steps.extractTasks) syncExtractedTasks(store, note, now, parsed);
    if (steps.syncEvents) syncExtractedEvents(store, note, now, steps.eventRenames, parsed);
    syncNoteInlineTags(store, note, now, parsed);
}

void StandardNoteWriteHooks::syncTaskToNotes(SQLiteTaskStore& store, const TaskRecord& task,
                                             const std::string& now) const {
    corvelane::syncTaskToNotes(store, task, now, engine_);
}

std::shared_ptr<const NoteWriteHooks> standardNoteWriteHooks(CoreEngine& engine) {
    return std::make_shared<StandardNoteWriteHooks>(engine);
}

}  // namespace corvelane
