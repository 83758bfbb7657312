/*
 * Checks and merges changes to smart lists and task memberships, then passes the results to the
 * store's row writes inside transactions. Update, archive and membership come in two forms: the
 * gateway form supplies the store and one clock reading, and the store form does the work. Lists
 * are looked up by scanning the workspace's lists, archived ones included. An update reads the
 * list, lays the changes over a copy, writes that copy and then reads the list again for its
 * answer.
 */
#include "core/services/SmartListWrites.h"

#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"

#include <algorithm>

namespace corvelane {

namespace {


void requireReadableFilters(const std::string& text) {
    if (!readSmartListFilters(text)) throw SQLiteTaskStoreError::invalidField("filters_json");
}

std::optional<SmartListRecord> findList(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId) {
    for (auto& list : store.listSmartLists(workspaceId, true)) {
        if (list.id == id) return std::move(list);
    }
    return std::nullopt;
}

// An id of another workspace ends in this error too, because findList looks through one workspace.
SmartListRecord requireList(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId) {
    auto list = findList(store, id, workspaceId);
    if (!list) throw SQLiteTaskStoreError::invalidField("smartListId");
    return *list;
}

// Line breaks are not blanks here, so a text of just "\n" counts as criteria and has to pass
// requireReadableFilters.
bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// The outer optional says whether to change, the inner what to store. With a current value "red",
// an empty outer keeps "red", an outer holding an empty inner gives nullopt, and an outer holding
// "blue" gives "blue".
template <typename T>
std::optional<T> applied(const FieldChange<T>& change, const std::optional<T>& current) {
    return change ? *change : current;
}

}  // namespace

// ---- Create -----------------------------------------------------------------

void saveSmartList(SQLiteTaskStore& store, const SmartListRecord& record, const std::string& operation,
                   const std::string& now) {
    store.transaction([&] {
        insertSmartListRow(store, record, operation, now);
    });
}

SmartListRecord createSmartList(WriteGateway& gateway, const std::string& name, const SmartListFilters& filters,
                                const std::optional<std::string>& filtersJson, SmartListOperator op, bool pinned,
                                const std::optional<std::string>& parentId, double order,
                                const std::optional<std::string>& iconKey,
                                const std::optional<std::string>& noteFilters, const std::optional<std::string>& color,
                                const std::optional<std::int64_t>& colorPriority, const std::string& workspaceId) {
    std::string trimmedName = trimmed(name);
    // Name and criteria are checked before the first write, so a call refused here does not even
    // create the workspace row.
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
        // Read inside the transaction, so fields the caller leaves out are filled from the same
        // state that the write replaces.
        SmartListRecord list = requireList(store, id, workspaceId);

        // Starting from a copy carries over what this function does not touch, such as the id, the
        // archived flag and the creation time.
        SmartListRecord next = list;
        next.op = op.value_or(list.op);
        next.name = name ? trimmed(*name) : list.name;
        // Catches a given name of blanks; the throw leaves the transaction body before the row is
        // written.
        if (next.name.empty()) throw SQLiteTaskStoreError::invalidField("name");

        std::string criteria;
        // With neither form given, the list's current criteria are written back as text, so
        // filtersRaw is filled in `next` even if the list had none.
        if (!filtersJson) {
            criteria = filters ? smartListFiltersJSON(*filters) : list.effectiveFiltersJSON();
        } else if (!*filtersJson) {
            criteria = "{}";
        } else {
            const std::string& given = **filtersJson;
            // all_of is true for an empty text, so "" becomes "{}" just as "  " does. Other text
            // is stored unchanged, once it reads as filters.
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

        updateSmartListRow(store, next, criteria, now);
    });
    // `next` still has the old updatedAt, as `now` goes to the row write alone, so the answer is
    // read from the store. This runs after the transaction, so a throw here does not undo the
    // update.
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
    // There is no requireList here, which is why an unknown id passes quietly instead of throwing
    // as it does in an update.
    store.transaction([&] {
        archiveSmartListRow(store, id, workspaceId, now);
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
        // Called for its throw; the returned record is not needed. A missing list is reported
        // before a missing task.
        requireList(store, smartListId, workspaceId);
        // The tasks that the full task list would hold (archived ones too,
        // purged ones not), asked for the one id instead of read in full.
        bool known = store.reads().int64(
                         "select count(*) from tasks where id=? and workspace_id=? and purged_at is null;",
                         {taskId, workspaceId}) > 0;
        if (!known) throw SQLiteTaskStoreError::taskNotFound(taskId);

        writeSmartListMembership(store, smartListId, taskId, excluded, manualOrder, workspaceId, now);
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
    // The list is not checked, so an unknown id gives an empty vector. With no order by clause, a
    // caller that needs a fixed order must sort the result.
    auto row = store.reads().prepare(
        "select task_id,excluded,manual_order,created_at from smart_list_members where smart_list_id=? and "
        "workspace_id=?",
        {smartListId, workspaceId});
    while (row.step()) {
        // The values fill SmartListMembership by position, so they must keep the order of its
        // fields. A nonzero `excluded` reads as true, and a NULL order stays absent rather than
        // turning into 0.
        memberships.push_back({row.text(0), row.int64(1) != 0, row.optionalDouble(2), row.optionalText(3)});
    }
    return memberships;
}

}  // namespace corvelane
