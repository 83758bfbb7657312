// What the write gateway's note and task writes need from the layers above
// the store, handed to the gateway when it is made (the services supply the
// standard set, core/services/StandardNoteWriteHooks.h): reading a note body,
// bringing the rows derived from a body in line, and rewriting a task's line
// in the notes that hold it. The store itself knows none of these steps, only
// where in its transactions they run.
//
// An implementation is shared by the gateways that hold it and must be safe
// to call from each gateway's owner thread; the derivation calls run inside
// the caller's store transaction and use only the store they are given.
#pragma once

#include "core/engine/EngineNoteBody.h"
#include "core/store/Records.h"

#include <map>
#include <string>

namespace corvelane {

class SQLiteTaskStore;

// Which derivations a note write asks for.
struct NoteDerivationSteps {
    bool extractTasks = true;
    bool syncEvents = true;
    // An event's new title mapped to its former one, so its task is kept.
    std::map<std::string, std::string> eventRenames;
};

class NoteWriteHooks {
public:
    virtual ~NoteWriteHooks() = default;

    // The parsed body, relative dates read against the local day of `now`
    // (the writer's clock time text, as the steps below take it).
    // CoreEngineError passes through.
    virtual EngineNoteBody parseNoteBody(const std::string& markdown, const std::string& now) const = 0;
    // Extracted tasks (when asked), event tasks (when asked) and inline tags
    // of the note, from the body parsed above; throws what a step throws.
    virtual void deriveNoteRows(SQLiteTaskStore& store, const NoteRecord& note, const std::string& now,
                                const EngineNoteBody& parsed, const NoteDerivationSteps& steps) const = 0;
    // Rewrites the task's line in every live note that holds it.
    virtual void syncTaskToNotes(SQLiteTaskStore& store, const TaskRecord& task, const std::string& now) const = 0;
};

}  // namespace corvelane
