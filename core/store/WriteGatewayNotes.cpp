// Note creation and update through the write gateway.
#include "core/store/WriteGateway.h"

#include "core/base/Identifiers.h"
#include "core/store/NoteWriteSequence.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"

namespace corvelane {

// Returns the trimmed title, which callers must store in place of their input: "  Plan " gives
// "Plan", while a title of blanks only throws.
std::string WriteGateway::validatedNoteTitle(const std::string& title) {
    std::string trimmedTitle = trimmed(title);
    if (trimmedTitle.empty()) throw SQLiteTaskStoreError::invalidNoteTitle();
    return trimmedTitle;
}

// Builds the whole record and parses the body first, then opens the transaction just for the
// writes. The source is fixed to local, whoever the creator is.
NoteRecord WriteGateway::createNote(const std::string& title, const std::string& bodyMarkdown,
                                    const std::string& workspaceId, bool extractTasks, bool syncEvents,
                                    const std::optional<std::string>& createdByType,
                                    const std::optional<std::string>& createdVia) {
    const std::string trimmedTitle = validatedNoteTitle(title);
    // One clock reading serves the note's timestamps, the parser, the workspace and the write
    // sequence, so they all agree.
    const std::string now = clock().nowISO8601();
    NoteRecord note;
    note.id = newIdentifier("nte_");
    note.workspaceId = workspaceId;
    note.title = trimmedTitle;
    note.bodyMarkdown = bodyMarkdown;
    note.source = "local";
    note.createdAt = now;
    note.updatedAt = now;
    // The first updateNote must therefore pass expectedRevision 0, and it stores 1.
    note.revision = 0;
    note.createdByType = createdByType ? *createdByType : std::string("user");
    note.createdVia = createdVia;

    // Parsed before the transaction: an engine failure writes nothing.
    const EngineNoteBody parsed = noteHooks().parseNoteBody(bodyMarkdown, now);

    NoteWriteSteps steps;
    steps.row = NoteWriteSteps::Row::insert;
    steps.extractTasks = extractTasks;
    steps.syncEvents = syncEvents;
    store().transaction([&] {
        // Runs before the note is written, so the workspace the note refers to exists by then, and
        // in the same transaction.
        store().ensureWorkspace(workspaceId, now);
        writeNoteSequence(store(), noteHooks(), note, now, parsed, "create", steps);
    });
    return note;
}

// Replaces title and body together; there is no partial update. The checks run in a fixed order:
// title, parsing, lookup, source, then revision, so a note from a refused source reports
// readOnlySource even when its revision is stale too.
NoteRecord WriteGateway::updateNote(const std::string& noteId, const std::string& workspaceId,
                                    const std::string& title, const std::string& bodyMarkdown,
                                    std::int64_t expectedRevision, bool extractTasks, bool syncEvents,
                                    const std::map<std::string, std::string>& eventRenames,
                                    const std::set<std::string>& allowedSources) {
    const std::string trimmedTitle = validatedNoteTitle(title);
    // Parsed before the transaction, so the write lock is not held while the
    // engine runs and an engine failure writes nothing.
    const EngineNoteBody parsed = noteHooks().parseNoteBody(bodyMarkdown, clock().nowISO8601());
    return store().transaction([&] {
        NoteRecord note = store().note(noteId, workspaceId, false);
        // The caller decides which sources may be edited; an empty set refuses every note.
        if (allowedSources.count(note.source) == 0) throw SQLiteTaskStoreError::readOnlySource();
        if (note.revision != expectedRevision) throw SQLiteTaskStoreError::noteRevisionConflict(noteId);
        // Read again inside the transaction, so updatedAt can be a little later than the time
        // given to the parser above.
        const std::string now = clock().nowISO8601();
        note.title = trimmedTitle;
        note.bodyMarkdown = bodyMarkdown;
        note.updatedAt = now;
        // Equal to the stored revision plus one, since the check above has just matched the two.
        note.revision = expectedRevision + 1;

        NoteWriteSteps steps;
        steps.row = NoteWriteSteps::Row::update;
        steps.extractTasks = extractTasks;
        steps.syncEvents = syncEvents;
        steps.eventRenames = eventRenames;
        writeNoteSequence(store(), noteHooks(), note, now, parsed, "update", steps);
        return note;
    });
}

}  // namespace corvelane
