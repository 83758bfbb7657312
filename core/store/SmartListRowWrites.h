// Row writes of smart lists, their task and note memberships and atom
// references. A list or task-membership write records its change
// (recordChange) as it always has; note memberships, exclusions and atom
// references are not synchronised and write no audit or outbox row, nor do
// the repairs that copy fields of an older database. None opens a
// transaction; callers check lists, tasks and notes first.
#pragma once

#include "core/store/SQLiteTaskStore.h"
#include "core/store/SmartListRecord.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace corvelane {

// The 14-member outbox payload of a list (icon and note criteria are not
// synchronised; revision is always 0).
nlohmann::json smartListPayload(const SmartListRecord& record, const std::string& updatedAt);

// Inserts the list (never archived) at `now` and records `operation`, the
// audit row first with the list's name.
void insertSmartListRow(SQLiteTaskStore& store, const SmartListRecord& record, const std::string& operation,
                        const std::string& now);
// Rewrites the list's changeable fields with `criteria` as its filters and
// records "update", the audit row first with the list's name.
void updateSmartListRow(SQLiteTaskStore& store, const SmartListRecord& next, const std::string& criteria,
                        const std::string& now);
// Marks the list archived and queues its "delete" (no audit row); nothing is
// queued when the workspace has no such list.
void archiveSmartListRow(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                         const std::string& now);
// Includes or excludes the task in the list: a stored row is rewritten only
// when the exclusion or the order changes (the order kept when absent), a
// new row created at `now`; a write records "upsert" (audit "include" or
// "exclude"), the audit row first.
void writeSmartListMembership(SQLiteTaskStore& store, const std::string& smartListId, const std::string& taskId,
                              bool excluded, const std::optional<double>& manualOrder, const std::string& workspaceId,
                              const std::string& now);

// Adds (reviving, order replaced) or soft-removes a note member of a list.
void setSmartListNoteMemberRow(SQLiteTaskStore& store, const std::string& listId, const std::string& noteId,
                               const std::optional<double>& manualOrder, bool attached, const std::string& now);
// Adds (reviving) or soft-removes a note's exclusion from a list.
void setSmartListNoteExclusionRow(SQLiteTaskStore& store, const std::string& listId, const std::string& noteId,
                                  bool excluded, const std::string& now);
// Deletes every atom reference whose source is the note.
void deleteNoteAtomRefs(SQLiteTaskStore& store, const std::string& noteId);
// One atom reference, unless the key is stored or the list is not the
// workspace's.
void insertAtomRefInWorkspaceList(SQLiteTaskStore& store, const std::string& listId, const std::string& ownerType,
                                  const std::string& ownerId, const std::string& sourceNoteId,
                                  const std::string& sourceTaskTitle, const std::string& createdAt,
                                  const std::string& updatedAt, const std::string& workspaceId);

// ---- Repairs from an older database -----------------------------------------
// Fills the list's missing note criteria and icon and pins it when asked.
void fillLegacySmartListFields(SQLiteTaskStore& store, const std::string& id,
                               const std::optional<std::string>& noteFilters,
                               const std::optional<std::string>& iconKey, bool pinned,
                               const std::string& workspaceId);
// A task membership, unless stored or the list or task is not the workspace's.
void insertLegacyTaskMember(SQLiteTaskStore& store, const std::string& listId, const std::string& taskId,
                            bool excluded, const std::string& workspaceId);
// A note membership at `now`, on the same terms.
void insertLegacyNoteMember(SQLiteTaskStore& store, const std::string& listId, const std::string& noteId,
                            const std::optional<double>& manualOrder, const std::string& workspaceId,
                            const std::string& now);
// An atom reference, unless stored or the list or source note is not the
// workspace's.
void insertLegacyAtomRef(SQLiteTaskStore& store, const std::string& listId, const std::string& ownerType,
                         const std::string& ownerId, const std::string& sourceNoteId,
                         const std::string& sourceTaskTitle, const std::string& createdAt,
                         const std::string& updatedAt, const std::string& workspaceId);
// Gives an included membership without an order the older one's order (and
// its creation time when it has none).
void backfillLegacyMemberOrder(SQLiteTaskStore& store, const std::string& listId, const std::string& taskId,
                               double manualOrder, const std::optional<std::string>& createdAt,
                               const std::string& workspaceId);

}  // namespace corvelane
