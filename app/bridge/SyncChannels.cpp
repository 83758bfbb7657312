// The page's hands on synchronisation: the outbox and the cursor as the store
// keeps them, batches, marks and retries, the stale-base settlement and the
// run record the page keeps for itself. Every write is the store's; this
// file only reads the page's keys the forgiving way the page sends them.
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/PayloadReaders.h"
#include "core/base/Identifiers.h"
#include "core/base/JSONValue.h"
#include "core/services/InterfaceOutbox.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"

#include <optional>
#include <string>
#include <vector>

namespace corvelane {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A list of texts only from a JSON list: the page sometimes sends one id as
// a text, and treating that as a list of characters would mark wrong rows.
std::vector<std::string> identifierList(const Json& input) {
    std::vector<std::string> ids;
    auto found = input.find("ids");
    if (found == input.end() || !found->is_array()) return ids;
    for (const auto& element : *found) ids.push_back(BridgePayload::textForm(element));
    return ids;
}

Json optionalText(const Json& input, const std::string& key) {
    auto text = BridgePayload::optionalString(input, key);
    return text ? Json(*text) : Json(nullptr);
}

Json asPlain(const OrderedJson& value) { return Json(value); }

Json listOutbox(BridgeStoreContext& context, const std::string&, const Json&) {
    Json rows = Json::array();
    for (const auto& row : listReactSyncOutbox(context.store, context.workspaceId)) rows.push_back(asPlain(row));
    return rows;
}

Json listCursors(BridgeStoreContext& context, const std::string&, const Json&) {
    auto cursor = context.store.syncCursor(context.workspaceId);
    OrderedJson row;
    row["workspace_id"] = context.workspaceId;
    row["last_pulled_at"] = nullptr;
    row["last_pushed_at"] = nullptr;
    row["remote_cursor"] = cursor ? OrderedJson(*cursor) : OrderedJson(nullptr);
    return Json::array({asPlain(row)});
}

Json pendingBatch(BridgeStoreContext& context, const std::string&, const Json& payload) {
    std::int64_t limit = BridgePayload::integer(BridgePayload::inputPayload(payload), "limit");
    if (limit < 1) limit = 100;
    return asPlain(buildReactPendingSyncBatch(context.store, context.workspaceId, limit, context.gateway.clock()));
}

Json markOutbox(BridgeStoreContext& context, const std::string& channel, const Json& payload) {
    const Json& input = BridgePayload::inputPayload(payload);
    const bool failed = channel == "mark_database_sync_outbox_failed";
    std::optional<std::string> message;
    if (failed) message = BridgePayload::optionalString(input, "error_message");
    return asPlain(markReactSyncOutbox(context.store, identifierList(input), context.workspaceId,
                                       failed ? "failed" : "pushed", message, context.gateway.clock()));
}

Json retryOutbox(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const auto ids = identifierList(BridgePayload::inputPayload(payload));
    retryReactOutbox(context.store, ids, context.workspaceId);
    // The page counts what it asked for; rows already pending change nothing
    // in the store but are still "retried" from its point of view.
    OrderedJson reply;
    reply["updated"] = static_cast<std::int64_t>(ids.size());
    reply["attempted_at"] = context.gateway.clock().nowISO8601();
    return asPlain(reply);
}

Json resolveStaleBase(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const Json& input = BridgePayload::inputPayload(payload);
    // The bridge serves one workspace; a page naming another must not reach
    // rows it does not show.
    const std::string workspaceId = BridgePayload::string(input, "workspace_id");
    if (!workspaceId.empty() && workspaceId != context.workspaceId) {
        throw SQLiteTaskStoreError::invalidField("workspace_id");
    }
    std::optional<std::int64_t> lastSequence;
    auto sequence = input.find("last_sequence");
    if (sequence != input.end() && sequence->is_number()) lastSequence = BridgePayload::integer(input, "last_sequence");
    auto copy = input.find("server_copy");
    const char* refusal = "stale_base resolution requires server_copy object.";
    if (copy == input.end() || !copy->is_object()) throw SQLiteTaskStoreError::sqlite(refusal);
    // The page's messages arrive repaired (BridgeJSON.h): their texts are
    // UTF-8 and their nesting within the bound, so the copy is decoded as it
    // stands.
    const JSONValue::Object serverCopy = JSONValue::decodeObject(*copy);
    context.store.resolveStaleBaseRejection(context.workspaceId, BridgePayload::string(input, "entity_type"),
                                            BridgePayload::string(input, "entity_id"), serverCopy, lastSequence);
    return Json{{"ok", true}};
}

Json recordRun(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const Json& input = BridgePayload::inputPayload(payload);
    const std::string now = context.gateway.clock().nowISO8601();
    auto started = BridgePayload::optionalString(input, "started_at");
    OrderedJson run;
    run["id"] = uuidUppercase();
    run["workspace_id"] = optionalText(input, "workspace_id");
    run["action"] = BridgePayload::string(input, "action");
    run["status"] = BridgePayload::string(input, "status");
    run["item_count"] = BridgePayload::integer(input, "item_count");
    run["remote_cursor"] = optionalText(input, "remote_cursor");
    run["message"] = optionalText(input, "message");
    run["error_message"] = optionalText(input, "error_message");
    run["started_at"] = started ? *started : now;
    run["finished_at"] = now;
    return asPlain(run);
}

Json applyRemoteChanges(BridgeStoreContext& context, const std::string&, const Json& payload) {
    return asPlain(applyReactRemoteChanges(context.store, BridgePayload::inputPayload(payload), context.workspaceId));
}

}  // namespace

void addSyncChannels(DatabaseChannelTable& table) {
    table.add("list_database_sync_outbox", listOutbox);
    table.add("list_database_sync_cursors", listCursors);
    table.add("build_database_pending_sync_batch", pendingBatch);
    table.add("mark_database_sync_outbox_pushed", markOutbox);
    table.add("mark_database_sync_outbox_failed", markOutbox);
    table.add("retry_database_sync_outbox", retryOutbox);
    table.add("resolve_stale_base_rejection", resolveStaleBase);
    table.add("record_database_sync_run", recordRun);
    table.add("apply_database_remote_sync_changes", applyRemoteChanges);
}

}  // namespace corvelane
