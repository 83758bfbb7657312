// The one door for changes that did not start as a local user write: rows
// pulled from the account service, the interface's remote-change channel,
// server copies of stale-base rejections and the calendar and reminders
// import. None of them writes audit, history or outbox rows.
#include "core/store/SQLiteTaskStore.h"

#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreRemoteRows.h"
#include "core/base/TimeText.h"

#include <cmath>

namespace corvelane {

namespace {

const char* const kMalformed = "Malformed sync change.";
const char* const kWorkspaceMismatch = "Workspace mismatch.";

// The optional task columns that a remote upsert always rewrites: a key the
// payload lacks clears its column.
const char* const kOptionalTaskColumns[] = {"description", "location",  "priority",  "start_at",
                                            "scheduled_at", "due_at",   "recurrence", "parent_id",
                                            "external_id",  "source_ref", "completed_at", "deleted_at"};

// The payload's time, else `now` (the store's sync clock).
std::string textOr(const JSONValue::Object& payload, const std::string& key, const std::string& now) {
    auto value = remote::text(payload, key);
    return value ? *value : now;
}

// Freshness marks of the stored row. A null server_seq is read as 0, so a row that was never given
// a sequence loses to a change carrying sequence 1 or higher.
struct LocalState {
    std::int64_t revision = 0;
    std::int64_t serverSequence = 0;
};

// A sequence, when the change has one, decides alone and the revision is ignored. With a stored
// revision 7 and sequence 12, a change with sequence 13 and revision 3 is applied, while sequence
// 12 is dropped. Without a sequence the revision must be above 7. Both comparisons are strict, so
// a repeat of the change just applied is dropped.
bool isFresh(const std::optional<LocalState>& local, const SyncV1Change& change, std::int64_t revision) {
    if (!local) return true;
    if (change.sequence) return local->serverSequence < *change.sequence;
    return local->revision < revision;
}

// On conflict the stored workspace_id, external_id and created_at stay as they are, because the
// update list leaves them out; external_id takes the change's entity id on first insert. A payload
// without body_markdown stores an empty body, also over an existing one.
void upsertNote(SQLiteDatabase& db, const SyncV1Change& change, const std::string& workspaceId,
                const std::string& title, std::int64_t revision, const std::string& now) {
    const auto& payload = change.payload;
    db.run("insert into notes(id,workspace_id,title,body_markdown,source,external_id,created_at,updated_at,deleted_at,"
           "revision,server_seq) values(?,?,?,?,?,?,?,?,?,?,?) on conflict(id) do update set title=excluded.title,"
           "body_markdown=excluded.body_markdown,source=excluded.source,updated_at=excluded.updated_at,"
           "deleted_at=excluded.deleted_at,revision=excluded.revision,"
           "server_seq=coalesce(excluded.server_seq,notes.server_seq);",
           {change.entityId, workspaceId, title, remote::text(payload, "body_markdown").value_or(""),
            remote::text(payload, "source").value_or("remote"), change.entityId, textOr(payload, "created_at", now),
            textOr(payload, "updated_at", now), remote::textOrNull(payload, "deleted_at"), revision,
            SQLiteValue(change.sequence)});
}

void upsertTask(SQLiteDatabase& db, const SyncV1Change& change, const std::string& workspaceId,
                const std::string& title, std::int64_t revision, const std::string& now) {
    const auto& payload = change.payload;
    auto status = remote::text(payload, "status");
    // An absent status differs from both words and so is refused here too, which is what lets the
    // status be dereferenced below.
    if (status != "open" && status != "completed") throw SQLiteTaskStoreError::sqlite(kMalformed);

    std::vector<std::string> columns = {"id", "workspace_id", "title", "status", "source", "created_at", "updated_at",
                                        "revision"};
    SQLiteValues values = {change.entityId,
                           workspaceId,
                           title,
                           *status,
                           remote::text(payload, "source").value_or("remote"),
                           textOr(payload, "created_at", now),
                           textOr(payload, "updated_at", now),
                           revision};
    for (const char* column : kOptionalTaskColumns) {
        columns.emplace_back(column);
        // A member that is not a string, such as a numeric priority, reads as absent and is stored
        // as NULL.
        values.push_back(remote::textOrNull(payload, column));
    }
    columns.emplace_back("server_seq");
    values.emplace_back(change.sequence);
    // Without the key the stored manual order stays; with it, anything but a
    // finite number clears it.
    if (auto order = payload.find("manual_order"); order != payload.end()) {
        // upsertRow rewrites just the columns it is given, so leaving this one out is what keeps
        // the stored order.
        columns.emplace_back("manual_order");
        auto number = order->second.doubleValue();
        values.push_back(number ? SQLiteValue(*number) : SQLiteValue::null());
    }
    remote::upsertRow(db, "tasks", columns, values);
}

}  // namespace

// Routes a change by entity type; smart lists and graph rows are handed on before the checks
// below. For tasks and notes the payload's form is checked first, outside the transaction, then
// ownership, freshness and the write happen inside one, so the row compared is the row written.
void SQLiteTaskStore::applyRemote(const SyncV1Change& change, const std::string& workspaceId) {
    const std::string& type = change.entityType;
    if (type == "smart_list" || type == "smart_list_member") {
        remote::applyRemoteSmartList(*this, change, workspaceId);
        return;
    }
    if (type == "tag" || type == "entity_tag" || type == "link") {
        remote::applyRemoteGraph(*this, change, workspaceId);
        return;
    }
    // A type not known here is dropped without an error.
    if (type != "task" && type != "note") return;

    const bool isDelete = change.operation == "delete";
    if ((!isDelete && change.operation != "upsert") || change.entityId.empty()) {
        throw SQLiteTaskStoreError::sqlite(kMalformed);
    }
    const auto& payload = change.payload;
    // A missing revision counts as 0, so without a sequence such a change can create a row but not
    // replace one whose revision is 0 or higher.
    const std::int64_t revision = remote::revision(payload);
    if (!remote::namesRow(payload, change.entityId, workspaceId)) {
        throw SQLiteTaskStoreError::sqlite(kWorkspaceMismatch);
    }
    // These members have fallbacks when absent, so a wrong type would otherwise be replaced
    // unnoticed: a numeric updated_at would turn into the current time. Deletes are checked as
    // well.
    for (const char* key : {"source", "created_at", "updated_at", "deleted_at"}) {
        auto found = payload.find(key);
        if (found == payload.end()) continue;
        auto kind = found->second.kind();
        if (kind != JSONValue::Kind::string && kind != JSONValue::Kind::null) {
            throw SQLiteTaskStoreError::invalidField(key);
        }
    }

    const std::string table = type == "task" ? "tasks" : "notes";
    SQLiteDatabase& db = *database_;
    const std::string now = syncClock().nowISO8601();
    transaction([&] {
        ensureWorkspace(workspaceId, textOr(payload, "updated_at", now));

        {
            // Searches by id alone because the upserts conflict on id alone and leave workspace_id
            // untouched: a row of another workspace would otherwise be overwritten in place.
            auto owner = db.prepare("select workspace_id from " + table + " where id=?;", {change.entityId});
            if (owner.step() && owner.text(0) != workspaceId) {
                throw SQLiteTaskStoreError::invalidField("workspace_id");
            }
        }
        std::optional<LocalState> local;
        {
            auto state = db.prepare("select revision, coalesce(server_seq, 0) from " + table +
                                        " where id = ? and workspace_id = ?;",
                                    {change.entityId, workspaceId});
            if (state.step()) local = LocalState{state.int64(0), state.int64(1)};
        }
        if (!isFresh(local, change, revision)) return;

        if (isDelete) {
            // A delete of a row never seen here leaves no tombstone.
            if (!local) return;
            // The delete time is deleted_at, else updated_at, else the clock, and goes into both
            // columns. With deleted_at 10:00 and updated_at 10:05 both store 10:00.
            std::string time;
            if (auto deletedAt = remote::text(payload, "deleted_at")) {
                time = *deletedAt;
            } else {
                time = textOr(payload, "updated_at", now);
            }
            db.run("update " + table +
                       " set deleted_at = ?, updated_at = ?, revision = ?, server_seq = coalesce(?, server_seq) "
                       "where id = ? and workspace_id = ?;",
                   {time, time, revision, SQLiteValue(change.sequence), change.entityId, workspaceId});
            return;
        }

        // Just upserts need a title, so the check comes after the delete branch. An empty string
        // passes.
        auto title = remote::text(payload, "title");
        if (!title) throw SQLiteTaskStoreError::sqlite(kMalformed);
        if (type == "note") {
            upsertNote(db, change, workspaceId, *title, revision, now);
        } else {
            upsertTask(db, change, workspaceId, *title, revision, now);
        }
    });
}

}  // namespace corvelane
