// Pieces shared by the store's remote-change application: the generic
// insert-or-update-by-id statement, the readers of payload members, and the
// two appliers that `applyRemote` forwards smart lists and graph rows to.
// Internal to the store's implementation files; nothing outside core/store
// includes it. Every function runs on the store's thread, inside the
// transaction its caller holds or opens.
#pragma once

#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteValue.h"
#include "core/base/JSONValue.h"
#include "core/sync/SyncV1Change.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::remote {

// "insert into <table>(<columns>) values(?...) on conflict(id) do update set"
// every column but id, workspace_id and created_at from the incoming row;
// `server_seq` keeps the stored sequence when the incoming one is null, so a
// change without a sequence never forgets what the service last said.
// `values` are bound in the order of `columns`.
void upsertRow(SQLiteDatabase& database, const std::string& table, const std::vector<std::string>& columns,
               const SQLiteValues& values);

// The text of a string member; absent for a missing member or another type.
std::optional<std::string> text(const JSONValue::Object& payload, const std::string& key);
// The text of a string member, or SQL NULL.
SQLiteValue textOrNull(const JSONValue::Object& payload, const std::string& key);
// The member's intValue, 0 when missing or not a whole non-negative number.
std::int64_t revision(const JSONValue::Object& payload);
// Whether the payload names `workspaceId` under "workspace_id" and the
// change's entity id under "id", both as strings.
bool namesRow(const JSONValue::Object& payload, const std::string& entityId, const std::string& workspaceId);

void applyRemoteSmartList(SQLiteTaskStore& store, const SyncV1Change& change, const std::string& workspaceId);
void applyRemoteGraph(SQLiteTaskStore& store, const SyncV1Change& change, const std::string& workspaceId);

}  // namespace corvelane::remote
