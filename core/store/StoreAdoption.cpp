// Moving the data of a local workspace into the signed-in account's
// workspace, in one transaction: either everything moves or nothing does.
#include "core/store/SQLiteTaskStore.h"
#include "core/store/StoreConnection.h"

#include "core/base/CanonicalJSON.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/TimeText.h"

#include <map>

namespace corvelane {

namespace {

// Links move once the customers, messages and attachments have: a link that
// still names one left behind (see repointAdoptedLinks) stays with it.
const char* const kMovedTables[] = {"tasks",          "notes",       "tags",        "entity_tags", "note_task_items",
                                    "smart_lists",    "smart_list_members", "task_quadrants", "customers",
                                    "messages",       "attachments", "links",       "sync_outbox", "write_audit"};

// Merged-away ids by entity type ("tag", "customer", "message",
// "attachment"): source id to the target's id it was merged into.
using MergedIds = std::map<std::string, std::map<std::string, std::string>>;

const char* const kMalformedPayload = "Malformed outbox payload during workspace adoption.";

// Each source tag whose name the target already holds (deleted tags count,
// as they do for the name's unique index) is merged into the target's tag:
// its live attachments move over as a tag merge moves them and the source tag
// is soft-deleted. The merged-away tag stays in the source workspace, with
// what still refers to it, because the target cannot hold a second tag of
// that name; its queued rows stay with it so they are never pushed into the
// account's workspace.
void mergeAdoptedTags(SQLiteTaskStore& store, const std::string& from, const std::string& to,
                      const std::string& now, std::map<std::string, std::string>& mergedTagIds) {
    SQLiteDatabase& db = StoreConnection::of(store);
    struct Pair {
        std::string source;
        bool sourceDeleted;
        std::string target;
        bool targetDeleted;
    };
    std::vector<Pair> pairs;
    {
        auto statement = db.prepare(
            "select s.id, s.deleted_at is not null, t.id, t.deleted_at is not null from tags s "
            "join tags t on t.workspace_id = ? and t.name = s.name where s.workspace_id = ? order by s.rowid;",
            {to, from});
        while (statement.step()) {
            pairs.push_back({statement.text(0), statement.int64(1) != 0, statement.text(2), statement.int64(3) != 0});
        }
    }
    auto recordGraphUpdate = [&](const std::string& table, const std::string& entityType, const std::string& id,
                                 const std::string& workspaceId) {
        nlohmann::json payload = store.graphPayload(table, id, workspaceId);
        store.recordChange({workspaceId, entityType, id, "update", "update"}, payload, now);
    };

    for (const auto& pair : pairs) {
        mergedTagIds[pair.source] = pair.target;
        // A live tag must not end as attachments of a deleted one: the
        // target's tag comes back to life instead.
        if (!pair.sourceDeleted && pair.targetDeleted) {
            db.run("update tags set deleted_at=null, updated_at=?, revision=revision+1 where id=?;",
                           {now, pair.target});
            recordGraphUpdate("tags", "tag", pair.target, to);
        }
        struct Attachment {
            std::string id, entityType, entityId;
        };
        std::vector<Attachment> attachments;
        {
            auto statement = db.prepare(
                "select id, entity_type, entity_id from entity_tags where workspace_id=? and tag_id=? and "
                "deleted_at is null;",
                {from, pair.source});
            while (statement.step()) attachments.push_back({statement.text(0), statement.text(1), statement.text(2)});
        }
        for (const auto& attachment : attachments) {
            std::vector<std::pair<std::string, bool>> existing;
            {
                auto statement = db.prepare(
                    "select id, deleted_at is not null from entity_tags where workspace_id=? and entity_type=? and "
                    "entity_id=? and tag_id=?;",
                    {from, attachment.entityType, attachment.entityId, pair.target});
                while (statement.step()) existing.emplace_back(statement.text(0), statement.int64(1) != 0);
            }
            if (existing.empty()) {
                db.run("update entity_tags set tag_id=?, revision=revision+1 where id=?;",
                               {pair.target, attachment.id});
                recordGraphUpdate("entity_tags", "entity_tag", attachment.id, from);
                continue;
            }
            bool anyLive = false;
            for (const auto& [id, deleted] : existing) anyLive = anyLive || !deleted;
            if (!anyLive) {
                db.run("update entity_tags set deleted_at=null, revision=revision+1 where id=?;",
                               {existing.front().first});
                recordGraphUpdate("entity_tags", "entity_tag", existing.front().first, from);
            }
            store.softDeleteGraph("entity_tags", attachment.id, from, now);
        }
        if (!pair.sourceDeleted) store.softDeleteGraph("tags", pair.source, from, now);
    }
}

// The imported records whose identity (source and external id) the target
// already holds: the target keeps its row and what moves and referred to the
// source's row refers to the target's. The merged-away row stays behind in
// the source workspace, as a merged-away tag does, because the target cannot
// hold a second row of that identity; nothing that stays behind is pointed at
// the target, so a merged-away message keeps a merged-away customer and loses
// one that moves.
const char* const kKeyedTables[] = {"customers", "messages", "attachments"};

// SQL: the row of `table` in the statement stays behind, as the target (bound
// once per use) holds its identity.
std::string heldByTarget(const std::string& table) {
    return "exists (select 1 from " + table + " t where t.workspace_id = ? and t.source = " + table +
           ".source and t.external_id = " + table + ".external_id)";
}

void mergeAdoptedKeyedRows(SQLiteDatabase& db, const std::string& from, const std::string& to, MergedIds& merged) {
    for (const std::string table : kKeyedTables) {
        std::vector<std::pair<std::string, std::string>> pairs;
        {
            auto statement = db.prepare("select s.id, t.id from " + table + " s join " + table +
                                            " t on t.workspace_id = ? and t.source = s.source and "
                                            "t.external_id = s.external_id where s.workspace_id = ? order by s.rowid;",
                                        {to, from});
            while (statement.step()) pairs.emplace_back(statement.text(0), statement.text(1));
        }
        const std::string ownerType = table.substr(0, table.size() - 1);
        for (const auto& [source, target] : pairs) {
            merged[ownerType][source] = target;
            if (table == "customers") {
                db.run("update messages set customer_id = ? where customer_id = ? and workspace_id = ? and not " +
                           heldByTarget("messages") + ";",
                       {target, source, from, to});
            } else if (table == "messages") {
                db.run("update tasks set source_message_id = ? where source_message_id = ? and workspace_id = ?;",
                       {target, source, from});
            }
            db.run("update attachments set owner_id = ? where owner_type = ? and owner_id = ? and workspace_id = ? "
                   "and not " + heldByTarget("attachments") + ";",
                   {target, ownerType, source, from, to});
        }
    }
    db.run("update messages set customer_id = null where workspace_id = ? and " + heldByTarget("messages") +
               " and customer_id in (select id from customers where workspace_id = ? and not " +
               heldByTarget("customers") + ");",
           {from, to, from, to});
}

// Links that name a merged-away row name the row it was merged into. A link
// that would then be one the target already has stays behind unchanged, with
// the rows it names (the move lets it stay, as it names rows that stay).
void repointAdoptedLinks(SQLiteDatabase& db, const std::string& from, const std::string& to,
                         const MergedIds& merged) {
    struct Link {
        std::string id, fromType, fromId, toType, toId, relation;
    };
    std::vector<Link> links;
    {
        auto statement = db.prepare(
            "select id, from_type, from_id, to_type, to_id, relation_type from links where workspace_id = ?;", {from});
        while (statement.step()) {
            links.push_back({statement.text(0), statement.text(1), statement.text(2), statement.text(3),
                             statement.text(4), statement.text(5)});
        }
    }
    auto mergedInto = [&](const std::string& type, const std::string& id) {
        auto ofType = merged.find(type);
        if (ofType == merged.end()) return id;
        auto found = ofType->second.find(id);
        return found == ofType->second.end() ? id : found->second;
    };
    for (const auto& link : links) {
        const std::string fromId = mergedInto(link.fromType, link.fromId);
        const std::string toId = mergedInto(link.toType, link.toId);
        if (fromId == link.fromId && toId == link.toId) continue;
        if (db.int64("select count(*) from links where workspace_id = ? and from_type = ? and from_id = ? and "
                     "to_type = ? and to_id = ? and relation_type = ?;",
                     {to, link.fromType, fromId, link.toType, toId, link.relation}) > 0) {
            continue;
        }
        db.run("update links set from_id = ?, to_id = ? where id = ?;", {fromId, toId, link.id});
    }
}

// Every queued payload of the target names the target workspace, with its
// keys sorted. Rows queued before a merge name the rows merged into: an
// attachment its tag, a link its ends, a message its customer. A payload that
// cannot be read is not fatal to the move: its row is marked failed with the
// reason and keeps its text.
void rewriteAdoptedPayloads(SQLiteDatabase& db, const std::string& to, const std::string& now,
                            const MergedIds& merged) {
    auto rename = [&](nlohmann::json& payload, const std::string& type, const std::string& key) {
        auto member = payload.find(key);
        auto ofType = merged.find(type);
        if (member == payload.end() || !member->is_string() || ofType == merged.end()) return;
        auto found = ofType->second.find(member->get<std::string>());
        if (found != ofType->second.end()) *member = found->second;
    };
    struct Row {
        std::string id, entityType, payload;
    };
    std::vector<Row> rows;
    {
        auto statement =
            db.prepare("select id, entity_type, payload_json from sync_outbox where workspace_id = ?;", {to});
        while (statement.step()) rows.push_back({statement.text(0), statement.text(1), statement.text(2)});
    }
    for (const auto& row : rows) {
        std::string failure;
        nlohmann::json payload;
        try {
            payload = nlohmann::json::parse(row.payload);
            if (!payload.is_object()) failure = kMalformedPayload;
        } catch (const nlohmann::json::parse_error& error) {
            failure = error.what();
        }
        if (!failure.empty()) {
            db.run(
                "update sync_outbox set status = 'failed', attempted_at = ?, error_message = ? "
                "where id = ? and status = 'pending';",
                {now, failure, row.id});
            continue;
        }
        payload["workspace_id"] = to;
        if (row.entityType == "entity_tag") {
            rename(payload, "tag", "tag_id");
        } else if (row.entityType == "message") {
            rename(payload, "customer", "customer_id");
        } else if (row.entityType == "link") {
            for (const std::string end : {"from", "to"}) {
                auto type = payload.find(end + "_type");
                if (type != payload.end() && type->is_string()) rename(payload, type->get<std::string>(), end + "_id");
            }
        }
        db.run("update sync_outbox set payload_json = ? where id = ?;", {canonicalJSON(payload), row.id});
    }
}

}  // namespace

void SQLiteTaskStore::adoptWorkspace(const std::string& from, const std::string& to) {
    if (from == to) return;
    transaction([&] {
        std::int64_t rows = database_->int64(
            "select count(*) from (select workspace_id from tasks where workspace_id = ? "
            "union all select workspace_id from notes where workspace_id = ? "
            "union all select workspace_id from tags where workspace_id = ? "
            "union all select workspace_id from smart_lists where workspace_id = ? "
            "union all select workspace_id from sync_outbox where workspace_id = ?);",
            {from, from, from, from, from});
        if (rows < 1) return;

        std::int64_t conflicts = database_->int64(
            "select (select count(*) from tasks source join tasks target on target.workspace_id = ? and "
            "target.source = source.source and target.external_id = source.external_id where source.workspace_id = ?) "
            "+ (select count(*) from notes source join notes target on target.workspace_id = ? and "
            "target.source = source.source and target.external_id = source.external_id where source.workspace_id = ?);",
            {to, from, to, from});
        if (conflicts != 0) throw SQLiteTaskStoreError::workspaceAdoptionConflict(to);

        const std::string now = syncClock().nowISO8601();
        ensureWorkspace(to, now);
        MergedIds merged;
        mergeAdoptedTags(*this, from, to, now, merged["tag"]);
        mergeAdoptedKeyedRows(*database_, from, to, merged);
        repointAdoptedLinks(*database_, from, to, merged);

        // Rows that refer to a merged-away tag stay with it in the source, as
        // do merged-away customers, messages and attachments and the links
        // that still name them.
        for (const char* table : kMovedTables) {
            const std::string name = table;
            std::string sql = "update " + name + " set workspace_id = ? where workspace_id = ?";
            SQLiteValues values = {to, from};
            if (name == "tags") {
                sql += " and name not in (select name from tags where workspace_id = ?)";
                values.emplace_back(to);
            } else if (name == "entity_tags") {
                sql += " and tag_id not in (select id from tags where workspace_id = ?)";
                values.emplace_back(from);
            } else if (name == "customers" || name == "messages" || name == "attachments") {
                sql += " and not " + heldByTarget(name);
                values.emplace_back(to);
            } else if (name == "links") {
                // What is still in the source by now stays there.
                sql += " and not exists (select 1 from (select 'customer' as type, id from customers where "
                       "workspace_id = ? union all select 'message', id from messages where workspace_id = ? "
                       "union all select 'attachment', id from attachments where workspace_id = ?) behind where "
                       "(behind.type = links.from_type and behind.id = links.from_id) or "
                       "(behind.type = links.to_type and behind.id = links.to_id))";
                values.insert(values.end(), {from, from, from});
            } else if (name == "sync_outbox" || name == "write_audit") {
                sql += " and not ((entity_type = 'tag' and entity_id in (select id from tags where workspace_id = ?))"
                       " or (entity_type = 'entity_tag' and entity_id in "
                       "(select id from entity_tags where workspace_id = ?))"
                       " or (entity_type = 'link' and entity_id in (select id from links where workspace_id = ?)))";
                values.insert(values.end(), {from, from, from});
            }
            database_->run(sql + ";", values);
        }

        rewriteAdoptedPayloads(*database_, to, now, merged);

        if (auto cursor = syncCursor(from)) {
            database_->run(
                "insert into sync_state(workspace_id, cursor) values (?, ?) on conflict(workspace_id) do nothing;",
                {to, *cursor});
            database_->run("delete from sync_state where workspace_id = ?;", {from});
        }
    });
}

}  // namespace corvelane
