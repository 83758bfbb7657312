// The one way a link row is made live again or made at all, shared by the
// hand-made task-note link and the links that tie extracted tasks to their
// notes, so both queue and audit the row the same way.
#include "core/store/SQLiteTaskStore.h"

#include "core/base/Identifiers.h"

namespace corvelane {

std::optional<SQLiteTaskStore::StoredLink> SQLiteTaskStore::findLink(const LinkKey& key) {
    auto statement = database_->prepare(
        "select id,deleted_at from links where workspace_id=? and from_type=? and from_id=? and to_type=? and "
        "to_id=? and relation_type=?;",
        {key.workspaceId, key.fromType, key.fromId, key.toType, key.toId, key.relationType});
    std::optional<StoredLink> first;
    while (statement.step()) {
        if (!first) first = StoredLink{statement.text(0), !statement.isNull(1)};
    }
    return first;
}

bool SQLiteTaskStore::reviveOrInsertLink(const LinkKey& key, const std::string& now) {
    std::optional<StoredLink> existing = findLink(key);
    std::string id;
    std::string operation;
    if (existing) {
        if (!existing->deleted) return false;
        database_->run("update links set deleted_at=null,revision=revision+1 where id=?;", {existing->id});
        id = existing->id;
        operation = "update";
    } else {
        id = newIdentifier("lnk_");
        database_->run(
            "insert into links(id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at) "
            "values(?,?,?,?,?,?,?,?);",
            {id, key.workspaceId, key.fromType, key.fromId, key.toType, key.toId, key.relationType, now});
        operation = "create";
    }
    recordChange({key.workspaceId, "link", id, operation, operation}, graphPayload("links", id, key.workspaceId), now);
    return true;
}

}  // namespace corvelane
