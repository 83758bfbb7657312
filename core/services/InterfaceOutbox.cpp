/*
 * Reads sync runs, outbox rows and the cursor as ordered JSON, and moves outbox rows between their
 * states for the interface. A batch built here leaves its rows pending; their state changes only
 * when a later call marks them pushed or failed, and a retry makes failed rows pending again.
 * Incoming changes take a separate path: all are decoded first, then applied one by one, and the
 * cursor moves last.
 */
#include "core/services/InterfaceOutbox.h"

#include "core/services/RemoteChangeFailure.h"
#include "core/store/InterfaceRowWrites.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"
#include "core/base/TimeText.h"
#include "core/base/JSONDecodingError.h"
#include "core/sync/SyncV1Change.h"

#include <algorithm>
#include <set>

namespace corvelane {

namespace {

nlohmann::ordered_json textOrNull(const SQLiteStatement& s, int column) {
    auto value = s.optionalText(column);
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// How many of the ids name a row of the workspace in the given status.
std::int64_t countInStatus(SQLiteTaskStore& store, const std::vector<std::string>& ids,
                           const std::string& workspaceId, const std::string& status) {
    // The set makes a repeated id count once: for a, a, b with both rows pending the result is 2,
    // not 3. Ids that are unknown, or belong to another workspace, add 0.
    std::set<std::string> unique(ids.begin(), ids.end());
    std::int64_t count = 0;
    for (const auto& id : unique) {
        count += store.reads().int64(
            "select count(*) from sync_outbox where id=? and workspace_id=? and status=?;", {id, workspaceId, status});
    }
    return count;
}

}  // namespace

std::vector<nlohmann::ordered_json> listReactSyncRuns(SQLiteTaskStore& store) {
    // Unlike the outbox list below, this query has no workspace filter; each row carries its
    // workspace_id so the reader can tell them apart. The id settles the order of runs that
    // finished at the same time.
    auto s = store.reads().prepare(
        "select id,workspace_id,action,status,item_count,remote_cursor,message,error_message,started_at,finished_at "
        "from sync_runs order by finished_at desc,id desc limit 50;");
    std::vector<nlohmann::ordered_json> rows;
    while (s.step()) {
        nlohmann::ordered_json row;
        row["id"] = s.text(0);
        row["workspace_id"] = s.text(1);
        row["action"] = s.text(2);
        row["status"] = s.text(3);
        row["item_count"] = s.int64(4);
        row["remote_cursor"] = textOrNull(s, 5);
        row["message"] = textOrNull(s, 6);
        row["error_message"] = textOrNull(s, 7);
        row["started_at"] = s.text(8);
        row["finished_at"] = s.text(9);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<nlohmann::ordered_json> listReactSyncOutbox(SQLiteTaskStore& store, const std::string& workspaceId) {
    auto s = store.reads().prepare(
        "select id,workspace_id,entity_type,entity_id,operation,payload_json,status,created_at,attempted_at,"
        "error_message from sync_outbox where workspace_id=? order by created_at,id;",
        {workspaceId});
    std::vector<nlohmann::ordered_json> rows;
    while (s.step()) {
        nlohmann::ordered_json row;
        const char* keys[] = {"id", "workspace_id", "entity_type", "entity_id", "operation", "payload_json",
                              "status", "created_at"};
        for (int i = 0; i < 8; ++i) row[keys[i]] = s.text(i);
        row["attempted_at"] = textOrNull(s, 8);
        row["error_message"] = textOrNull(s, 9);
        rows.push_back(std::move(row));
    }
    return rows;
}

nlohmann::ordered_json buildReactPendingSyncBatch(SQLiteTaskStore& store, const std::string& workspaceId,
                                                  std::int64_t limit, const CorvelaneClock& clock) {
    auto pending = store.pendingOutboxItems(workspaceId);
    // Clamping comes before the cast because a negative limit turned into an unsigned size would
    // become huge and cut nothing. A limit of -1 therefore keeps one row.
    const auto kept = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, 500));
    if (pending.size() > kept) pending.resize(kept);
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const auto& row : pending) {
        // With exceptions switched off, a payload that does not parse comes back as a discarded
        // value, so one bad row cannot stop the whole batch.
        nlohmann::ordered_json payload = nlohmann::ordered_json::parse(row.payloadJson, nullptr, false);
        // The limit was applied before this check, so a skipped row still uses up a place. With a
        // limit of 3 and one unreadable payload among the first three rows, the batch holds 2
        // items, and a fourth pending row is not drawn in.
        if (payload.is_discarded() || !(payload.is_object() || payload.is_array())) continue;
        nlohmann::ordered_json item;
        item["outbox_id"] = row.id;
        item["workspace_id"] = row.workspaceId;
        item["entity_type"] = row.entityType;
        item["entity_id"] = row.entityId;
        item["operation"] = row.operation;
        item["created_at"] = row.createdAt;
        item["payload"] = std::move(payload);
        items.push_back(std::move(item));
    }
    nlohmann::ordered_json batch;
    batch["protocol_version"] = 1;
    batch["generated_at"] = clock.nowISO8601();
    // The size has to be read before the next line moves the list away. It counts the items really
    // in the batch, not the rows looked at.
    batch["item_count"] = items.size();
    batch["items"] = std::move(items);
    return batch;
}

std::int64_t retryReactOutbox(SQLiteTaskStore& store, const std::vector<std::string>& ids,
                              const std::string& workspaceId) {
    return store.transaction([&] { return retryFailedOutboxRows(store, ids, workspaceId); });
}

nlohmann::ordered_json markReactSyncOutbox(SQLiteTaskStore& store, const std::vector<std::string>& ids,
                                           const std::string& workspaceId, const std::string& status,
                                           const std::optional<std::string>& errorMessage, const CorvelaneClock& clock) {
    std::int64_t updated = 0;
    if (status == "pushed") {
        updated = store.transaction([&] {
            // The count must come before the marking, since afterwards the rows are no longer
            // pending and it would find none. Sharing one transaction keeps the count and the
            // change in step.
            std::int64_t count = countInStatus(store, ids, workspaceId, "pending");
            store.markOutboxPushed(ids, workspaceId, {});
            return count;
        });
    } else if (status == "failed") {
        updated = store.transaction([&] {
            std::int64_t count = countInStatus(store, ids, workspaceId, "pending");
            store.failOutbox(ids, workspaceId, errorMessage.value_or("同步失败"));
            return count;
        });
    } else if (status == "pending") {
        // An empty id list here means every failed row of the workspace, as in a direct retry,
        // while for the other two states it makes the reported count 0.
        updated = retryReactOutbox(store, ids, workspaceId);
    } else {
        throw SQLiteTaskStoreError::invalidField("status");
    }
    nlohmann::ordered_json reply;
    reply["updated"] = updated;
    reply["attempted_at"] = clock.nowISO8601();
    return reply;
}

nlohmann::ordered_json applyReactRemoteChanges(SQLiteTaskStore& store, const nlohmann::json& input,
                                               const std::string& workspaceId) {
    // Looking up a missing key with [] on a const JSON object is undefined behaviour, so its
    // presence is tested before the lines below use it.
    if (!input.is_object() || !input.contains("changes")) throw JSONDecodingError::keyNotFound("changes");
    if (!input["changes"].is_array()) throw JSONDecodingError::typeMismatch("changes");
    std::vector<SyncV1Change> changes;
    const auto& list = input["changes"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Decoding the whole list before applying anything means that a malformed element, say
        // changes[3], throws while the store is still untouched. The index in the path tells the
        // caller which element it was.
        changes.push_back(SyncV1Change::fromJSON(list[i], "changes[" + std::to_string(i) + "]"));
    }
    std::int64_t applied = 0;
    std::int64_t failed = 0;
    std::string lastError;
    bool holdCursor = false;
    for (const auto& change : changes) {
        try {
            // No transaction spans the loop, so changes applied earlier stay in place when a later
            // one fails. Of three changes with the second refused for its content, the reply says
            // applied 2, failed 1, and the cursor still moves.
            store.applyRemote(change, workspaceId);
            ++applied;
        } catch (const std::exception& error) {
            ++failed;
            // Each failure overwrites the text, so the reply carries the last one. It is cut by
            // graphemes so that no visible character is split.
            lastError = prefixGraphemes(error.what(), 200);
            // Only a storage failure keeps the cursor back: a change refused
            // for its content would be refused again on every pull.
            if (classifyRemoteChangeFailure(std::current_exception()) == RemoteChangeFailure::stopBeforeCursor) {
                // Once set, this stays set for the rest of the call, but the loop goes on and
                // tries the remaining changes.
                holdCursor = true;
            }
        }
    }
    bool cursorUpdated = false;
    auto cursor = input.find("remote_cursor");
    // A missing or non-text cursor is no error: the changes stay applied and cursor_updated is
    // reported as false.
    if (!holdCursor && cursor != input.end() && cursor->is_string()) {
        // The store's cursor write also creates a missing workspace row.
        store.setSyncCursor(cursor->get<std::string>(), workspaceId);
        cursorUpdated = true;
    }
    nlohmann::ordered_json reply;
    reply["applied"] = applied;
    reply["cursor_updated"] = cursorUpdated;
    reply["failed"] = failed;
    if (failed > 0) reply["last_error"] = lastError;
    return reply;
}

std::vector<nlohmann::ordered_json> reactSyncCursor(SQLiteTaskStore& store, const std::string& workspaceId) {
    auto cursor = store.syncCursor(workspaceId);
    nlohmann::ordered_json row;
    row["workspace_id"] = workspaceId;
    row["cursor"] = cursor ? nlohmann::ordered_json(*cursor) : nlohmann::ordered_json(nullptr);
    // The list holds exactly one row, even for a workspace without a cursor, whose value is then
    // null.
    return {row};
}

}  // namespace corvelane
