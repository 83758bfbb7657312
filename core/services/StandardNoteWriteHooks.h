// The note write hooks every program gives its write gateways: note bodies
// read by the program's core engine (which must outlive the hooks), the rows derived from a body by the note
// extractions (checklist tasks, event tasks, inline tags) and a task's line
// rewritten by the note line sync with the same engine.
//
// Immutable and shared by the gateways that hold it; any thread that may use
// the engine (not the engine's own queue).
#pragma once

#include "core/store/NoteWriteHooks.h"

#include <memory>

namespace corvelane {

class CoreEngine;

class StandardNoteWriteHooks : public NoteWriteHooks {
public:
    explicit StandardNoteWriteHooks(CoreEngine& engine) : engine_(engine) {}

    EngineNoteBody parseNoteBody(const std::string& markdown, const std::string& now) const override;
    void deriveNoteRows(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                        const EngineNoteBody& parsed, const NoteDerivationSteps& steps) const override;
    void syncTaskToNotes(SQLiteTaskStore& store, const TaskRecord& task, const std::string& now) const override;

private:
    CoreEngine& engine_;
};

// Hooks over `engine`, which must outlive them and every gateway given them.
std::shared_ptr<const NoteWriteHooks> standardNoteWriteHooks(CoreEngine& engine);

}  // namespace corvelane
