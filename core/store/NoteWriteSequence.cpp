#include "core/store/NoteWriteSequence.h"

namespace corvelane {

void writeNoteSequence(SQLiteTaskStore& store, const NoteWriteHooks& hooks, const NoteRecord& note,
                       const std::string& now, const EngineNoteBody& parsed, const std::string& operation,
                       const NoteWriteSteps& steps) {
    switch (steps.row) {
        case NoteWriteSteps::Row::insert: store.insertNote(note); break;
        case NoteWriteSteps::Row::update: store.updateNote(note, false); break;
        case NoteWriteSteps::Row::updateArchived: store.updateNote(note, true); break;
    }
    // The note's own change is queued before the rows derived from it, so
    // that a device receiving them in order already holds the note their
    // links and tag attachments name.
    store.recordNoteWrite(note, operation);
    hooks.deriveNoteRows(store, note, now, parsed, steps);
}

}  // namespace corvelane
