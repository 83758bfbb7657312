/*
 * Turns `gateway_operations` rows into GatewayOperation values, and those values into the JSON
 * documents that callers see. A statement selected with kColumns goes through readOperation, and
 * the result then goes to whichever document builder fits the reader: the whole row, a short
 * answer or a pending entry. The pending entry gets its expiry from addHours, which throws on an
 * unreadable timestamp. The code keeps no state and never writes to the database.
 */
#include "core/gateway/GatewayOperation.h"

#include "core/gateway/LocalToolGatewayError.h"
#include "core/base/InternetDateTime.h"
#include "core/store/SQLiteDatabase.h"
#include "core/base/TimeText.h"

namespace corvelane::GatewayOperations {

namespace {

// An absent value becomes JSON null and not a missing key, so operationRow has the same keys for
// every operation.
GatewayDocument nullable(const std::optional<std::string>& value) {
    return value ? GatewayDocument(*value) : GatewayDocument(nullptr);
}

}  // namespace

// The place of a name here is the index that readOperation reads, from 0 for id to 17 for
// error_message; a column moved or added here must change there too.
const char* const kColumns =
    "id,workspace_id,actor_id,transport,tool,entity_type,entity_id,status,summary,conversation_name,payload_json,"
    "scopes_json,request_id,created_at,decided_at,applied_at,error_code,error_message";

// Expects a statement that stands on a row. Columns that may be null are read with optionalText:
// 6, 9 and 14 to 17.
GatewayOperation readOperation(const SQLiteStatement& statement) {
    GatewayOperation operation;
    operation.id = statement.text(0);
    operation.workspaceId = statement.text(1);
    operation.actorId = statement.text(2);
    operation.transport = statement.text(3);
    operation.tool = statement.text(4);
    operation.entityType = statement.text(5);
    operation.entityId = statement.optionalText(6);
    operation.status = statement.text(7);
    operation.summary = statement.text(8);
    operation.conversationName = statement.optionalText(9);
    operation.payloadJson = statement.text(10);
    operation.scopesJson = statement.text(11);
    operation.requestId = statement.text(12);
    operation.createdAt = statement.text(13);
    operation.decidedAt = statement.optionalText(14);
    operation.appliedAt = statement.optionalText(15);
    operation.errorCode = statement.optionalText(16);
    operation.errorMessage = statement.optionalText(17);
    return operation;
}

GatewayDocument operationRow(const GatewayOperation& operation) {
    GatewayDocument row;
    row["id"] = operation.id;
    row["workspace_id"] = operation.workspaceId;
    row["actor_id"] = operation.actorId;
    row["transport"] = operation.transport;
    row["tool"] = operation.tool;
    row["entity_type"] = operation.entityType;
    row["entity_id"] = nullable(operation.entityId);
    row["status"] = operation.status;
    row["summary"] = operation.summary;
    row["conversation_name"] = nullable(operation.conversationName);
    row["payload_json"] = operation.payloadJson;
    row["scopes_json"] = operation.scopesJson;
    row["request_id"] = operation.requestId;
    row["created_at"] = operation.createdAt;
    row["decided_at"] = nullable(operation.decidedAt);
    row["applied_at"] = nullable(operation.appliedAt);
    row["error_code"] = nullable(operation.errorCode);
    row["error_message"] = nullable(operation.errorMessage);
    return row;
}

GatewayDocument operationResponse(const GatewayOperation& operation) {
    GatewayDocument answer;
    answer["ok"] = true;
    answer["operation_id"] = operation.id;
    answer["status"] = operation.status;
    answer["summary"] = operation.summary;
    return answer;
}

GatewayDocument pendingEntry(const GatewayOperation& operation, const std::string& now) {
    GatewayDocument entry;
    entry["id"] = operation.id;
    entry["transport"] = operation.transport;
    entry["tool"] = operation.tool;
    entry["summary"] = operation.summary;
    entry["status"] = operation.status;
    entry["created_at"] = operation.createdAt;
    std::string expiresAt;
    try {
        expiresAt = addHours(24, operation.createdAt);
    } catch (const LocalToolGatewayError&) {
        // An unreadable created_at costs the entry its two time keys but does not fail the list it
        // belongs to.
        return entry;
    }
    entry["expires_at"] = expiresAt;
    auto expires = parseInternetDateTime(expiresAt);
    auto current = parseInternetDateTime(now);
    if (expires && current) {
        std::int64_t remaining = *expires - *current;
        // With 23 hours gone since created_at this gives 3600; once the expiry has passed the
        // difference is negative and reads as 0.
        entry["remaining_seconds"] = remaining < 1 ? 0 : remaining;
    }
    return entry;
}

std::string addHours(int hours, const std::string& timestamp) {
    auto seconds = parseInternetDateTime(timestamp);
    if (!seconds) throw LocalToolGatewayError::sqlite("Invalid operation timestamp.");
    // The hours are widened before the multiplication, so a large count cannot overflow int; 24
    // adds 86400 seconds.
    return utcTimeText(static_cast<std::time_t>(*seconds + static_cast<std::int64_t>(hours) * 3600));
}

}  // namespace corvelane::GatewayOperations
