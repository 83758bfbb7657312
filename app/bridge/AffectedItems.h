// The affected-row envelope of the write channels: the written row plus the
// list of entities the write touched, so the page patches its copies without
// reloading. An item has "entity_type", "id", "deleted", "archived" and
// "row" (null when the entity is gone or a set); set items add "rows".
// Pure functions; any thread.
#pragma once

#include "core/store/Records.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace corvelane::AffectedItems {

// `result` with "affected" set to `items` (whatever it held), and
// "workspace_id" added only when it has none: a row keeps its own.
nlohmann::json withAffected(nlohmann::json result, std::vector<nlohmann::json> items,
                            const std::string& workspaceId);

// A set owned by `id`, such as "smart_list_atom_ref_set": row null, the
// set's rows under "rows".
nlohmann::json affectedSet(const std::string& entityType, const std::string& id, std::vector<nlohmann::json> rows);

// A live note, its row without body.
nlohmann::json affectedNoteRow(const NoteRecord& note);

}  // namespace corvelane::AffectedItems
