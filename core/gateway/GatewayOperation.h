// One row of `gateway_operations`: a write that a tool proposed, who
// proposed it, with which payload and permission, and what became of it.
//
// Statuses: "pending" (waiting), "confirmed" (being applied, only inside the
// deciding transaction), then "applied", "rejected", "failed" (error_code
// "apply_failed") or "expired" (pending for more than 24 hours); the last four
// are final. Timestamps are UTC "yyyy-MM-ddTHH:mm:ssZ" texts from the
// gateway's clock, and compare as texts.
//
// The documents below are the only shapes in which operations leave the
// gateway. Plain values and pure functions; any thread.
#pragma once

#include "core/gateway/GatewayPayload.h"
#include "core/store/GatewayRowWrites.h"

#include <optional>
#include <string>

namespace corvelane {

class SQLiteStatement;


namespace GatewayOperations {

// The select list of every operation read, in the order readOperation expects.
extern const char* const kColumns;
GatewayOperation readOperation(const SQLiteStatement& statement);

// The 18 columns under their column names; nullable ones as text or null.
GatewayDocument operationRow(const GatewayOperation& operation);
// "ok" true, "operation_id", "status", "summary".
GatewayDocument operationResponse(const GatewayOperation& operation);
// The row's "id", "transport", "tool", "summary", "status", "created_at";
// then "expires_at" (created_at + 24 h) and "remaining_seconds" (whole
// seconds from `now` until then, 0 when below 1) when the times read.
GatewayDocument pendingEntry(const GatewayOperation& operation, const std::string& now);

// The timestamp `hours` hours later (earlier when negative), in the same
// UTC form; LocalToolGatewayError::sqlite("Invalid operation timestamp.")
// when it is not an internet date-time.
std::string addHours(int hours, const std::string& timestamp);

}  // namespace GatewayOperations

}  // namespace corvelane
