// The note editor's save: one call that creates or updates a note and, in the
// same store transaction, brings everything derived from its body in line
// (extracted checklist tasks with their item rows and links, event tasks,
// inline tags) and records the note's outbox and audit rows.
//
// A given id that names no note of the workspace (or names a purged one)
// creates a new note with a fresh "nte_" id; the given id is never stored.
// An existing note is saved only while it is live and of a locally
// archivable source, at its stored revision + 1. The revision expected is
// the one read at the start of this save, so saves that follow one another
// never conflict; a write by another connection in between does.
//
// Runs on the caller's thread over the gateway's store, which the caller
// owns; takes no lock. The engine parse blocks on the engine's own queue,
// before the write transaction opens.
#pragma once

#include "core/store/Records.h"
#include "core/store/WriteGateway.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvelane {

// One checklist entry of a note graph as the editor describes it. The save
// never reads it: the body's checklist lines are the source of truth.
struct ReactNoteGraphTaskDraft {
    std::string title;
    bool completed = false;
    std::int64_t position = 0;
    bool operator==(const ReactNoteGraphTaskDraft&) const = default;
};

// Returns the note exactly as written. Throws invalidNoteTitle for a blank
// title before writing anything; on update noteNotFound(noteId) for an
// archived note, readOnlySource for a note of another source and
// noteRevisionConflict(noteId) when the note changed since this save read
// it; CoreEngineError and sqlite errors pass through. Any failure leaves no
// trace of the save. `createdByType` ("user" when absent) and `createdVia`
// apply to a new note only.
NoteRecord saveReactNoteGraph(WriteGateway& gateway, const std::optional<std::string>& noteId,
                              const std::string& title, const std::string& bodyMarkdown,
                              const std::string& workspaceId, bool extractTasks, bool syncEvents,
                              const std::optional<std::string>& createdByType = std::nullopt,
                              const std::optional<std::string>& createdVia = std::nullopt);

}  // namespace corvelane
