// Delivery state of the sync outbox and the per-workspace pull cursor.
#include "core/store/SQLiteTaskStore.h"


namespace corvelane {

namespace {

// Delivery takes a row from 'pending' to 'pushed' or 'failed', and retryFailedOutbox puts failed
// rows back in the queue. The status test in this update, as in the pushed one, lets the first
// outcome stand: a repeated or late report matches no row and changes nothing.
const char* const kMarkFailed =
    "update sync_outbox set status = 'failed', attempted_at = ?, error_message = ? "
    "where id = ? and workspace_id = ? and status = 'pending';";

}  // namespace

// Rowid order hands changes out in the order they were queued, so a later change to an entity
// follows the earlier one. A retried row keeps its rowid and so returns to its old place, ahead of
// newer rows.
std::vector<SyncOutboxItem> SQLiteTaskStore::pendingOutboxItems(const std::string& workspaceId) {
    auto statement = database_->prepare(
        "select id, workspace_id, entity_type, entity_id, operation, payload_json, status, created_at\n"
        "from sync_outbox\nwhere workspace_id = ? and status = 'pending'\norder by rowid;",
        {workspaceId});
    std::vector<SyncOutboxItem> items;
    while (statement.step()) items.push_back(readOutboxItem(statement));
    return items;
}

// `rejected` maps an outbox id to its error message. Both outcomes commit together with one
// attempt time; an id that is unknown or belongs to another workspace is passed over silently.
void SQLiteTaskStore::markOutboxPushed(const std::vector<std::string>& ids, const std::string& workspaceId,
                                       const std::map<std::string, std::string>& rejected) {
    if (ids.empty() && rejected.empty()) return;
    const std::string attemptedAt = syncClock().nowISO8601();
    transaction([&] {
        for (const auto& id : ids) {
            database_->run(
                "update sync_outbox set status = 'pushed', attempted_at = ?, error_message = null "
                "where id = ? and workspace_id = ? and status = 'pending';",
                {attemptedAt, id, workspaceId});
        }
        // After the pushed updates, so an id named in both stays pushed.
        for (const auto& [id, message] : rejected) {
            database_->run(kMarkFailed, {attemptedAt, message, id, workspaceId});
        }
    });
}

void SQLiteTaskStore::failOutbox(const std::vector<std::string>& ids, const std::string& workspaceId,
                                 const std::string& message) {
    if (ids.empty()) return;
    const std::string attemptedAt = syncClock().nowISO8601();
    transaction([&] {
        for (const auto& id : ids) database_->run(kMarkFailed, {attemptedAt, message, id, workspaceId});
    });
}

// Requeues every failed row of the workspace, whatever the reason, including payloads that
// adoption could not parse. The last attempt time and error stay on the row until the next outcome
// overwrites them.
void SQLiteTaskStore::retryFailedOutbox(const std::string& workspaceId) {
    database_->run("update sync_outbox set status = 'pending' where workspace_id = ? and status = 'failed';",
                   {workspaceId});
}

void SQLiteTaskStore::setSyncCursor(const std::string& cursor, const std::string& workspaceId) {
    // The cursor row references its workspace; a pull into a workspace that
    // has no row yet (a fresh account) must not fail on the foreign key. An
    // existing workspace row is left as it is.
    const std::string now = syncClock().nowISO8601();
    transaction([&] {
        database_->run(
            "insert into workspaces (id, name, region, created_at, updated_at, revision)\n"
            "values (?, 'Corvelane', 'cn', ?, ?, 0)\non conflict(id) do nothing;",
            {workspaceId, now, now});
        // A stored cursor is replaced here, whereas adoptWorkspace keeps the one the target
        // already has.
        database_->run(
            "insert into sync_state(workspace_id, cursor) values (?, ?) "
            "on conflict(workspace_id) do update set cursor = excluded.cursor;",
            {workspaceId, cursor});
    });
}

// Without a row the result is nullopt, and adoptWorkspace then has no cursor to carry over.
std::optional<std::string> SQLiteTaskStore::syncCursor(const std::string& workspaceId) {
    auto statement = database_->prepare("select cursor from sync_state where workspace_id = ?;", {workspaceId});
    if (!statement.step()) return std::nullopt;
    return statement.optionalText(0);
}

}  // namespace corvelane
