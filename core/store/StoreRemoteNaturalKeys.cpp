// Clashes of pulled graph rows with stored rows on the tables' natural keys.
// The smaller id wins on every device, so a clash settles the same way
// whichever device sees which row first. A rule on liveness would not settle
// alike everywhere (each device merges when it pulls, and liveness changes in
// between), so liveness only decides one thing: a live row merged into a
// deleted winner brings the winner back, because the user still has it. What
// is queued here is not a user write, so no audit rows are written; the queued
// rows let the other devices drop the loser, follow the re-pointed
// attachments and see the winner live again.
#include "core/store/StoreRemoteRows.h"
#include "core/store/StoreConnection.h"

#include "core/base/CanonicalJSON.h"
#include "core/store/SQLiteDatabase.h"
#include "core/base/TimeText.h"

#include <stdexcept>

namespace corvelane::remote {

namespace {

// Chains are short (one step per clash the id took part in); the bound only
// keeps a damaged alias table from looping.
constexpr int kMaxAliasSteps = 64;

std::string entityTypeOf(const std::string& table) { return table.substr(0, table.size() - 1); }

void recordAlias(SQLiteDatabase& db, const std::string& table, const std::string& loser, const std::string& winner,
                 const std::string& workspaceId) {
    db.run("insert into sync_id_aliases(table_name,loser_id,winner_id,workspace_id) values(?,?,?,?) "
           "on conflict(table_name,loser_id) do update set winner_id=excluded.winner_id;",
           {table, loser, winner, workspaceId});
}

std::optional<std::string> clashingRow(SQLiteDatabase& db, const std::string& table, const std::string& id,
                                       const std::vector<std::string>& keyValues, const std::string& workspaceId) {
    const auto& columns = naturalKeyColumns(table);
    std::string sql = "select id from " + table + " where workspace_id=? and id!=?";
    SQLiteValues values = {workspaceId, id};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += " and " + columns[i] + "=?";
        values.emplace_back(keyValues.at(i));
    }
    auto statement = db.prepare(sql + " order by id limit 1;", values);
    if (statement.step()) return statement.text(0);
    return std::nullopt;
}

bool isLive(SQLiteDatabase& db, const std::string& table, const std::string& id, const std::string& workspaceId) {
    return db.int64("select count(*) from " + table + " where id=? and workspace_id=? and deleted_at is null;",
                    {id, workspaceId}) > 0;
}

// Queued attachment payloads that still name the merged-away tag name the
// winner, so a change pushed later cannot bring the loser back.
void rewriteQueuedTagIds(SQLiteDatabase& db, const std::string& loser, const std::string& winner,
                         const std::string& workspaceId) {
    std::vector<std::pair<std::string, std::string>> rows;
    {
        auto statement = db.prepare(
            "select id,payload_json from sync_outbox where workspace_id=? and entity_type='entity_tag' and "
            "status='pending';",
            {workspaceId});
        while (statement.step()) rows.emplace_back(statement.text(0), statement.text(1));
    }
    for (const auto& [id, text] : rows) {
        nlohmann::json payload = nlohmann::json::parse(text, nullptr, false);
        if (!payload.is_object()) continue;
        auto tagId = payload.find("tag_id");
        if (tagId == payload.end() || !tagId->is_string() || tagId->get<std::string>() != loser) continue;
        *tagId = winner;
        db.run("update sync_outbox set payload_json=? where id=?;", {canonicalJSON(payload), id});
    }
}

void mergeLoser(SQLiteTaskStore& store, const std::string& table, const std::string& loser, const std::string& winner,
                const std::string& workspaceId);

// Moves every attachment of the losing tag to the winner. An attachment that
// would then clash with one the winner already has is itself settled by the
// smaller id, and the one kept is live when either was. Returns the
// re-pointed attachments.
std::vector<std::string> repointAttachments(SQLiteTaskStore& store, const std::string& loser,
                                            const std::string& winner, const std::string& workspaceId) {
    SQLiteDatabase& db = StoreConnection::of(store);
    struct Attachment {
        std::string id, entityType, entityId;
        bool live;
    };
    std::vector<Attachment> attachments;
    {
        auto statement = db.prepare(
            "select id,entity_type,entity_id,deleted_at is null from entity_tags where workspace_id=? and tag_id=? "
            "order by id;",
            {workspaceId, loser});
        while (statement.step()) {
            attachments.push_back({statement.text(0), statement.text(1), statement.text(2), statement.int64(3) != 0});
        }
    }
    std::vector<std::string> repointed;
    for (const auto& attachment : attachments) {
        auto clash = clashingRow(db, "entity_tags", attachment.id, {attachment.entityType, attachment.entityId, winner},
                                 workspaceId);
        if (clash && *clash < attachment.id) {
            mergeLoser(store, "entity_tags", attachment.id, *clash, workspaceId);
            if (attachment.live) restoreMergedWinner(store, "entity_tags", *clash, workspaceId);
            continue;
        }
        const bool revive = clash && !attachment.live && isLive(db, "entity_tags", *clash, workspaceId);
        if (clash) mergeLoser(store, "entity_tags", *clash, attachment.id, workspaceId);
        db.run(std::string("update entity_tags set tag_id=?,revision=revision+1") + (revive ? ",deleted_at=null" : "") +
                   " where id=?;",
               {winner, attachment.id});
        repointed.push_back(attachment.id);
    }
    return repointed;
}

void mergeLoser(SQLiteTaskStore& store, const std::string& table, const std::string& loser, const std::string& winner,
                const std::string& workspaceId) {
    SQLiteDatabase& db = StoreConnection::of(store);
    const std::string now = store.syncClock().nowISO8601();
    nlohmann::json deletePayload = store.graphPayload(table, loser, workspaceId);
    if (deletePayload.is_object() && !deletePayload.empty()) {
        if (deletePayload["deleted_at"].is_null()) deletePayload["deleted_at"] = now;
        deletePayload["revision"] = deletePayload["revision"].get<std::int64_t>() + 1;
    }
    recordAlias(db, table, loser, winner, workspaceId);

    std::vector<std::string> repointed;
    if (table == "tags") {
        repointed = repointAttachments(store, loser, winner, workspaceId);
        rewriteQueuedTagIds(db, loser, winner, workspaceId);
    }
    const std::string entityType = entityTypeOf(table);
    // What was still waiting to be sent about the loser is replaced by its
    // one delete.
    db.run("delete from sync_outbox where workspace_id=? and entity_type=? and entity_id=? and status='pending';",
           {workspaceId, entityType, loser});
    db.run("delete from " + table + " where id=? and workspace_id=?;", {loser, workspaceId});
    if (deletePayload.is_object() && !deletePayload.empty()) {
        store.enqueueOutbox(workspaceId, entityType, loser, "delete", deletePayload, now);
    }
    for (const auto& id : repointed) {
        store.enqueueOutbox(workspaceId, "entity_tag", id, "update", store.graphPayload("entity_tags", id, workspaceId),
                            now);
    }
}

}  // namespace

