#include "core/services/SmartListWrites.h"

#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"

#include <algorithm>

namespace corvelane {

namespace {

const char* const kEntityList = "smart_list";
const char* const kEntityMember = "smart_list_member";
const char* const kActor = "local_user";

nlohmann::json textOrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

void requireReadableFilters(const std::string& text) {
    if (!readSmartListFilters(text)) throw SQLiteTaskStoreError::invalidField("filters_json");
}

std::optional<SmartListRecord> findList(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId) {
    for (auto& list : store.listSmartLists(workspaceId, true)) {
        if (list.id == id) return std::move(list);
    }
    return std::nullopt;
}

SmartListRecord requireList(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId) {
    auto list = findList(store, id, workspaceId);
    if (!list) throw SQLiteTaskStoreError::invalidField("smartListId");
    return *list;
}

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

template <typename T>
std::optional<T> applied(const FieldChange<T>& change, const std::optional<T>& current) {
    return change ? *change : current;
}

}  // namespace

nlohmann::json smartListPayload(const SmartListRecord& record, const std::string& updatedAt) {
    return {
        {"id", record.id},
        {"workspace_id", record.workspaceId},
        {"name", record.name},
        {"filters_json", record.effectiveFiltersJSON()},
        {"operator", toRawValue(record.op)},
        {"pinned", record.pinned},
        {"archived", record.archived},
        {"manual_order", record.order},
        {"parent_id", textOrNull(record.parentId)},
        {"color", textOrNull(record.color)},
        {"color_priority",
         record.colorPriority ? nlohmann::json(*record.colorPriority) : nlohmann::json(nullptr)},
        {"created_at", record.createdAt},
        {"updated_at", updatedAt},
        {"revision", 0},
    };
}

// ---- Create -----------------------------------------------------------------

void saveSmartList(SQLiteTaskStore& store, const SmartListRecord& record, const std::string& operation,
                   const std::string& now) {
    store.transaction([&] {
        store.database().run(
            "insert into smart_lists(id,workspace_id,name,filters_json,operator,pinned,archived,manual_order,"
            "parent_id,created_at,updated_at,icon_key,note_filters,color,color_priority) "
            "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {record.id, record.workspaceId, record.name, record.effectiveFiltersJSON(), toRawValue(record.op),
             record.pinned ? 1 : 0, 0, record.order, record.parentId, record.createdAt, now, record.iconKey,
             record.noteFilters, record.color, record.colorPriority});
        SmartListRecord queued = record;
        queued.archived = false;
        store.recordChange({record.workspaceId, kEntityList, record.id, operation, operation, kActor},
                           smartListPayload(queued, now), {{"name", record.name}}, now,
                           SQLiteTaskStore::ChangeOrder::auditFirst);
    });
}

SmartListRecord createSmartList(WriteGateway& gateway, const std::string& name, const SmartListFilters& filters,
                                const std::optional<std::string>& filtersJson, SmartListOperator op, bool pinned,
                                const std::optional<std::string>& parentId, double order,
                                const std::optional<std::string>& iconKey,
                                const std::optional<std::string>& noteFilters, const std::optional<std::string>& color,
                                const std::optional<std::int64_t>& colorPriority, const std::string& workspaceId) {
    std::string trimmedName = trimmed(name);
    if (trimmedName.empty()) throw SQLiteTaskStoreError::invalidField("name");
    if (filtersJson) requireReadableFilters(*filtersJson);

    const std::string now = gateway.clock().nowISO8601();
    SmartListRecord record;
    record.id = newIdentifier("sml_");
    record.workspaceId = workspaceId;
    record.name = trimmedName;
    record.filters = filters;
    record.filtersRaw = filtersJson;
    record.op = op;
    record.pinned = pinned;
    record.archived = false;
    record.order = order;
    record.parentId = parentId;
    record.iconKey = iconKey;
    record.color = color;
    record.colorPriority = colorPriority;
    record.noteFilters = noteFilters;
    record.createdAt = now;
    record.updatedAt = now;

    SQLiteTaskStore& store = gateway.store();
    // The workspace row commits on its own: a failed save leaves it in place.
    store.transaction([&] { store.ensureWorkspace(workspaceId, now); });
    saveSmartList(store, record, "create", now);
    return record;
}

// ---- Update -----------------------------------------------------------------

SmartListRecord updateSmartList(SQLiteTaskStore& store, const std::string& id, const std::optional<std::string>& name,
                                const std::optional<SmartListFilters>& filters,
                                const FieldChange<std::string>& filtersJson, const std::optional<SmartListOperator>& op,
                                const SmartListFieldPatch& patch, const std::string& workspaceId,
                                const std::string& now) {
    store.transaction([&] {
        SmartListRecord list = requireList(store, id, workspaceId);

        SmartListRecord next = list;
        next.op = op.value_or(list.op);
        next.name = name ? trimmed(*name) : list.name;
        if (next.name.empty()) throw SQLiteTaskStoreError::invalidField("name");

        std::string criteria;
        if (!filtersJson) {
            criteria = filters ? smartListFiltersJSON(*filters) : list.effectiveFiltersJSON();
        } else if (!*filtersJson) {
            criteria = "{}";
        } else {
            const std::string& given = **filtersJson;
            bool blank = std::all_of(given.begin(), given.end(), isSpaceOrTab);
            criteria = blank ? "{}" : given;
            if (!blank) requireReadableFilters(criteria);
        }
        next.filtersRaw = criteria;

        next.pinned = patch.pinned.value_or(list.pinned);
        next.order = patch.order.value_or(list.order);
        next.parentId = applied(patch.parentId, list.parentId);
        next.iconKey = applied(patch.iconKey, list.iconKey);
        next.noteFilters = applied(patch.noteFilters, list.noteFilters);
        next.color = applied(patch.color, list.color);
        next.colorPriority = applied(patch.colorPriority, list.colorPriority);

        store.database().run(
            "update smart_lists set name=?,filters_json=?,operator=?,pinned=?,manual_order=?,parent_id=?,"
            "icon_key=?,note_filters=?,color=?,color_priority=?,updated_at=? where id=? and workspace_id=?",
            {next.name, criteria, toRawValue(next.op), next.pinned ? 1 : 0, next.order, next.parentId, next.iconKey,
             next.noteFilters, next.color, next.colorPriority, now, id, workspaceId});
        store.recordChange({workspaceId, kEntityList, id, "update", "update", kActor}, smartListPayload(next, now),
                           {{"name", next.name}}, now, SQLiteTaskStore::ChangeOrder::auditFirst);
    });
    auto stored = findList(store, id, workspaceId);
    if (!stored) throw SQLiteTaskStoreError::invalidField("smartListId");
    return *stored;
}

