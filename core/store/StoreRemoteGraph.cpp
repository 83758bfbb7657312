// Remote tags, tag attachments and links. They follow their own freshness
// rule (the payload revision must be above the stored one, sequences are not
// read) and their own refusal words, and like every remote change they write
// no audit or outbox rows.
#include "core/store/StoreRemoteRows.h"
#include "core/store/StoreConnection.h"

#include "core/store/SQLiteDatabase.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"
#include "core/base/TimeText.h"

#include <set>

namespace corvelane::remote {

namespace {

// applyRemote forwards just tags, tag attachments and links, so the last return stands for links.
std::string graphTable(const std::string& entityType) {
    if (entityType == "tag") return "tags";
    if (entityType == "entity_tag") return "entity_tags";
    return "links";
}

// Besides refusing incomplete rows, this list guards the unchecked dereferences further on: the
// link and attachment checks and the natural key read these members without testing them, so a
// column of the natural key has to be listed here.
const std::vector<std::string>& requiredKeys(const std::string& table) {
    static const std::vector<std::string> tags = {"name", "created_at", "updated_at"};
    static const std::vector<std::string> entityTags = {"entity_type", "entity_id", "tag_id", "created_at"};
    static const std::vector<std::string> links = {"from_type", "from_id",       "to_type",
                                                   "to_id",     "relation_type", "created_at"};
    if (table == "tags") return tags;
    if (table == "entity_tags") return entityTags;
    return links;
}

void checkLinkEnds(SQLiteTaskStore& store, const JSONValue::Object& payload, const std::string& workspaceId) {
    const std::string fromType = *text(payload, "from_type");
    const std::string toType = *text(payload, "to_type");
    // Comparing sets accepts task to note and note to task alike; task to task collapses to one
    // element and is refused.
    if (std::set<std::string>{fromType, toType} != std::set<std::string>{"task", "note"}) {
        throw SQLiteTaskStoreError::invalidField("link_type");
    }
    store.validateEntity(fromType, *text(payload, "from_id"), workspaceId, false, true);
    store.validateEntity(toType, *text(payload, "to_id"), workspaceId, false, true);
}

void checkTagAttachment(SQLiteDatabase& db, const JSONValue::Object& payload, const std::string& workspaceId) {
    const std::string entityType = *text(payload, "entity_type");
    if (entityType != "task" && entityType != "note") throw SQLiteTaskStoreError::invalidField("entity_type");
    {
        // The last value binds 1, which makes the bracketed condition true, so a deleted task or
        // note still accepts the attachment.
        auto entity = db.prepare("select source from " + std::string(entityType == "task" ? "tasks" : "notes") +
                                     " where id=? and workspace_id=? and (?=1 or deleted_at is null);",
                                 {*text(payload, "entity_id"), workspaceId, 1});
        if (!entity.step()) throw SQLiteTaskStoreError::invalidField("entity_id");
    }
    // The tag must be stored already, in this workspace; a deleted one counts. The id tested is
    // that of the merge winner, since the caller has followed aliases first.
    if (db.int64("select count(*) from tags where id=? and workspace_id=?;", {*text(payload, "tag_id"), workspaceId}) !=
        1) {
        throw SQLiteTaskStoreError::invalidField("tag_id");
    }
}

}  // namespace

// Checks the change's form, then does the rest in one transaction: drop an aliased or stale row,
// mark a held row deleted, or validate the full row, settle a natural-key clash and write it.
void applyRemoteGraph(SQLiteTaskStore& store, const SyncV1Change& change, const std::string& workspaceId) {
    const std::string table = graphTable(change.entityType);
    const bool isDelete = change.operation == "delete";
    if ((!isDelete && change.operation != "upsert") || change.entityId.empty() ||
        !namesRow(change.payload, change.entityId, workspaceId)) {
        throw SQLiteTaskStoreError::invalidField("sync");
    }
    const std::int64_t incomingRevision = revision(change.payload);
    SQLiteDatabase& db = StoreConnection::of(store);

    store.transaction([&] {
        // A row that lost a natural-key clash is never stored again, whatever
        // later changes of it say.
        if (isAliasedLoser(db, table, change.entityId, workspaceId)) return;
        JSONValue::Object payload = change.payload;
        if (table == "entity_tags") {
            // An attachment may still name a tag that was merged away. If b lost to a, tag_id b
            // becomes a here, before the tag check, the natural key and the stored row use it.
            if (auto tagId = text(payload, "tag_id")) {
                payload["tag_id"] = JSONValue::string(winnerOf(db, "tags", *tagId, workspaceId));
            }
        }

        bool heldLocally = false;
        {
            auto local = db.prepare("select workspace_id,revision from " + table + " where id=?;", {change.entityId});
            if (local.step()) {
                if (local.text(0) != workspaceId) throw SQLiteTaskStoreError::invalidField("workspace_id");
                if (local.int64(1) >= incomingRevision) return;
                heldLocally = true;
            }
        }
        const std::string time = text(payload, "updated_at").value_or(store.syncClock().nowISO8601());
        const std::string deletedAt = text(payload, "deleted_at").value_or(time);

        // Deleting a held row needs no more than its id, workspace and revision, so the required
        // members are not tested. A delete of an unseen row goes on and has to carry them all.
        if (isDelete && heldLocally) {
            db.run("update " + table + " set deleted_at=?,revision=? where id=? and workspace_id=?;",
                   {deletedAt, incomingRevision, change.entityId, workspaceId});
            return;
        }

        // An upsert, or a delete of a row never seen here, which is kept as
        // a deleted row so a later stale upsert cannot bring it back.
        for (const auto& key : requiredKeys(table)) {
            auto value = text(payload, key);
            if (!value || trimmed(*value).empty()) throw SQLiteTaskStoreError::invalidField(key);
        }
        if (table == "links") checkLinkEnds(store, payload, workspaceId);
        if (table == "entity_tags") checkTagAttachment(db, payload, workspaceId);
        store.ensureWorkspace(workspaceId, time);

        const auto& columns = SQLiteTaskStore::graphColumns().at(table);
        SQLiteValues values;
        for (const auto& column : columns) {
            if (column == "revision") {
                // The integer read earlier is bound because the general branch below takes strings
                // alone and would refuse a number.
                values.emplace_back(incomingRevision);
            } else if (column == "deleted_at" && isDelete) {
                values.emplace_back(deletedAt);
            } else {
                auto found = payload.find(column);
                if (found == payload.end() || found->second.isNull()) {
                    values.push_back(SQLiteValue::null());
                } else if (auto value = found->second.stringValue()) {
                    values.emplace_back(*value);
                } else {
                    throw SQLiteTaskStoreError::invalidField(column);
                }
            }
        }
        std::vector<std::string> keyValues;
        for (const auto& column : naturalKeyColumns(table)) keyValues.push_back(*text(payload, column));
        const bool incomingLive = !isDelete && !text(payload, "deleted_at");
        // Has to come before the write: upsertRow resolves conflicts on id alone, so a stored row
        // with the same natural key under another id would break the unique key. With tag b stored
        // and tag a arriving under the same name, b is merged into a and a is written; the other
        // way round b becomes an alias of a and is not written.
        const auto settled = settleNaturalKey(store, table, change.entityId, keyValues, incomingLive, workspaceId);
        if (!settled.writeIncoming) return;
        upsertRow(db, table, columns, values);
        // Follows the write because restoring is an update, which finds nothing until the row
        // exists.
        if (settled.restoreIncoming) restoreMergedWinner(store, table, change.entityId, workspaceId);
    });
}

}  // namespace corvelane::remote
