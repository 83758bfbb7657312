#include "core/services/StandardNoteWriteHooks.h"

#include "core/services/NoteBodyParsing.h"
#include "core/services/NoteEventExtraction.h"
#include "core/services/NoteInlineTags.h"
#include "core/services/NoteTaskExtraction.h"
#include "core/services/NoteTaskLineSync.h"

namespace corvelane {

StandardNoteWriteHooks::StandardNoteWriteHooks() : engine_(noteEngine()) {}

EngineNoteBody StandardNoteWriteHooks::parseNoteBody(const std::string& markdown) const {
    return corvelane::parseNoteBody(markdown, std::nullopt, engine_);
}

void StandardNoteWriteHooks::deriveNoteRows(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                                            const EngineNoteBody& parsed, const NoteDerivationSteps& steps) const {
    if (steps.extractTasks) syncExtractedTasks(store, note, now, std::nullopt, parsed);
    if (steps.syncEvents) syncExtractedEvents(store, note, now, steps.eventRenames, std::nullopt, parsed);
    syncNoteInlineTags(store, note, now, parsed);
}

void StandardNoteWriteHooks::syncTaskToNotes(SQLiteTaskStore& store, const TaskRecord& task,
                                             const std::string& now) const {
    corvelane::syncTaskToNotes(store, task, now, engine_);
}

std::shared_ptr<const NoteWriteHooks> standardNoteWriteHooks() {
    static const std::shared_ptr<const NoteWriteHooks> hooks = std::make_shared<StandardNoteWriteHooks>();
    return hooks;
}

}  // namespace corvelane
