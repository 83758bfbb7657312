#include "core/services/NoteGraphSave.h"

#include "core/services/TaskSourceCatalog.h"

namespace corvelane {

namespace {

// The revision of the workspace's note of that id, archived or not; absent
// when there is none or it was purged (such an id starts a new note).
std::optional<std::int64_t> listedNoteRevision(SQLiteTaskStore& store, const std::string& noteId,
                                               const std::string& workspaceId) {
    auto statement = store.reads().prepare(
        "select revision from notes where id = ? and workspace_id = ? and purged_at is null limit 1;",
        {noteId, workspaceId});
    if (!statement.step()) return std::nullopt;
    return statement.int64(0);
}

}  // namespace

NoteRecord saveReactNoteGraph(WriteGateway& gateway, const std::optional<std::string>& noteId,
                              const std::string& title, const std::string& bodyMarkdown,
                              const std::string& workspaceId, bool extractTasks, bool syncEvents,
                              const std::optional<std::string>& createdByType,
                              const std::optional<std::string>& createdVia) {
    std::optional<std::int64_t> expectedRevision;
    if (noteId) expectedRevision = listedNoteRevision(gateway.store(), *noteId, workspaceId);

    if (!expectedRevision) {
        return gateway.createNote(title, bodyMarkdown, workspaceId, extractTasks, syncEvents, createdByType,
                                  createdVia);
    }
    // The update re-reads the note inside its transaction: an archived note
    // fails there as not found, before its source or revision is looked at.
    return gateway.updateNote(*noteId, workspaceId, title, bodyMarkdown, *expectedRevision, extractTasks, syncEvents,
                              {}, TaskSourceCatalog::locallyArchivableSources());
}

}  // namespace corvelane
