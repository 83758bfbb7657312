// Row writes behind the web interface's database channels that are not task,
// note or tag writes of the write gateway: links, task quadrants, note
// attachments, purges and resets, and the retry of failed outbox rows.
//
// Each writes exactly the rows the channel has always written: a write of a
// synchronised table records its change (recordChange) where the channel
// did, the others (quadrants, attachments, memberships, purges of the
// calendar projection, outbox retries) write no audit or outbox row. None
// opens a transaction unless it says so; callers check their input first.
#pragma once

#include "core/store/SQLiteTaskStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

// ---- Links -----------------------------------------------------------------
// The stored link row in reply form; invalidField("link") when there is none.
nlohmann::ordered_json linkReactRow(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId);
// The first link row of the key (live ones only with `liveOnly`).
std::optional<std::string> findLinkId(SQLiteTaskStore& store, const SQLiteTaskStore::LinkKey& key, bool liveOnly);
// Inserts the key's link as `newId` at `now`, or revives the stored row of
// the key at revision + 1, and records "upsert" (outbox "update"); returns
// the row's id.
std::string upsertLinkRow(SQLiteTaskStore& store, const SQLiteTaskStore::LinkKey& key, const std::string& newId,
                          const std::string& now);
// Soft-deletes the link at revision + 1 and records "delete".
void softDeleteLinkRow(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                       const std::string& now);
// A new live "note-extracted-task" link from the note to the task, recorded
// as "create"; returns its "lnk_" id.
std::string insertExtractedEventLink(SQLiteTaskStore& store, const std::string& noteId, const std::string& taskId,
                                     const std::string& workspaceId, const std::string& now);

// ---- Task quadrants ----------------------------------------------------------
// Places the task in a quadrant (a removed placement revives at revision + 1).
void upsertTaskQuadrant(SQLiteTaskStore& store, const std::string& taskId, const std::string& quadrant,
                        std::optional<double> manualOrder, const std::string& workspaceId, const std::string& now);
// Soft-removes a live placement at revision + 1; nothing without one.
void softDeleteTaskQuadrant(SQLiteTaskStore& store, const std::string& taskId, const std::string& workspaceId,
                            const std::string& now);

// ---- Note attachments --------------------------------------------------------
// A local attachment row of the note (owner type "note", external id = id,
// revision 0) at `now`.
void insertLocalNoteAttachment(SQLiteTaskStore& store, const std::string& id, const std::string& ownerId,
                               const std::string& fileName, const std::string& mimeType, const std::string& localPath,
                               const std::optional<std::string>& remoteURL, const std::string& workspaceId,
                               const std::string& now);

// ---- Purges and resets -------------------------------------------------------
// Marks a soft-deleted task or note of one of `sourceCondition`'s sources
// purged (revision + 1), drops its list memberships and note items, removes
// its note-list memberships, atom references and links (soft), and records
// "update" with the row as stored, which it returns. invalidField("id") when
// no such row is purgeable. `table` is "tasks" or "notes", `sourceCondition`
// an SQL condition built from constants.
nlohmann::json purgeArchivedEntityRow(SQLiteTaskStore& store, const std::string& table,
                                      const std::string& entityType, const std::string& id,
                                      const std::string& workspaceId, const std::string& sourceCondition,
                                      const std::string& now);
// Deletes one calendar-projection task of source "ics" with every row that
// refers to it; the number of task rows deleted (0 or 1).
std::int64_t deleteIcsProjectionTask(SQLiteTaskStore& store, const std::string& taskId,
                                     const std::string& workspaceId);
// Deletes every row of every table but the migration ledger, with foreign
// keys deferred; the number of rows deleted.
std::int64_t deleteAllRowsButMigrations(SQLiteTaskStore& store);

// ---- Outbox ------------------------------------------------------------------
// Sets failed rows of the workspace back to pending (the given ids, or all
// failed rows when there are none); the number of rows changed.
std::int64_t retryFailedOutboxRows(SQLiteTaskStore& store, const std::vector<std::string>& ids,
                                   const std::string& workspaceId);

}  // namespace corvelane
