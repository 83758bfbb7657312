// The hand-made 'related' link between a task and a note. It is a different
// relation from the ones that tie extracted tasks to their notes, so a note's
// archive cascade never follows it.
#include "core/store/WriteGateway.h"

#include "core/base/Identifiers.h"

namespace corvelane {

namespace {

void changeTaskNoteLink(WriteGateway& gateway, const std::string& taskId, const std::string& noteId,
                        const std::string& workspaceId, bool attach) {
    SQLiteTaskStore& store = gateway.store();
    store.transaction([&] {
        // Only local rows on both ends: other sources own their own links.
        store.validateEntity("task", taskId, workspaceId, true, false);
        store.validateEntity("note", noteId, workspaceId, true, false);

        SQLiteDatabase& db = store.database();
        std::optional<std::string> existing;
        bool existingDeleted = false;
        {
            auto statement = db.prepare(
                "select id,deleted_at from links where workspace_id=? and from_type='task' and from_id=? and "
                "to_type='note' and to_id=? and relation_type='related';",
                {workspaceId, taskId, noteId});
            while (statement.step()) {
                if (existing) continue;
                existing = statement.text(0);
                existingDeleted = !statement.isNull(1);
            }
        }
        const std::string now = gateway.clock().nowISO8601();
        if (!attach) {
            if (existing && !existingDeleted) store.softDeleteGraph("links", *existing, workspaceId, now);
            return;
        }
        std::string id;
        std::string operation;
        if (existing) {
            if (!existingDeleted) return;
            db.run("update links set deleted_at=null,revision=revision+1 where id=?;", {*existing});
            id = *existing;
            operation = "update";
        } else {
            id = newIdentifier("lnk_");
            db.run("insert into links(id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at) "
                   "values(?,?,'task',?,'note',?,'related',?);",
                   {id, workspaceId, taskId, noteId, now});
            operation = "create";
        }
        nlohmann::json payload = store.graphPayload("links", id, workspaceId);
        store.enqueueOutbox(workspaceId, "link", id, operation, payload, now);
        store.recordAudit(workspaceId, "link", id, operation, payload, now, "local_user");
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
