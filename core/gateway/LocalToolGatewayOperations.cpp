// The operation lifecycle: building and inserting operations, expiry, the
// list queries, the user's decision and command-line approval.
#include "core/gateway/GatewayErrorRecord.h"
#include "core/gateway/LocalToolGateway.h"
#include "core/gateway/LocalToolGatewayError.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/Identifiers.h"

#include <algorithm>

namespace corvelane {

namespace {

using GatewayOperations::kColumns;
using GatewayOperations::operationRow;
using GatewayOperations::readOperation;

constexpr std::int64_t kListLimit = 200;
constexpr std::int64_t kPendingListLimit = 100;
// Bounds one "approve all" call. With 250 pending operations the first call takes the oldest 200
// and the other 50 stay pending for the next.
constexpr std::int64_t kApproveAllLimit = 200;

// rfind with position 0 tests only the start of the name, so "task.create" gives "task". Names
// with neither prefix count as events.
std::string entityTypeOf(const std::string& tool) {
    if (tool.rfind("task.", 0) == 0) return "task";
    if (tool.rfind("note.", 0) == 0) return "note";
    return "event";
}

std::vector<GatewayOperation> readOperations(SQLiteStatement& statement) {
    std::vector<GatewayOperation> out;
    while (statement.step()) out.push_back(readOperation(statement));
    return out;
}

// Names the refusals that approve throws before it applies anything. Errors of the apply step do
// not come through here; the batch reports them as "apply_failed".
std::string failureCode(const LocalToolGatewayError& error) {
    switch (error.errorCase()) {
        case LocalToolGatewayError::Case::forbiddenScope: return "forbidden_scope";
        case LocalToolGatewayError::Case::notFound: return "not_found";
        case LocalToolGatewayError::Case::operationExpired: return "operation_expired";
        default: return "internal_error";
    }
}

GatewayDocument failedEntry(const std::string& id, const std::string& code) {
    GatewayDocument entry;
    entry["id"] = id;
    entry["ok"] = false;
    entry["code"] = code;
    return entry;
}

}  // namespace

// Separates two kinds of failure: approve throws when it refuses an operation, but returns the
// error when the apply step fails. This lets approveOne rethrow it while the batch notes it and
// goes on.
struct LocalToolGateway::ApproveOutcome {
    GatewayDocument row;
    // Set when the operation was confirmed and its apply step failed: the
    // operation is "failed" and this is the apply step's error.
    std::exception_ptr applyError;
};

// Fills the record in memory only; the caller stores it with insertOperation. The status passed to
// both must be the same, since the insert takes it as a separate argument.
GatewayOperation LocalToolGateway::buildOperation(const std::string& tool, const GatewayPayload& payload,
                                                  const std::string& scope, const LocalGatewayCredential& credential,
                                                  const std::string& workspaceId, const std::string& requestId,
                                                  const std::string& status) {
    GatewayOperation operation;
    operation.id = newIdentifier("op_");
    operation.workspaceId = workspaceId;
    operation.actorId = credential.id;
    operation.transport = credential.transport;
    operation.tool = tool;
    operation.entityType = entityTypeOf(tool);
    operation.entityId = targetId(tool, payload);
    // Without a target from targetId, the first of these keys that holds text wins: a payload with
    // noteId "n1" and eventId "e1" gives "n1". If none does, the entity stays empty.
    if (!operation.entityId) {
        for (const char* key : {"id", "taskId", "noteId", "eventId"}) {
            if ((operation.entityId = PayloadReader::text(payload, key))) break;
        }
    }
    operation.status = status;
    operation.summary = summary(tool, payload);
    operation.conversationName = PayloadReader::text(payload, "conversation_name");
    // invoke compares this text with a later call under the same request id, so both must be
    // produced by canonicalJSON.
    operation.payloadJson = canonicalJSON(payload);
    // Stored as an array with one scope, the form that approve parses and checks again at approval
    // time.
    operation.scopesJson = canonicalJSON(nlohmann::json::array({scope}));
    operation.requestId = requestId;
    operation.createdAt = clock_->nowISO8601();
    return operation;
}

void LocalToolGateway::insertOperation(const GatewayOperation& operation, const std::string& status,
                                       const std::optional<std::string>& decidedAt,
                                       const std::optional<std::string>& appliedAt) {
    insertGatewayOperation(*store_, operation, status, decidedAt, appliedAt);
}

std::optional<GatewayOperation> LocalToolGateway::existingOperation(const std::string& requestId,
                                                                    const std::string& actorId,
                                                                    const std::string& workspaceId) {
    auto statement = store_->reads().prepare(
        std::string("select ") + kColumns +
            " from gateway_operations where request_id=? and actor_id=? and workspace_id=?;",
        {requestId, actorId, workspaceId});
    if (!statement.step()) return std::nullopt;
    return readOperation(statement);
}

// Expiry is driven by reading: the methods that look up or list operations call this first. The
// cutoff lies 24 hours back, so at 10:00 today it is 10:00 yesterday.
void LocalToolGateway::expireDueOperations(const std::string& workspaceId) {
    const std::string cutoff = GatewayOperations::addHours(-24, clock_->nowISO8601());
    expireGatewayOperations(*store_, workspaceId, cutoff);
}

// Expiring first means the returned status already reflects the time limit, which decide and
// approve rely on when they test for "pending".
std::optional<GatewayOperation> LocalToolGateway::operation(const std::string& id, const std::string& workspaceId) {
    expireDueOperations(workspaceId);
    auto statement = store_->reads().prepare(
        std::string("select ") + kColumns + " from gateway_operations where id=? and workspace_id=?;",
        {id, workspaceId});
    if (!statement.step()) return std::nullopt;
    return readOperation(statement);
}

std::vector<GatewayOperation> LocalToolGateway::operations(const std::string& workspaceId, std::int64_t limit,
                                                           const std::optional<std::string>& actorId) {
    expireDueOperations(workspaceId);
    // A limit of 500 becomes 200, and 0 or a negative one becomes 1.
    const std::int64_t clamped = std::clamp<std::int64_t>(limit, 1, kListLimit);
    if (actorId) {
        auto statement = store_->reads().prepare(
            std::string("select ") + kColumns +
                " from gateway_operations where workspace_id=? and actor_id=? order by created_at desc,id limit ?;",
            {workspaceId, *actorId, clamped});
        return readOperations(statement);
    }
    auto statement = store_->reads().prepare(
        std::string("select ") + kColumns +
            " from gateway_operations where workspace_id=? order by created_at desc,id limit ?;",
        {workspaceId, clamped});
    return readOperations(statement);
}

// Expired operations are listed beside the pending ones, and both count towards the same limit of
// 100, newest first.
std::vector<GatewayDocument> LocalToolGateway::pendingOperations(const std::string& workspaceId) {
    expireDueOperations(workspaceId);
    auto statement = store_->reads().prepare(
        std::string("select ") + kColumns +
            " from gateway_operations where workspace_id=? and status in ('pending','expired') order by created_at "
            "desc,id limit ?;",
        {workspaceId, kPendingListLimit});
    std::vector<GatewayDocument> entries;
    for (const auto& row : readOperations(statement)) {
        entries.push_back(GatewayOperations::pendingEntry(row, clock_->nowISO8601()));
    }
    return entries;
}

// Expired, applied, failed and rejected operations are all answered with notFound, like an unknown
// id, so an operation can be decided only once.
void LocalToolGateway::decide(const std::string& operationId, bool confirm, const std::string& workspaceId) {
    std::optional<GatewayOperation> row = operation(operationId, workspaceId);
    if (!row || row->status != "pending") throw LocalToolGatewayError::notFound();
    if (!confirm) {
        rejectGatewayOperation(*store_, operationId, workspaceId, clock_->nowISO8601());
        return;
    }
    confirmAndApply(*row, workspaceId);
}

// Confirms, applies and marks the operation in one transaction. If a step throws, the operation is
// marked failed and the same error goes on to the caller.
void LocalToolGateway::confirmAndApply(const GatewayOperation& row, const std::string& workspaceId) {
    const std::string now = clock_->nowISO8601();
    try {
        store_->transaction([&] {
            // Confirming comes before applying, and both use the row as the caller read it; the
            // caller must already have checked that it is pending.
            confirmGatewayOperation(*store_, row.id, workspaceId, row.entityId, now);
            std::optional<std::string> entityId = apply(row, workspaceId);
            markGatewayOperationApplied(*store_, row.id, workspaceId, entityId.value_or(std::string()),
                                        clock_->nowISO8601());
        });
    } catch (...) {
        // The failure is recorded after the transaction has ended, because a mark written inside
        // it would be undone along with the rest.
        const std::string message = recordedErrorText(std::current_exception());
        try {
            markGatewayOperationFailed(*store_, row.id, workspaceId, message, clock_->nowISO8601());
        } catch (...) {
            // The apply error is the one the caller must see.
        }
        // The inner handler is finished here, so this rethrows the apply error and not a failure
        // to record it.
        throw;
    }
}

// Approves one operation by id, checking its state and then its scopes before anything is applied.
LocalToolGateway::ApproveOutcome LocalToolGateway::approve(const std::string& id, const std::string& workspaceId) {
    std::optional<GatewayOperation> row = operation(id, workspaceId);
    if (!row) throw LocalToolGatewayError::notFound();
    ApproveOutcome outcome;
    // Approving twice is harmless to the data: the second call returns the stored row and does not
    // apply it again.
    if (row->status == "applied") {
        outcome.row = operationRow(*row);
        outcome.row["already_applied"] = true;
        return outcome;
    }
    if (row->status == "expired") throw LocalToolGatewayError::operationExpired();
    // This also covers failed operations, so one whose apply step failed cannot be approved again.
    if (row->status != "pending") throw LocalToolGatewayError::notFound();

    const LocalToolGatewaySettings current = settings();
    // The false argument turns parse exceptions off; malformed text gives a discarded value, which
    // is refused like a missing scope.
    nlohmann::json scopes = nlohmann::json::parse(row->scopesJson, nullptr, false);
    if (scopes.is_discarded() || !scopes.is_array()) throw LocalToolGatewayError::forbiddenScope();
    // Checking the types first keeps get<std::string>() below from throwing a JSON type error in
    // place of a gateway error.
    for (const auto& scope : scopes) {
        if (!scope.is_string()) throw LocalToolGatewayError::forbiddenScope();
    }
    // The scope was granted when the operation was proposed, but the settings may have changed
    // since, so the current ones decide.
    for (const auto& scope : scopes) {
        if (!current.grants(scope.get<std::string>())) throw LocalToolGatewayError::forbiddenScope();
    }
    try {
        confirmAndApply(*row, workspaceId);
    } catch (...) {
        outcome.applyError = std::current_exception();
    }
    // Read again because confirmAndApply changed the status to "applied" or "failed" in the store,
    // not in row. The earlier copy serves only if the row can no longer be found.
    std::optional<GatewayOperation> after = operation(id, workspaceId);
    outcome.row = operationRow(after ? *after : *row);
    outcome.row["already_applied"] = false;
    return outcome;
}

GatewayDocument LocalToolGateway::approveOne(const std::string& id, const std::string& workspaceId) {
    ApproveOutcome outcome = approve(id, workspaceId);
    if (outcome.applyError) std::rethrow_exception(outcome.applyError);
    return outcome.row;
}

// With "all" true each pending operation is tried and failures are reported per id; otherwise one
// id is required and its failure is thrown to the caller.
GatewayDocument LocalToolGateway::approvePendingOperations(const GatewayPayload& payload,
                                                           const std::string& workspaceId) {
    if (!PayloadReader::isTrue(payload, "all")) {
        std::string id = PayloadReader::string(payload, "id");
        if (id.empty()) throw LocalToolGatewayError::invalidPayload();
        return approveOne(id, workspaceId);
    }

    // Needed here because the query below reads the table directly and would otherwise pick up
    // overdue operations.
    expireDueOperations(workspaceId);
    std::vector<std::string> ids;
    {
        // The ids are collected and the statement is closed before approve changes the same table.
        // Oldest first, unlike the listings, so operations are applied in the order they were
        // proposed.
        auto statement = store_->reads().prepare(
            "select id from gateway_operations where workspace_id=? and status='pending' order by created_at asc,id "
            "limit ?;",
            {workspaceId, kApproveAllLimit});
        while (statement.step()) ids.push_back(statement.text(0));
    }

    std::int64_t approved = 0;
    std::int64_t alreadyApplied = 0;
    GatewayDocument results = GatewayDocument::array();
    for (const auto& id : ids) {
        // Each operation has its own transaction, so a refused or failed one leaves those already
        // applied in place. Only gateway errors are caught; an exception of another type from
        // approve ends the batch.
        try {
            ApproveOutcome outcome = approve(id, workspaceId);
            if (outcome.applyError) {
                // The operation is recorded as failed; the others still go.
                results.push_back(failedEntry(id, "apply_failed"));
                continue;
            }
            const GatewayDocument& row = outcome.row;
            // True when the operation was applied by someone else between the query above and its
            // turn here.
            const bool wasApplied = row.value("already_applied", false);
            GatewayDocument entry;
            entry["id"] = id;
            entry["ok"] = true;
            // A key missing from the row is answered as null, so successful entries all have the
            // same shape.
            entry["status"] = row.contains("status") ? row["status"] : GatewayDocument(nullptr);
            entry["already_applied"] = wasApplied;
            entry["entity_id"] = row.contains("entity_id") ? row["entity_id"] : GatewayDocument(nullptr);
            results.push_back(std::move(entry));
            (wasApplied ? alreadyApplied : approved) += 1;
        } catch (const LocalToolGatewayError& error) {
            results.push_back(failedEntry(id, failureCode(error)));
        }
    }
    GatewayDocument answer;
    answer["approved"] = approved;
    answer["already_applied"] = alreadyApplied;
    // Each id adds exactly one result, so the rest are failures: 5 results with 3 approved and 1
    // already applied leave 1 failed.
    answer["failed"] = static_cast<std::int64_t>(results.size()) - approved - alreadyApplied;
    answer["results"] = std::move(results);
    return answer;
}

}  // namespace corvelane
