// The check that a task or note may take part in a graph write: it exists in
// the workspace and, for local writes, belongs to a source that accepts them.
#include "core/store/SQLiteTaskStore.h"

#include "core/store/SQLiteTaskStoreError.h"

namespace corvelane {

void SQLiteTaskStore::validateEntity(const std::string& type, const std::string& id, const std::string& workspaceId,
                                     bool local, bool includeArchived,
                                     const std::set<std::string>* localNoteAllowedSources) {
    if (type != "task" && type != "note") throw SQLiteTaskStoreError::invalidField("entity_type");
    const std::string table = type == "task" ? "tasks" : "notes";
    auto statement = database_->prepare("select source from " + table +
                                            " where id=? and workspace_id=? and (?=1 or deleted_at is null);",
                                        {id, workspaceId, includeArchived ? 1 : 0});
    std::optional<std::string> source;
    while (statement.step()) {
        if (!source) source = statement.text(0);
    }
    if (!source) throw SQLiteTaskStoreError::invalidField("entity_id");
    if (*source == "local" || !local) return;
    if (type == "note" && localNoteAllowedSources && localNoteAllowedSources->count(*source) > 0) return;
    throw SQLiteTaskStoreError::readOnlySource();
}

}  // namespace corvelane
