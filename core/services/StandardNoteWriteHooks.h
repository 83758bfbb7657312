// The note write hooks every program gives its write gateways: note bodies
// read by the note engine (see NoteBodyParsing.h), the rows derived from a
// body by the note extractions (checklist tasks, event tasks, inline tags)
// and a task's line rewritten by the note line sync.
//
// One immutable object shared by every gateway; any thread that may use the
// note engine (not the engine's own queue).
#pragma once

#include "core/store/NoteWriteHooks.h"

#include <memory>

namespace corvelane {

class StandardNoteWriteHooks : public NoteWriteHooks {
public:
    EngineNoteBody parseNoteBody(const std::string& markdown) const override;
    void deriveNoteRows(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                        const EngineNoteBody& parsed, const NoteDerivationSteps& steps) const override;
    void syncTaskToNotes(SQLiteTaskStore& store, const TaskRecord& task, const std::string& now) const override;
};

// The one shared instance.
std::shared_ptr<const NoteWriteHooks> standardNoteWriteHooks();

}  // namespace corvelane