const std::vector<std::string>& naturalKeyColumns(const std::string& table) {
    static const std::vector<std::string> tags = {"name"};
    static const std::vector<std::string> entityTags = {"entity_type", "entity_id", "tag_id"};
    static const std::vector<std::string> links = {"from_type", "from_id", "to_type", "to_id", "relation_type"};
    if (table == "tags") return tags;
    if (table == "entity_tags") return entityTags;
    if (table == "links") return links;
    throw std::invalid_argument("Not a graph table: " + table);
}

std::string winnerOf(SQLiteDatabase& database, const std::string& table, const std::string& id,
                     const std::string& workspaceId) {
    std::string current = id;
    for (int step = 0; step < kMaxAliasSteps; ++step) {
        auto statement = database.prepare(
            "select winner_id from sync_id_aliases where table_name=? and loser_id=? and workspace_id=?;",
            {table, current, workspaceId});
        if (!statement.step()) break;
        current = statement.text(0);
    }
    return current;
}

bool isAliasedLoser(SQLiteDatabase& database, const std::string& table, const std::string& id,
                    const std::string& workspaceId) {
    return database.int64("select count(*) from sync_id_aliases where table_name=? and loser_id=? and workspace_id=?;",
                          {table, id, workspaceId}) > 0;
}

NaturalKeySettlement settleNaturalKey(SQLiteTaskStore& store, const std::string& table,
                                      const std::string& incomingId, const std::vector<std::string>& keyValues,
                                      bool incomingLive, const std::string& workspaceId) {
    SQLiteDatabase& db = StoreConnection::of(store);
    auto clash = clashingRow(db, table, incomingId, keyValues, workspaceId);
    if (!clash) return {true, false};
    if (*clash < incomingId) {
        const bool held = db.int64("select count(*) from " + table + " where id=? and workspace_id=?;",
                                   {incomingId, workspaceId}) > 0;
        if (held) {
            mergeLoser(store, table, incomingId, *clash, workspaceId);
        } else {
            recordAlias(db, table, incomingId, *clash, workspaceId);
        }
        // The change is the loser's latest state, newer than any stored one.
        if (incomingLive) restoreMergedWinner(store, table, *clash, workspaceId);
        return {false, false};
    }
    const bool storedLive = isLive(db, table, *clash, workspaceId);
    // The winner is written by the caller once the loser has freed the key,
    // so attachments point at it a moment before it exists; SQLite still
    // checks them when the transaction commits.
    db.execute("pragma defer_foreign_keys = on;");
    mergeLoser(store, table, *clash, incomingId, workspaceId);
    return {true, storedLive && !incomingLive};
}

// A deleted winner that a live row was merged into comes back (its revision
// raised, so the other devices take it) and is queued once.
void restoreMergedWinner(SQLiteTaskStore& store, const std::string& table, const std::string& id,
                         const std::string& workspaceId) {
    SQLiteDatabase& db = StoreConnection::of(store);
    db.run("update " + table +
               " set deleted_at=null,revision=revision+1 where id=? and workspace_id=? and deleted_at is not null;",
           {id, workspaceId});
    if (db.changes() == 0) return;
    store.enqueueOutbox(workspaceId, entityTypeOf(table), id, "update", store.graphPayload(table, id, workspaceId),
                        store.syncClock().nowISO8601());
}

}  // namespace corvelane::remote
