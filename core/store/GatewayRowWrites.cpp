/*
 * Carries each gateway operation through its statuses in gateway_operations, and keeps the
 * gateway's settings and credentials rows. Every function is one SQL statement on the store's
 * connection with all values bound, and none reports how many rows it touched, so an id that
 * matches nothing passes silently. The status updates for rejecting, confirming, applying and
 * failing match on id and workspace alone, which leaves the order of steps to the caller. Only
 * expiry and credential revocation test the current status in their own where clause.
 */
#include "core/store/GatewayRowWrites.h"

#include "core/store/StoreConnection.h"

namespace corvelane {

// The status and both times come from the arguments, not from the fields of the same names in
// `operation`. Its error code and message are not written either; markGatewayOperationFailed fills
// those columns.
void insertGatewayOperation(SQLiteTaskStore& store, const GatewayOperation& operation, const std::string& status,
                            const std::optional<std::string>& decidedAt, const std::optional<std::string>& appliedAt) {
    StoreConnection::of(store).run(
        "insert into gateway_operations(id,workspace_id,actor_id,transport,tool,entity_type,entity_id,status,summary,"
        "conversation_name,payload_json,scopes_json,request_id,created_at,decided_at,applied_at) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
        {operation.id, operation.workspaceId, operation.actorId, operation.transport, operation.tool,
         operation.entityType, operation.entityId, status, operation.summary, operation.conversationName,
         operation.payloadJson, operation.scopesJson, operation.requestId, operation.createdAt, decidedAt, appliedAt});
}

// The comparison is strict, so a pending row created exactly at `cutoff` stays pending. `cutoff`
// must have the same text form as created_at for the two to order by time.
void expireGatewayOperations(SQLiteTaskStore& store, const std::string& workspaceId, const std::string& cutoff) {
    StoreConnection::of(store).run(
        "update gateway_operations set status='expired',decided_at=? where workspace_id=? and status='pending' and "
        "created_at < ?;",
        {cutoff, workspaceId, cutoff});
}

void rejectGatewayOperation(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                            const std::string& now) {
    StoreConnection::of(store).run(
        "update gateway_operations set status='rejected',decided_at=? where id=? and workspace_id=?;",
        {now, id, workspaceId});
}

// The coalesce lets a stored entity id win: stored t1 with argument t2 keeps t1, stored null takes
// t2, and null on both sides stays null.
void confirmGatewayOperation(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                             const std::optional<std::string>& entityId, const std::string& now) {
    StoreConnection::of(store).run(
        "update gateway_operations set status='confirmed',decided_at=?,entity_id=coalesce(entity_id,?) "
        "where id=? and workspace_id=?;",
        {now, entityId, id, workspaceId});
}

// Replaces any stored entity id, unlike confirmGatewayOperation, and leaves decided_at alone so
// that the time of the decision survives.
void markGatewayOperationApplied(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                                 const std::string& entityId, const std::string& now) {
    StoreConnection::of(store).run(
        "update gateway_operations set status='applied',applied_at=?,entity_id=? where id=? and workspace_id=?;",
        {now, entityId, id, workspaceId});
}

// Here `now` goes into decided_at, replacing an earlier decision time; applied_at is not touched.
void markGatewayOperationFailed(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                                const std::string& message, const std::string& now) {
    StoreConnection::of(store).run(
        "update gateway_operations set status='failed',decided_at=?,error_code='apply_failed',"
        "error_message=? where id=? and workspace_id=?;",
        {now, message, id, workspaceId});
}

void setGatewayOperationEntity(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                               const std::string& entityId) {
    StoreConnection::of(store).run("update gateway_operations set entity_id=? where id=? and workspace_id=?;",
                                   {entityId, id, workspaceId});
}

// `valueJSON` is stored as given without being parsed, so it must already be valid JSON text.
void writeAppSetting(SQLiteTaskStore& store, const std::string& key, const std::string& valueJSON,
                     const std::string& now) {
    StoreConnection::of(store).run(
        "insert into app_settings(key, value_json, updated_at) values (?, ?, ?) on conflict(key) do update set "
        "value_json = excluded.value_json, updated_at = excluded.updated_at;",
        {key, valueJSON, now});
}

// Takes the hash of the token, which is the only form of it that reaches the table.
void insertGatewayCredential(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                             const std::string& transport, const std::string& name, const std::string& tokenHash,
                             const std::string& createdAt) {
    StoreConnection::of(store).run(
        "insert into gateway_credentials(id,workspace_id,transport,name,token_hash,status,created_at) "
        "values(?,?,?,?,?,'active',?);",
        {id, workspaceId, transport, name, tokenHash, createdAt});
}

// The test for 'active' keeps the first revoked_at when the same credential is revoked twice.
void revokeGatewayCredential(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                             const std::string& now) {
    StoreConnection::of(store).run(
        "update gateway_credentials set status='revoked',revoked_at=? where id=? and workspace_id=? and "
        "status='active';",
        {now, id, workspaceId});
}

// Matches by id alone, with no workspace in the condition.
void markGatewayCredentialUsed(SQLiteTaskStore& store, const std::string& id, const std::string& now) {
    StoreConnection::of(store).run("update gateway_credentials set last_used_at=? where id=?;", {now, id});
}

}  // namespace corvelane
