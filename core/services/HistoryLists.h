// Read-only lists for the web interface: one task's change history and the
// map of imported source identities. Called on the owner's thread of the store.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

class SQLiteTaskStore;

// Newest first (equal times by id descending); 100 rows unless a limit is
// given, which is clamped to 1..500. An empty task id reads nothing.
std::vector<nlohmann::ordered_json> listReactTaskHistory(SQLiteTaskStore& store, const std::string& taskId,
                                                         std::optional<std::int64_t> limit);
// Every workspace's rows, by source and then source key.
std::vector<nlohmann::ordered_json> listReactSourceIdentityMap(SQLiteTaskStore& store);

}  // namespace corvelane
