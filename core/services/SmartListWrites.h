// Smart-list writes: creating, updating and archiving lists, and setting a
// task's hand-made membership (member or exclusion) of a list.
//
// The gateway forms take the current time once from the gateway's clock and
// pass it to the store steps below them; every write that changes a row also
// queues its pending outbox row, and all but the archive its audit row, in the
// same store transaction. Criteria texts given by a caller must read as a
// filters document before anything is written (invalidField("filters_json")),
// since a text the reader refuses would be refused again by every device that
// pulls it. Lists are never deleted and membership rows never removed: an
// exclusion is a row with `excluded` set.
//
// Run on the store owner's thread, like every store write.
#pragma once

#include "core/store/SQLiteTaskStore.h"
#include "core/store/SmartListRecord.h"
#include "core/store/SmartListRowWrites.h"
#include "core/store/WriteGateway.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

// A change that can keep a value, clear it to NULL or set it.
template <typename T>
using FieldChange = std::optional<std::optional<T>>;

// The optional changes of a list update; an absent field keeps the list's.
struct SmartListFieldPatch {
    std::optional<bool> pinned;
    std::optional<double> order;
    FieldChange<std::string> parentId;
    FieldChange<std::string> iconKey;
    FieldChange<std::string> noteFilters;
    FieldChange<std::string> color;
    FieldChange<std::int64_t> colorPriority;
    bool operator==(const SmartListFieldPatch&) const = default;
};

// One hand-made membership row of a list.
struct SmartListMembership {
    std::string taskId;
    bool excluded = false;
    std::optional<double> manualOrder;
    std::optional<std::string> createdAt;
    bool operator==(const SmartListMembership&) const = default;
};

// ---- Gateway operations ---------------------------------------------------

// Trims the name (invalidField("name") when nothing is left) and stores a new
// unarchived list with a "sml_" id. `filtersJson`, when given, is stored as
// is and must read as filters; otherwise the document of `filters` is stored.
// The workspace row is ensured in a transaction of its own first. Returns the
// record as built, not read back.
SmartListRecord createSmartList(WriteGateway& gateway, const std::string& name, const SmartListFilters& filters,
                                const std::optional<std::string>& filtersJson, SmartListOperator op, bool pinned,
                                const std::optional<std::string>& parentId, double order,
                                const std::optional<std::string>& iconKey,
                                const std::optional<std::string>& noteFilters, const std::optional<std::string>& color,
                                const std::optional<std::int64_t>& colorPriority, const std::string& workspaceId);

// Changes the given fields of a list (archived ones too, which stay
// archived) and returns it as read back. A given `filtersJson` wins over
// `filters`; given as null, or as text of blanks, it stores "{}".
SmartListRecord updateSmartList(WriteGateway& gateway, const std::string& id, const std::optional<std::string>& name,
                                const std::optional<SmartListFilters>& filters,
                                const FieldChange<std::string>& filtersJson, const std::optional<SmartListOperator>& op,
                                const SmartListFieldPatch& patch, const std::string& workspaceId);

// Marks the list archived and queues it as "delete" (no audit row). An id
// that the workspace does not have changes nothing and is no error.
void archiveSmartList(WriteGateway& gateway, const std::string& id, const std::string& workspaceId);

// Makes the task a member (`excluded` false) or an exclusion of the list. A
// call that changes nothing writes nothing; without `manualOrder` a row keeps
// its order.
void setSmartListMembership(WriteGateway& gateway, const std::string& smartListId, const std::string& taskId,
                            bool excluded, const std::optional<double>& manualOrder, const std::string& workspaceId);

// ---- Store steps (the time is the caller's) ------------------------------

// Inserts the record, then its audit and outbox rows with `operation`.
void saveSmartList(SQLiteTaskStore& store, const SmartListRecord& record, const std::string& operation,
                   const std::string& now);
SmartListRecord updateSmartList(SQLiteTaskStore& store, const std::string& id, const std::optional<std::string>& name,
                                const std::optional<SmartListFilters>& filters,
                                const FieldChange<std::string>& filtersJson, const std::optional<SmartListOperator>& op,
                                const SmartListFieldPatch& patch, const std::string& workspaceId,
                                const std::string& now);
void archiveSmartList(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                      const std::string& now);
void setSmartListMembership(SQLiteTaskStore& store, const std::string& smartListId, const std::string& taskId,
                            bool excluded, const std::optional<double>& manualOrder, const std::string& workspaceId,
                            const std::string& now);

// Members and exclusions of one list, in the database's own order.
std::vector<SmartListMembership> smartListMemberships(SQLiteTaskStore& store, const std::string& smartListId,
                                                      const std::string& workspaceId);

// smartListPayload (the outbox payload of a list) comes with the store's
// smart-list row writes.

}  // namespace corvelane
