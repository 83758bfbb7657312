// The workspace upsert belongs to the store services but runs on the store's
// connection, so it is a member of SQLiteTaskStore defined here.
#include "core/store/SQLiteTaskStore.h"

namespace corvelane {

void SQLiteTaskStore::ensureWorkspace(const std::string& id, const std::string& now) {
    database_->run(
        "insert into workspaces (id, name, region, created_at, updated_at, revision)\n"
        "values (?, ?, 'cn', ?, ?, 0)\n"
        "on conflict(id) do update set updated_at = excluded.updated_at;",
        {id, "Corvelane", now, now});
}

}  // namespace corvelane
