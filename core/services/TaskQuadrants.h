// A task's place in the four-quadrant view ("q1".."q4", optional manual order
// inside the quadrant). Placement is local only: no audit and no outbox rows.
// Called on the owner's thread of the store.
#pragma once

#include "core/base/Clock.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace corvelane {

class SQLiteTaskStore;

// Live placements ordered by quadrant, then manual order (rows without one
// last), then updated_at and task id.
std::vector<nlohmann::ordered_json> listReactTaskQuadrants(SQLiteTaskStore& store, const std::string& workspaceId);
// Places (or revives) the task's row. Throws invalidField("quadrant") for a
// quadrant other than exactly q1..q4, invalidField("task_id") when the
// workspace has no such task (archived ones count, purged ones do not).
nlohmann::ordered_json setReactTaskQuadrant(SQLiteTaskStore& store, const std::string& taskId,
                                            const std::string& quadrant, std::optional<double> manualOrder,
                                            const std::string& workspaceId, const CorvelaneClock& clock);
// Marks a live placement removed; replies with the ids and the removal time
// even when there was nothing to remove.
nlohmann::ordered_json removeReactTaskQuadrant(SQLiteTaskStore& store, const std::string& taskId,
                                               const std::string& workspaceId, const CorvelaneClock& clock);

}  // namespace corvelane
