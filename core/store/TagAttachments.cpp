// Finding or making a live tag by name and a live attachment of a tag to an
// entity: the one place that revives a soft-deleted attachment.
#include "core/store/SQLiteTaskStore.h"

#include "core/base/Identifiers.h"

namespace corvelane {

namespace {

// Queues and audits one inserted or changed tag or attachment row.
void recordGraphRow(SQLiteTaskStore& store, const std::string& table, const std::string& id,
                    const std::string& workspaceId, const std::string& operation, const std::string& now) {
    // Table names other than "tags" become "entity_tag", so callers pass just these two tables,
    // although graphPayload would also accept "links".
    const std::string entityType = table == "tags" ? "tag" : "entity_tag";
    // Read after the caller's write, so the payload carries the new revision and deleted_at.
    nlohmann::json payload = store.graphPayload(table, id, workspaceId);
    store.recordChange({workspaceId, entityType, id, operation, operation}, payload, now);
}

}  // namespace

// Returns the live tag's id, else revives a deleted tag, else inserts one. The name is used as
// given, without trimming. No transaction is opened here; the caller's keeps the row and its
// record together.
std::string SQLiteTaskStore::ensureTagNamed(const std::string& name, const std::string& workspaceId,
                                            const std::string& now) {
    SQLiteDatabase& db = *database_;
    {
        // A live tag ends the call with nothing written or queued.
        auto live = db.prepare("select id from tags where workspace_id=? and name=? and deleted_at is null;",
                               {workspaceId, name});
        if (live.step()) return live.text(0);
    }
    std::optional<std::string> deleted;
    {
        auto statement = db.prepare(
            "select id from tags where workspace_id=? and name=? and deleted_at is not null;", {workspaceId, name});
        if (statement.step()) deleted = statement.text(0);
    }
    if (deleted) {
        // The id and the stored colour stay, and a revision of 3 becomes 4.
        db.run("update tags set deleted_at=null,revision=revision+1 where id=?;", {*deleted});
        recordGraphRow(*this, "tags", *deleted, workspaceId, "update", now);
        return *deleted;
    }
    std::string id = newIdentifier("tag_");
    // A new tag starts at revision 0 without a colour.
    db.run("insert into tags(id,workspace_id,name,color,created_at,updated_at,revision) values(?,?,?,?,?,?,0);",
           {id, workspaceId, name, nullptr, now, now});
    recordGraphRow(*this, "tags", id, workspaceId, "create", now);
    return id;
}

// Repeating the call for a live attachment changes nothing, so callers need not check first.
void SQLiteTaskStore::ensureEntityTag(const std::string& tagId, const std::string& entityType,
                                      const std::string& entityId, const std::string& workspaceId,
                                      const std::string& now) {
    SQLiteDatabase& db = *database_;
    std::optional<std::string> existing;
    bool existingIsDeleted = false;
    {
        // Deleted rows are matched as well, so an earlier attachment is brought back under its old
        // id instead of being joined by a second row.
        auto statement = db.prepare(
            "select id,deleted_at from entity_tags where workspace_id=? and entity_type=? and entity_id=? and "
            "tag_id=?;",
            {workspaceId, entityType, entityId, tagId});
        if (statement.step()) {
            existing = statement.text(0);
            existingIsDeleted = !statement.isNull(1);
        }
    }
    if (existing) {
        if (existingIsDeleted) reviveEntityTag(*existing, workspaceId, now);
        return;
    }
    std::string id = newIdentifier("et_");
    // The revision and deleted_at are not named here and take the table's defaults.
    db.run("insert into entity_tags(id,workspace_id,entity_type,entity_id,tag_id,created_at) values(?,?,?,?,?,?);",
           {id, workspaceId, entityType, entityId, tagId, now});
    recordGraphRow(*this, "entity_tags", id, workspaceId, "create", now);
}

// Also called when tags are merged. The update goes by id alone, but the recorded payload is
// looked up by id and workspace, so workspaceId must be the row's own.
void SQLiteTaskStore::reviveEntityTag(const std::string& id, const std::string& workspaceId, const std::string& now) {
    database_->run("update entity_tags set deleted_at=null,revision=revision+1 where id=?;", {id});
    recordGraphRow(*this, "entity_tags", id, workspaceId, "update", now);
}

}  // namespace corvelane
