// The web interface's view of synchronisation: sync runs, the outbox, a batch
// of pending changes in the push document's form, marking and retrying rows,
// applying remote changes with their cursor. It shares the outbox life cycle
// (pending → pushed or failed → pending on retry) and the one cursor per
// workspace with the sync coordinator. Called on the owner's thread of the store.
#pragma once

#include "core/base/Clock.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

class SQLiteTaskStore;

// The newest 50 runs of every workspace.
std::vector<nlohmann::ordered_json> listReactSyncRuns(SQLiteTaskStore& store);
// Every row of the workspace, any status, by creation time.
std::vector<nlohmann::ordered_json> listReactSyncOutbox(SQLiteTaskStore& store, const std::string& workspaceId);
// Up to `limit` (clamped to 1..500) pending rows; a row whose payload is not a
// JSON object or list is left out and stays pending. Writes nothing.
nlohmann::ordered_json buildReactPendingSyncBatch(SQLiteTaskStore& store, const std::string& workspaceId,
                                                  std::int64_t limit, const CorvelaneClock& clock);
// "pushed", "failed" (message "同步失败" when none is given) or "pending"
// (a retry). `updated` counts the rows that actually changed. Any other
// status is refused with invalidField("status") and changes nothing.
nlohmann::ordered_json markReactSyncOutbox(SQLiteTaskStore& store, const std::vector<std::string>& ids,
                                           const std::string& workspaceId, const std::string& status,
                                           const std::optional<std::string>& errorMessage, const CorvelaneClock& clock);
// Failed rows back to pending: the listed ones, or every failed row of the
// workspace when the list is empty. All or nothing. Returns the rows changed.
std::int64_t retryReactOutbox(SQLiteTaskStore& store, const std::vector<std::string>& ids,
                              const std::string& workspaceId);
// Applies `changes` one by one (each whole or not at all) and stores a text
// `remote_cursor` unless a change failed in the storage itself, so those are
// pulled again; changes refused for their content are counted and skipped. Throws when `changes` is missing or an element does not decode.
nlohmann::ordered_json applyReactRemoteChanges(SQLiteTaskStore& store, const nlohmann::json& input,
                                               const std::string& workspaceId);
std::vector<nlohmann::ordered_json> reactSyncCursor(SQLiteTaskStore& store, const std::string& workspaceId);

}  // namespace corvelane
