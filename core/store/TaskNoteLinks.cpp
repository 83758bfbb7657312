// The hand-made 'related' link between a task and a note. It is a different
// relation from the ones that tie extracted tasks to their notes, so a note's
// archive cascade never follows it.
#include "core/store/WriteGateway.h"

namespace corvelane {

namespace {

void changeTaskNoteLink(WriteGateway& gateway, const std::string& taskId, const std::string& noteId,
                        const std::string& workspaceId, bool attach) {
    SQLiteTaskStore& store = gateway.store();
    store.transaction([&] {
        // Only local rows on both ends: other sources own their own links.
        store.validateEntity("task", taskId, workspaceId, true, false);
        store.validateEntity("note", noteId, workspaceId, true, false);

        const SQLiteTaskStore::LinkKey key{workspaceId, "task", taskId, "note", noteId, "related"};
        const std::string now = gateway.clock().nowISO8601();
        if (attach) {
            store.reviveOrInsertLink(key, now);
            return;
        }
        std::optional<SQLiteTaskStore::StoredLink> existing = store.findLink(key);
        if (existing && !existing->deleted) store.softDeleteGraph("links", existing->id, workspaceId, now);
    });
}

}  // namespace

void WriteGateway::linkTaskNote(const std::string& taskId, const std::string& noteId, const std::string& workspaceId) {
    changeTaskNoteLink(*this, taskId, noteId, workspaceId, true);
}

void WriteGateway::unlinkTaskNote(const std::string& taskId, const std::string& noteId,
                                  const std::string& workspaceId) {
    changeTaskNoteLink(*this, taskId, noteId, workspaceId, false);
}

}  // namespace corvelane
