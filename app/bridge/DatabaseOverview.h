// The answers about the database as a whole: its status (file and schema),
// the snapshot of the workspace that the interface shows, and the detection
// and import of the older desktop version's database.
//
// Runs on the bridge's database queue with the bridge's store; the snapshot
// and the detection never write.
#pragma once

#include "app/bridge/BridgeChannels.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace corvelane::DatabaseOverview {

inline constexpr const char* kNoLegacyDatabase = "no-legacy-database";

// {"path", "initialized", "latest_version", "applied_versions",
// "pending_versions"}. "path" is the channel's default file under the data
// folder (made when missing) even when the store was opened elsewhere.
nlohmann::json databaseStatus(BridgeStoreContext& context);

// The 17-key snapshot. Its reads share one read transaction, so another
// connection's write lands wholly before or wholly after it; the first
// failing read fails it whole.
nlohmann::json snapshot(BridgeStoreContext& context);
// The same snapshot appended to `out` as its reply text, written straight
// from the records (the bytes the reply writer gives `snapshot`'s value).
void writeSnapshot(BridgeStoreContext& context, std::string& out);

// "detect_legacy_database" counts what the older database holds; any other
// channel commits it into the workspace. Without `overridePath` the file is
// discovered; none found gives "found": false. A file that cannot be read
// fails both, never "found": false.
nlohmann::json legacyImportResult(BridgeStoreContext& context, const std::string& channel,
                                  const std::optional<std::filesystem::path>& overridePath);

}  // namespace corvelane::DatabaseOverview
