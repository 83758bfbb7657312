// Remote smart lists and their task memberships. Unlike tasks, notes and
// graph rows they carry no freshness rule: the last change applied wins.
#include "core/store/StoreRemoteRows.h"
#include "core/store/StoreConnection.h"

#include "core/store/SQLiteDatabase.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SmartListFilters.h"
#include "core/base/TimeText.h"
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONText.h"

namespace corvelane::remote {

namespace {

const char* const kMalformedSmartList = "Malformed smart list sync change.";

bool isTrue(const JSONValue::Object& payload, const std::string& key) {
    auto found = payload.find(key);
    return found != payload.end() && found->second.boolValue() == true;
}

// The filters text must be a filters document; the text itself is stored as
// received. A text that is not JSON, or JSON that is not a filters document,
// is refused with the decoder's error.
void checkFilters(const std::string& filtersJSON) {
    parseJSONText(filtersJSON);
    if (!readSmartListFilters(filtersJSON)) throw JSONDecodingError::typeMismatch("filters_json");
}

// A list id held by another workspace is never touched from this one, as
// tasks, notes and graph rows of another workspace are not.
void checkListWorkspace(SQLiteDatabase& db, const std::string& listId, const std::string& workspaceId) {
    auto owner = db.prepare("select workspace_id from smart_lists where id=?;", {listId});
    if (owner.step() && owner.text(0) != workspaceId) throw SQLiteTaskStoreError::invalidField("workspace_id");
}

void applyMembership(SQLiteDatabase& db, const JSONValue::Object& payload, bool isDelete,
                     const std::string& workspaceId) {
    auto listId = text(payload, "smart_list_id");
    auto taskId = text(payload, "task_id");
    if (!listId || !taskId) throw SQLiteTaskStoreError::invalidField("smart_list_member");
    checkListWorkspace(db, *listId, workspaceId);
    if (isDelete) {
        db.run("delete from smart_list_members where smart_list_id=? and task_id=? and workspace_id=?",
               {*listId, *taskId, workspaceId});
        return;
    }
    // Any task of the workspace that is not purged (archived ones too), and
    // any of its lists (archived ones too).
    bool taskHeld = db.int64("select count(*) from tasks where id=? and workspace_id=? and purged_at is null;",
                             {*taskId, workspaceId}) > 0;
    bool listHeld =
        db.int64("select count(*) from smart_lists where id=? and workspace_id=?;", {*listId, workspaceId}) > 0;
    if (!taskHeld || !listHeld) throw SQLiteTaskStoreError::invalidField("smart_list_member");
    // The member keeps the order and first time the sending device gave it,
    // so both devices hold the same row; a change without an order keeps the
    // stored one, as the local write does.
    std::optional<double> order;
    if (auto found = payload.find("manual_order"); found != payload.end()) order = found->second.doubleValue();
    auto createdAt = text(payload, "created_at");
    if (!createdAt) createdAt = text(payload, "updated_at");
    db.run("insert into smart_list_members(smart_list_id,task_id,workspace_id,excluded,manual_order,created_at) "
           "values(?,?,?,?,?,?) on conflict(smart_list_id,task_id) do update set excluded=excluded.excluded,"
           "manual_order=coalesce(excluded.manual_order,smart_list_members.manual_order);",
           {*listId, *taskId, workspaceId, isTrue(payload, "excluded") ? 1 : 0, SQLiteValue(order),
            SQLiteValue(createdAt)});
}

void applyList(SQLiteDatabase& db, const SyncV1Change& change, bool isDelete, const std::string& workspaceId) {
    const auto& payload = change.payload;
    auto name = text(payload, "name");
    auto filters = text(payload, "filters_json");
    auto createdAt = text(payload, "created_at");
    auto updatedAt = text(payload, "updated_at");
    if (!name || !filters || !createdAt || !updatedAt) throw SQLiteTaskStoreError::sqlite(kMalformedSmartList);
    checkFilters(*filters);
    checkListWorkspace(db, change.entityId, workspaceId);
    if (isDelete) {
        db.run("update smart_lists set archived=1,updated_at=? where id=? and workspace_id=?",
               {*updatedAt, change.entityId, workspaceId});
        return;
    }
    std::optional<double> order;
    if (auto found = payload.find("manual_order"); found != payload.end()) order = found->second.doubleValue();
    std::optional<std::int64_t> colorPriority;
    if (auto found = payload.find("color_priority"); found != payload.end()) {
        colorPriority = found->second.intValue();
    }
    db.run("insert into smart_lists(id,workspace_id,name,filters_json,operator,pinned,archived,manual_order,parent_id,"
           "color,color_priority,created_at,updated_at) values(?,?,?,?,?,?,?,?,?,?,?,?,?) on conflict(id) do update "
           "set name=excluded.name,filters_json=excluded.filters_json,operator=excluded.operator,"
           "pinned=excluded.pinned,archived=excluded.archived,manual_order=excluded.manual_order,"
           "parent_id=excluded.parent_id,color=excluded.color,color_priority=excluded.color_priority,"
           "updated_at=excluded.updated_at",
           {change.entityId, workspaceId, *name, *filters, text(payload, "operator").value_or("and"),
            isTrue(payload, "pinned") ? 1 : 0, isTrue(payload, "archived") ? 1 : 0, order.value_or(0.0),
            textOrNull(payload, "parent_id"), textOrNull(payload, "color"), SQLiteValue(colorPriority), *createdAt,
            *updatedAt});
}

}  // namespace

void applyRemoteSmartList(SQLiteTaskStore& store, const SyncV1Change& change, const std::string& workspaceId) {
    const bool isDelete = change.operation == "delete";
    if ((!isDelete && change.operation != "upsert") || change.entityId.empty() ||
        !namesRow(change.payload, change.entityId, workspaceId)) {
        throw SQLiteTaskStoreError::sqlite(kMalformedSmartList);
    }
    SQLiteDatabase& db = StoreConnection::of(store);
    store.transaction([&] {
        store.ensureWorkspace(workspaceId, text(change.payload, "updated_at").value_or(store.syncClock().nowISO8601()));
        if (change.entityType == "smart_list_member") {
            applyMembership(db, change.payload, isDelete, workspaceId);
        } else {
            applyList(db, change, isDelete, workspaceId);
        }
    });
}

}  // namespace corvelane::remote
