// Links between entities of a workspace (tasks, notes, customers, messages,
// attachments) made and removed by the web interface. A pair of ends and a
// relation type have one row for ever: linking again revives it and keeps its
// id and created_at. Each write queues one outbox and one audit row. Called on
// the owner's thread of the store.
#pragma once

#include "core/base/Clock.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace corvelane {

class SQLiteTaskStore;

// Throws invalidField("link") for an unknown type or empty id,
// invalidField("entity_id") when an end is not a live row of the workspace.
nlohmann::ordered_json linkReactEntities(SQLiteTaskStore& store, const std::string& fromType,
                                         const std::string& fromId, const std::string& toType,
                                         const std::string& toId, const std::string& relationType,
                                         const std::string& workspaceId, const CorvelaneClock& clock);
// Removes the live link named by from_type/from_id/to_type/to_id and
// relation_type ("related-to" when absent); invalidField("link") when none.
nlohmann::ordered_json unlinkReactLink(SQLiteTaskStore& store, const nlohmann::json& input,
                                       const std::string& workspaceId, const CorvelaneClock& clock);

}  // namespace corvelane
