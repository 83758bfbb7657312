// Tag writes of the write gateway: create, rename, merge, delete, attach and
// detach. Names are trimmed and otherwise kept exactly (no case folding); the
// table's unique (workspace, name) key guards live names.
#include "core/store/WriteGateway.h"
#include "core/store/StoreConnection.h"

#include "core/base/TaskSourceSets.h"
#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"

#include <vector>

namespace corvelane {

namespace {

// Goes into the changes recorded by this file's recordGraphRow. Attachments created or revived
// through the store's ensureEntityTag and reviveEntityTag are recorded by a helper of the same
// name in TagAttachments.cpp, which leaves this field out.
const char* const kActor = "local_user";

// Queues and audits one inserted or changed tag or attachment row.
void recordGraphRow(SQLiteTaskStore& store, const std::string& table, const std::string& id,
                    const std::string& workspaceId, const std::string& operation, const std::string& now) {
    const std::string entityType = table == "tags" ? "tag" : "entity_tag";
    // The row is read back from the table, so this has to run after the statement that changed it
    // and inside the same transaction.
    nlohmann::json payload = store.graphPayload(table, id, workspaceId);
    store.recordChange({workspaceId, entityType, id, operation, operation, kActor}, payload, now);
}

// The live tag of that id; invalidField("tag_id") for a missing or deleted one.
TagRecord tag(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId) {
    // Scans the workspace's tag list. The vector is a temporary that belongs to this loop, so the
    // match can be moved out of it. Several callers drop the result and use the call just for its
    // exception.
    for (auto& candidate : store.listTags(workspaceId)) {
        if (candidate.id == id) return std::move(candidate);
    }
    throw SQLiteTaskStoreError::invalidField("tag_id");
}

// "  work " gives "work"; a name of nothing but spaces is refused. Callers run this before opening
// a transaction, so a bad name fails before any database work.
std::string validatedTagName(const std::string& name) {
    std::string trimmedName = trimmed(name);
    if (trimmedName.empty()) throw SQLiteTaskStoreError::invalidField("name");
    return trimmedName;
}

// Gives nullopt both when the name was never used and when a live tag holds it. In the second case
// the caller's insert or update goes on and meets the table's unique key.
std::optional<std::string> deletedTagNamed(SQLiteDatabase& db, const std::string& name,
                                           const std::string& workspaceId) {
    auto statement = db.prepare("select id from tags where workspace_id=? and name=? and deleted_at is not null;",
                                {workspaceId, name});
    if (statement.step()) return statement.text(0);
    return std::nullopt;
}

// The colour is replaced by the one passed in, not merged with the stored one: createTag passes
// the requested colour, renameTag that of the tag being renamed.
void reviveTag(SQLiteTaskStore& store, const std::string& id, const std::optional<std::string>& color,
               const std::string& workspaceId, const std::string& now) {
    StoreConnection::of(store).run(
        "update tags set deleted_at=null,color=?,updated_at=?,revision=revision+1 where id=? and workspace_id=?;",
        {color, now, id, workspaceId});
    recordGraphRow(store, "tags", id, workspaceId, "update", now);
}

// A copy of one live attachment of the source tag. The entity type and id are kept to look up the
// target tag's rows for the same entity.
struct Attachment {
    std::string id;
    std::string entityType;
    std::string entityId;
};

// Moves every live attachment of the source tag to the target and
// soft-deletes the source tag. Deleted attachments of the source stay where
// they are.
void mergeInto(SQLiteTaskStore& store, const std::string& sourceId, const std::string& targetId,
               const std::string& workspaceId, const std::string& now) {
    // Opens no transaction and does not check that the tags differ or are live; the callers do
    // both. The target's own row in tags is not changed here.
    SQLiteDatabase& db = StoreConnection::of(store);
    // The rows are collected before anything is written, because the loop below changes the table
    // this query reads, and SQLite does not define whether an open select sees such changes.
    std::vector<Attachment> attachments;
    {
        auto statement = db.prepare(
            "select id, entity_type, entity_id from entity_tags where workspace_id=? and tag_id=? and deleted_at is "
            "null;",
            {workspaceId, sourceId});
        while (statement.step()) attachments.push_back({statement.text(0), statement.text(1), statement.text(2)});
    }
    for (const auto& attachment : attachments) {
        // Say the source is on tasks A, B and C, and the target is live on A, deleted on B and
        // absent on C. A's source row is soft-deleted, B's target row is revived and its source
        // row soft-deleted, and C's source row is pointed at the target. Each entity ends with the
        // target live.
        bool targetLive = false;
        std::optional<std::string> firstDeleted;
        {
            auto statement = db.prepare(
                "select id, deleted_at from entity_tags where workspace_id=? and entity_type=? and entity_id=? and "
                "tag_id=?;",
                {workspaceId, attachment.entityType, attachment.entityId, targetId});
            // All rows are read because a live one settles the case wherever it comes in the
            // order; of the deleted ones the first is kept for revival.
            while (statement.step()) {
                if (statement.isNull(1)) {
                    targetLive = true;
                } else if (!firstDeleted) {
                    firstDeleted = statement.text(0);
                }
            }
        }
        if (targetLive) {
            store.softDeleteGraph("entity_tags", attachment.id, workspaceId, now);
        } else if (firstDeleted) {
            store.reviveEntityTag(*firstDeleted, workspaceId, now);
            store.softDeleteGraph("entity_tags", attachment.id, workspaceId, now);
        } else {
            // The attachment keeps its id and creation time, so it is recorded as an update and
            // not as a delete and a create.
            db.run("update entity_tags set tag_id=?, revision=revision+1 where id=?;", {targetId, attachment.id});
            recordGraphRow(store, "entity_tags", attachment.id, workspaceId, "update", now);
        }
    }
    // Comes last, when no live attachment collected above points at the source any more.
    store.softDeleteGraph("tags", sourceId, workspaceId, now);
}

void changeTagAttachment(WriteGateway& gateway, const std::string& tagId, const std::string& entityType,
                         const std::string& entityId, const std::string& workspaceId, bool attach) {
    SQLiteTaskStore& store = gateway.store();
    // The checks and the write share one transaction, so an exception from either check leaves the
    // attachments as they were.
    store.transaction([&] {
        store.validateEntity(entityType, entityId, workspaceId, true, false,
                             entityType == "note" ? &TaskSourceCatalog::locallyArchivableSources() : nullptr);
        // Called for its check: detaching needs a live tag just as attaching does.
        tag(store, tagId, workspaceId);

        const std::string now = gateway.clock().nowISO8601();
        if (attach) {
            store.ensureEntityTag(tagId, entityType, entityId, workspaceId, now);
            return;
        }
        std::optional<std::string> live;
        {
            auto statement = StoreConnection::of(store).prepare(
                "select id,deleted_at from entity_tags where workspace_id=? and entity_type=? and entity_id=? and "
                "tag_id=?;",
                {workspaceId, entityType, entityId, tagId});
            if (statement.step() && statement.isNull(1)) live = statement.text(0);
        }
        // With no live attachment there is nothing to do, and detaching twice is not an error.
        if (live) store.softDeleteGraph("entity_tags", *live, workspaceId, now);
    });
}

}  // namespace

// Returns the stored row, which may be an older tag brought back. A new tag has revision 0; a
// revived one continues from its old count.
TagRecord WriteGateway::createTag(const std::string& name, const std::string& workspaceId,
                                  const std::optional<std::string>& color) {
    const std::string tagName = validatedTagName(name);
    SQLiteTaskStore& store = *store_;
    const std::string id = store.transaction([&] {
        const std::string now = clock_->nowISO8601();
        store.ensureWorkspace(workspaceId, now);
        // A deleted tag still holds its name; bringing it back keeps its id,
        // so other devices see the same tag return instead of a clash.
        if (auto deleted = deletedTagNamed(StoreConnection::of(store), tagName, workspaceId)) {
            reviveTag(store, *deleted, color, workspaceId, now);
            return *deleted;
        }
        // Reached when no deleted tag holds the name. If a live one does, the unique key makes the
        // insert fail and the exception leaves the transaction.
        std::string newId = newIdentifier("tag_");
        StoreConnection::of(store).run(
            "insert into tags(id,workspace_id,name,color,created_at,updated_at,revision) values(?,?,?,?,?,?,0);",
            {newId, workspaceId, tagName, color, now, now});
        recordGraphRow(store, "tags", newId, workspaceId, "create", now);
        return newId;
    });
    // Read again after the transaction, so the caller gets the revision to pass to its next
    // rename, merge or delete.
    return tag(store, id, workspaceId);
}

// The returned tag can have another id than tagId: when a deleted tag holds the new name, that tag
// takes over and the renamed one is soft-deleted. Callers have to go on with the returned id.
TagRecord WriteGateway::renameTag(const std::string& tagId, const std::string& workspaceId, const std::string& name,
                                  std::int64_t expectedRevision) {
    const std::string tagName = validatedTagName(name);
    SQLiteTaskStore& store = *store_;
    const std::string resultId = store.transaction([&] {
        TagRecord current = tag(store, tagId, workspaceId);
        // Compared inside the transaction, next to the write it guards. A caller that read
        // revision 2 is refused once another change has made it 3.
        if (current.revision != expectedRevision) throw SQLiteTaskStoreError::revisionConflict(tagId);
        const std::string now = clock_->nowISO8601();
        // The deleted row still occupies the name, so a plain update would break the unique key.
        // It is revived with the current colour first, and then receives the attachments, so its
        // return is recorded before the rows that point to it.
        if (auto deleted = deletedTagNamed(StoreConnection::of(store), tagName, workspaceId)) {
            reviveTag(store, *deleted, current.color, workspaceId, now);
            mergeInto(store, tagId, *deleted, workspaceId, now);
            return *deleted;
        }
        StoreConnection::of(store).run("update tags set name=?, updated_at=?, revision=revision+1 where id=? and workspace_id=?;",
                             {tagName, now, tagId, workspaceId});
        recordGraphRow(store, "tags", tagId, workspaceId, "update", now);
        return tagId;
    });
    return tag(store, resultId, workspaceId);
}

TagRecord WriteGateway::mergeTag(const std::string& sourceTagId, const std::string& targetTagId,
                                 const std::string& workspaceId, std::int64_t expectedRevision) {
    SQLiteTaskStore& store = *store_;
    store.transaction([&] {
        TagRecord source = tag(store, sourceTagId, workspaceId);
        tag(store, targetTagId, workspaceId);
        // With equal ids, each attachment would find itself as the live target and be
        // soft-deleted, and then the tag itself would go.
        if (sourceTagId == targetTagId) throw SQLiteTaskStoreError::invalidField("new_name");
        // Just the source's revision is checked, because the merge leaves the target's row in tags
        // unchanged.
        if (source.revision != expectedRevision) throw SQLiteTaskStoreError::revisionConflict(sourceTagId);
        const std::string now = clock_->nowISO8601();
        mergeInto(store, sourceTagId, targetTagId, workspaceId, now);
    });
    return tag(store, targetTagId, workspaceId);
}

void WriteGateway::deleteTag(const std::string& tagId, const std::string& workspaceId, std::int64_t expectedRevision) {
    SQLiteTaskStore& store = *store_;
    store.transaction([&] {
        TagRecord current = tag(store, tagId, workspaceId);
        if (current.revision != expectedRevision) throw SQLiteTaskStoreError::revisionConflict(tagId);
        const std::string now = clock_->nowISO8601();
        // The ids are gathered first for the same reason as in mergeInto: the deletions change the
        // table being read.
        std::vector<std::string> attachments;
        {
            auto statement = StoreConnection::of(store).prepare(
                "select id from entity_tags where tag_id=? and workspace_id=? and deleted_at is null;",
                {tagId, workspaceId});
            while (statement.step()) attachments.push_back(statement.text(0));
        }
        // Attachments go before the tag, each by its own call, so no live attachment is left
        // pointing at a deleted tag.
        for (const auto& attachment : attachments) store.softDeleteGraph("entity_tags", attachment, workspaceId, now);
        store.softDeleteGraph("tags", tagId, workspaceId, now);
    });
}

// Takes no expected revision, and neither does detachTag: the tag's own row stays unchanged, and
// repeating either call has no further effect.
void WriteGateway::attachTag(const std::string& tagId, const std::string& entityType, const std::string& entityId,
                             const std::string& workspaceId) {
    changeTagAttachment(*this, tagId, entityType, entityId, workspaceId, true);
}

void WriteGateway::detachTag(const std::string& tagId, const std::string& entityType, const std::string& entityId,
                             const std::string& workspaceId) {
    changeTagAttachment(*this, tagId, entityType, entityId, workspaceId, false);
}

}  // namespace corvelane
