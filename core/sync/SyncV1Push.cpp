/*
 * Converts the push request and its answer between C++ records and JSON. Each fromJSON wraps its
 * node in an ObjectReader, which checks presence and type and throws at the first field that
 * fails, so a caller gets a complete record or an exception. Each toJSON writes the same keys back
 * and leaves absent optionals out. SyncCoordinator builds the batch with withItems and settles its
 * outbox rows from the decoded answer.
 */
#include "core/sync/SyncV1Push.h"

#include "core/sync/WireCoding.h"

namespace corvelane {

// Fields are read in the order written, so when several are bad the first one here decides the
// exception. Texts are checked for type only: an empty string passes.
SyncV1PushItem SyncV1PushItem::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    SyncV1PushItem item;
    item.outboxId = reader.requiredText("outbox_id");
    item.workspaceId = reader.requiredText("workspace_id");
    item.entityType = reader.requiredText("entity_type");
    item.entityId = reader.requiredText("entity_id");
    item.operation = reader.requiredText("operation");
    item.createdAt = reader.requiredText("created_at");
    item.payload = reader.requiredObject("payload");
    return item;
}

nlohmann::json SyncV1PushItem::toJSON() const {
    return {
        {"outbox_id", outboxId},   {"workspace_id", workspaceId}, {"entity_type", entityType},
        {"entity_id", entityId},   {"operation", operation},      {"created_at", createdAt},
        {"payload", JSONValue::toJSON(payload)},
    };
}

SyncV1PushBatch SyncV1PushBatch::withItems(std::string generatedAt, std::vector<SyncV1PushItem> items) {
    SyncV1PushBatch batch;
    batch.protocolVersion = kSyncProtocolVersion;
    batch.generatedAt = std::move(generatedAt);
    // Counted before items is moved from; counting afterwards could send item_count 0 beside, say,
    // 3 items.
    batch.itemCount = static_cast<std::int64_t>(items.size());
    batch.items = std::move(items);
    return batch;
}

SyncV1PushBatch SyncV1PushBatch::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    SyncV1PushBatch batch;
    batch.protocolVersion = reader.requiredInteger("protocol_version");
    batch.generatedAt = reader.requiredText("generated_at");
    // Kept as received and not compared with the length of items; withItems is where the count is
    // derived.
    batch.itemCount = reader.requiredInteger("item_count");
    // One bad entry ends the whole decode. A third entry without its payload throws keyNotFound at
    // "items[2].payload".
    batch.items = reader.requiredList<SyncV1PushItem>("items");
    return batch;
}

nlohmann::json SyncV1PushBatch::toJSON() const {
    return {
        {"protocol_version", protocolVersion},
        {"generated_at", generatedAt},
        {"item_count", itemCount},
        {"items", wire::listJSON(items)},
    };
}

SyncV1Accepted SyncV1Accepted::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    SyncV1Accepted accepted;
    accepted.outboxId = reader.requiredText("outbox_id");
    accepted.remoteRevision = reader.optionalInteger("remote_revision");
    accepted.remoteUpdatedAt = reader.optionalText("remote_updated_at");
    return accepted;
}

nlohmann::json SyncV1Accepted::toJSON() const {
    nlohmann::json object = {{"outbox_id", outboxId}};
    // Presence decides, not the value: a remote_revision of 0 is written, an absent one leaves the
    // key out.
    wire::writeOptional(object, "remote_revision", remoteRevision);
    wire::writeOptional(object, "remote_updated_at", remoteUpdatedAt);
    return object;
}

SyncV1Rejected SyncV1Rejected::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    SyncV1Rejected rejected;
    rejected.outboxId = reader.requiredText("outbox_id");
    rejected.code = reader.requiredText("code");
    rejected.message = reader.requiredText("message");
    // The copy and the sequence are independent, and either may come alone.
    // SyncCoordinator::settle needs the copy to resolve a stale_base refusal, but passes the
    // sequence on even when it is absent.
    rejected.serverCopy = reader.optionalObject("server_copy");
    rejected.lastSequence = reader.optionalInteger("last_sequence");
    return rejected;
}

nlohmann::json SyncV1Rejected::toJSON() const {
    nlohmann::json object = {{"outbox_id", outboxId}, {"code", code}, {"message", message}};
    // Not done with writeOptional, because the object has to go through JSONValue::toJSON first.
    // An empty copy still counts as present.
    if (serverCopy) object["server_copy"] = JSONValue::toJSON(*serverCopy);
    wire::writeOptional(object, "last_sequence", lastSequence);
    return object;
}

SyncV1Conflict SyncV1Conflict::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    SyncV1Conflict conflict;
    conflict.entityType = reader.requiredText("entity_type");
    conflict.entityId = reader.requiredText("entity_id");
    // A null here reads as absent, so encoding the record again drops the key instead of writing
    // null.
    conflict.baseServerSeq = reader.optionalInteger("base_server_seq");
    conflict.lastSequence = reader.optionalInteger("last_sequence");
    return conflict;
}

nlohmann::json SyncV1Conflict::toJSON() const {
    nlohmann::json object = {{"entity_type", entityType}, {"entity_id", entityId}};
    wire::writeOptional(object, "base_server_seq", baseServerSeq);
    wire::writeOptional(object, "last_sequence", lastSequence);
    return object;
}

SyncV1PushResponse SyncV1PushResponse::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    SyncV1PushResponse response;
    response.protocolVersion = reader.requiredInteger("protocol_version");
    // Both lists are required even when they have no entries: a service that took every row must
    // still send "rejected": [].
    response.accepted = reader.requiredList<SyncV1Accepted>("accepted");
    response.rejected = reader.requiredList<SyncV1Rejected>("rejected");
    // Absent and empty stay apart: a missing or null key gives no list, while [] gives an empty
    // list that toJSON writes back as [].
    response.conflicts = reader.optionalList<SyncV1Conflict>("conflicts");
    response.remoteCursor = reader.optionalText("remote_cursor");
    response.serverTime = reader.requiredText("server_time");
    return response;
}

nlohmann::json SyncV1PushResponse::toJSON() const {
    // listJSON starts from an empty array, so a list without entries is written as [] and not
    // null, which fromJSON would refuse.
    nlohmann::json object = {
        {"protocol_version", protocolVersion},
        {"accepted", wire::listJSON(accepted)},
        {"rejected", wire::listJSON(rejected)},
        {"server_time", serverTime},
    };
    if (conflicts) object["conflicts"] = wire::listJSON(*conflicts);
    wire::writeOptional(object, "remote_cursor", remoteCursor);
    return object;
}

}  // namespace corvelane