SmartListRecord updateSmartList(WriteGateway& gateway, const std::string& id, const std::optional<std::string>& name,
                                const std::optional<SmartListFilters>& filters,
                                const FieldChange<std::string>& filtersJson, const std::optional<SmartListOperator>& op,
                                const SmartListFieldPatch& patch, const std::string& workspaceId) {
    return updateSmartList(gateway.store(), id, name, filters, filtersJson, op, patch, workspaceId,
                           gateway.clock().nowISO8601());
}

// ---- Archive ----------------------------------------------------------------

void archiveSmartList(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                      const std::string& now) {
    store.transaction([&] {
        store.database().run("update smart_lists set archived=1,updated_at=? where id=? and workspace_id=?",
                             {now, id, workspaceId});
        auto list = findList(store, id, workspaceId);
        if (!list) return;
        store.enqueueOutbox(workspaceId, kEntityList, id, "delete", smartListPayload(*list, now), now);
    });
}

void archiveSmartList(WriteGateway& gateway, const std::string& id, const std::string& workspaceId) {
    archiveSmartList(gateway.store(), id, workspaceId, gateway.clock().nowISO8601());
}

// ---- Memberships ------------------------------------------------------------

void setSmartListMembership(SQLiteTaskStore& store, const std::string& smartListId, const std::string& taskId,
                            bool excluded, const std::optional<double>& manualOrder, const std::string& workspaceId,
                            const std::string& now) {
    store.transaction([&] {
        requireList(store, smartListId, workspaceId);
        // The tasks that the full task list would hold (archived ones too,
        // purged ones not), asked for the one id instead of read in full.
        bool known = store.database().int64(
                         "select count(*) from tasks where id=? and workspace_id=? and purged_at is null;",
                         {taskId, workspaceId}) > 0;
        if (!known) throw SQLiteTaskStoreError::taskNotFound(taskId);

        SQLiteDatabase& db = store.database();
        std::optional<std::pair<bool, std::optional<double>>> existing;
        {
            auto row = db.prepare(
                "select excluded, manual_order from smart_list_members where smart_list_id=? and task_id=? and "
                "workspace_id=?",
                {smartListId, taskId, workspaceId});
            if (row.step()) existing.emplace(row.int64(0) != 0, row.optionalDouble(1));
        }

        if (existing) {
            const auto& [rowExcluded, rowOrder] = *existing;
            bool changed = manualOrder ? (!rowOrder || rowExcluded != excluded || *manualOrder != *rowOrder)
                                       : rowExcluded != excluded;
            if (!changed) return;
            db.run("update smart_list_members set excluded=?, manual_order=coalesce(?, manual_order) where "
                   "smart_list_id=? and task_id=? and workspace_id=?",
                   {excluded ? 1 : 0, manualOrder, smartListId, taskId, workspaceId});
        } else {
            db.run("insert into smart_list_members(smart_list_id,task_id,workspace_id,excluded,manual_order,"
                   "created_at) values(?,?,?,?,?,?)",
                   {smartListId, taskId, workspaceId, excluded ? 1 : 0, manualOrder, now});
        }

        const std::string entityId = smartListId + ":" + taskId;
        store.recordChange({workspaceId, kEntityMember, entityId, "upsert", excluded ? "exclude" : "include", kActor},
                           {
                               {"id", entityId},
                               {"workspace_id", workspaceId},
                               {"smart_list_id", smartListId},
                               {"task_id", taskId},
                               {"excluded", excluded},
                               {"manual_order", manualOrder ? nlohmann::json(*manualOrder) : nlohmann::json()},
                               {"updated_at", now},
                               {"revision", 0},
                           },
                           {{"smart_list_id", smartListId}, {"task_id", taskId}}, now,
                           SQLiteTaskStore::ChangeOrder::auditFirst);
    });
}

void setSmartListMembership(WriteGateway& gateway, const std::string& smartListId, const std::string& taskId,
                            bool excluded, const std::optional<double>& manualOrder, const std::string& workspaceId) {
    setSmartListMembership(gateway.store(), smartListId, taskId, excluded, manualOrder, workspaceId,
                           gateway.clock().nowISO8601());
}

std::vector<SmartListMembership> smartListMemberships(SQLiteTaskStore& store, const std::string& smartListId,
                                                      const std::string& workspaceId) {
    std::vector<SmartListMembership> memberships;
    auto row = store.database().prepare(
        "select task_id,excluded,manual_order,created_at from smart_list_members where smart_list_id=? and "
        "workspace_id=?",
        {smartListId, workspaceId});
    while (row.step()) {
        memberships.push_back({row.text(0), row.int64(1) != 0, row.optionalDouble(2), row.optionalText(3)});
    }
    return memberships;
}

}  // namespace corvelane
