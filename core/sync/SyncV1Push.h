// The push side of version 1 of the sync protocol: the batch of local outbox
// rows offered to the account service and the service's answer.
//
// Every record encodes to and decodes from one JSON object whose keys are the
// snake-case names noted on each field. Required fields are always written
// and must be present, non-null and of their type on input; optional fields
// are written only when present and read as absent when missing or null.
// Unknown keys are ignored. Times are plain texts, never parsed here.
//
// Plain values; any thread.
#pragma once

#include "core/base/JSONValue.h"
#include "core/sync/SyncV1Protocol.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

// One local outbox row offered to the service.
struct SyncV1PushItem {
    std::string outboxId;     // outbox_id
    std::string workspaceId;  // workspace_id
    std::string entityType;   // entity_type
    std::string entityId;     // entity_id
    std::string operation;    // operation
    std::string createdAt;    // created_at
    JSONValue::Object payload;

    static SyncV1PushItem fromJSON(const nlohmann::json& node, const std::string& path = {});
    nlohmann::json toJSON() const;
    bool operator==(const SyncV1PushItem&) const = default;
};

// The body of a push request. `itemCount` is the number of entries in
// `items`; `withItems` keeps the two in step.
struct SyncV1PushBatch {
    std::int64_t protocolVersion = kSyncProtocolVersion;  // protocol_version
    std::string generatedAt;           // generated_at
    std::int64_t itemCount = 0;        // item_count
    std::vector<SyncV1PushItem> items;

    static SyncV1PushBatch withItems(std::string generatedAt, std::vector<SyncV1PushItem> items);
    static SyncV1PushBatch fromJSON(const nlohmann::json& node, const std::string& path = {});
    nlohmann::json toJSON() const;
    bool operator==(const SyncV1PushBatch&) const = default;
};

// One outbox row the service took.
struct SyncV1Accepted {
    std::string outboxId;                        // outbox_id
    std::optional<std::int64_t> remoteRevision;  // remote_revision
    std::optional<std::string> remoteUpdatedAt;  // remote_updated_at

    static SyncV1Accepted fromJSON(const nlohmann::json& node, const std::string& path = {});
    nlohmann::json toJSON() const;
    bool operator==(const SyncV1Accepted&) const = default;
};

// One outbox row the service refused; a "stale_base" refusal carries the
// service's current copy of the row and its latest sequence.
struct SyncV1Rejected {
    std::string outboxId;  // outbox_id
    std::string code;      // code
    std::string message;   // message
    std::optional<JSONValue::Object> serverCopy;  // server_copy
    std::optional<std::int64_t> lastSequence;     // last_sequence

    static SyncV1Rejected fromJSON(const nlohmann::json& node, const std::string& path = {});
    nlohmann::json toJSON() const;
    bool operator==(const SyncV1Rejected&) const = default;
};

// A conflict the service reports beside the rejections.
struct SyncV1Conflict {
    std::string entityType;                     // entity_type
    std::string entityId;                       // entity_id
    std::optional<std::int64_t> baseServerSeq;  // base_server_seq
    std::optional<std::int64_t> lastSequence;   // last_sequence

    static SyncV1Conflict fromJSON(const nlohmann::json& node, const std::string& path = {});
    nlohmann::json toJSON() const;
    bool operator==(const SyncV1Conflict&) const = default;
};

// The body of a push response.
struct SyncV1PushResponse {
    std::int64_t protocolVersion = kSyncProtocolVersion;  // protocol_version
    std::vector<SyncV1Accepted> accepted;
    std::vector<SyncV1Rejected> rejected;
    std::optional<std::vector<SyncV1Conflict>> conflicts;
    std::optional<std::string> remoteCursor;  // remote_cursor
    std::string serverTime;                   // server_time

    static SyncV1PushResponse fromJSON(const nlohmann::json& node, const std::string& path = {});
    nlohmann::json toJSON() const;
    bool operator==(const SyncV1PushResponse&) const = default;
};

}  // namespace corvelane
