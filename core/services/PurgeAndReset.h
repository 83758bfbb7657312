// Finishing deletions and clearing data: purging archived tasks and notes of
// the locally archivable sources (the row stays, marked purged and detached
// from smart lists, task items, atom references and links), removing the
// calendar ("ics") projection outright, and emptying the database but for
// its schema ledger. Each runs whole in one store transaction or not at all.
// Called on the owner's thread of the store.
#pragma once

#include "core/base/Clock.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace corvelane {

class SQLiteTaskStore;

// `table` "tasks" or "notes" with entity type "task" or "note". Throws
// invalidField("id") unless the row is archived, not yet purged and of an
// archivable source. Returns every column of the purged row.
nlohmann::json purgeReactArchivedEntity(SQLiteTaskStore& store, const std::string& table,
                                        const std::string& entityType, const std::string& id,
                                        const std::string& workspaceId, const CorvelaneClock& clock);
// Every archived, unpurged task and then note of the workspace.
std::vector<nlohmann::json> purgeReactArchivedContent(SQLiteTaskStore& store, const std::string& workspaceId, const CorvelaneClock& clock);
// Hard-deletes the workspace's "ics" tasks and their dependent rows, with no
// audit or outbox rows. Returns the number of tasks removed.
std::int64_t purgeReactIcsProjection(SQLiteTaskStore& store, const std::string& workspaceId);
// Deletes every row of every table but schema_migrations; returns the count.
std::int64_t resetReactDatabase(SQLiteTaskStore& store);

}  // namespace corvelane
