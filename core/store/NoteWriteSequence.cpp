#include "core/store/NoteWriteSequence.h"

#include "core/services/NoteEventExtraction.h"
#include "core/services/NoteInlineTags.h"
#include "core/services/NoteTaskExtraction.h"

namespace corvelane {

void writeNoteSequence(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                       const EngineNoteBody& parsed, const std::string& operation, const NoteWriteSteps& steps) {
    switch (steps.row) {
        case NoteWriteSteps::Row::insert: store.insertNote(note); break;
        case NoteWriteSteps::Row::update: store.updateNote(note, false); break;
        case NoteWriteSteps::Row::updateArchived: store.updateNote(note, true); break;
    }
    // The note's own change is queued before the rows derived from it, so
    // that a device receiving them in order already holds the note their
    // links and tag attachments name.
    store.recordNoteWrite(note, operation);
    if (steps.extractTasks) syncExtractedTasks(store, note, now, std::nullopt, parsed);
    if (steps.syncEvents) syncExtractedEvents(store, note, now, steps.eventRenames, std::nullopt, parsed);
    syncNoteInlineTags(store, note, now, parsed);
}

}  // namespace corvelane
