// Row writes of the local tool gateway's tables (gateway_operations,
// gateway_credentials) and of its settings row in app_settings. None of
// these tables is synchronised: no write here adds an audit or outbox row.
// None opens a transaction; the gateway holds one where it needs it.
#pragma once

#include <optional>
#include <string>

namespace corvelane {

class SQLiteTaskStore;

// One row of `gateway_operations` (see core/gateway/GatewayOperation.h for
// its statuses and the documents made from it).
struct GatewayOperation {
    std::string id;  // "op_" + lower-case UUID
    std::string workspaceId;
    std::string actorId;  // the calling credential's id
    std::string transport;
    std::string tool;
    std::string entityType;  // "task", "note" or "event"
    std::optional<std::string> entityId;
    std::string status;
    std::string summary;
    std::optional<std::string> conversationName;
    std::string payloadJson;  // compact JSON, keys sorted
    std::string scopesJson;   // ["<permission key>"]
    std::string requestId;
    std::string createdAt;
    std::optional<std::string> decidedAt;
    std::optional<std::string> appliedAt;
    std::optional<std::string> errorCode;
    std::optional<std::string> errorMessage;
    bool operator==(const GatewayOperation&) const = default;
};

// The row as given, with `status` and the decision and apply times.
void insertGatewayOperation(SQLiteTaskStore& store, const GatewayOperation& operation, const std::string& status,
                            const std::optional<std::string>& decidedAt, const std::optional<std::string>& appliedAt);
// Pending operations of the workspace created before `cutoff` become
// "expired", decided at `cutoff`.
void expireGatewayOperations(SQLiteTaskStore& store, const std::string& workspaceId, const std::string& cutoff);
void rejectGatewayOperation(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                            const std::string& now);
// "confirmed" at `now`, keeping a stored entity id over `entityId`.
void confirmGatewayOperation(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                             const std::optional<std::string>& entityId, const std::string& now);
void markGatewayOperationApplied(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                                 const std::string& entityId, const std::string& now);
// "failed" with error code "apply_failed" and the message.
void markGatewayOperationFailed(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                                const std::string& message, const std::string& now);
void setGatewayOperationEntity(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                               const std::string& entityId);

// Writes one app_settings row (inserted or replaced).
void writeAppSetting(SQLiteTaskStore& store, const std::string& key, const std::string& valueJSON,
                     const std::string& now);
// A new active credential.
void insertGatewayCredential(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                             const std::string& transport, const std::string& name, const std::string& tokenHash,
                             const std::string& createdAt);
// Revokes an active credential of the workspace; nothing for another.
void revokeGatewayCredential(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                             const std::string& now);
void markGatewayCredentialUsed(SQLiteTaskStore& store, const std::string& id, const std::string& now);

}  // namespace corvelane
