// Pieces shared by the store's remote-change application: the generic
// insert-or-update-by-id statement, the readers of payload members, and the
// two appliers that `applyRemote` forwards smart lists and graph rows to.
// Internal to the store's implementation files; nothing outside core/store
// includes it. Every function runs on the store's thread, inside the
// transaction its caller holds or opens.
#pragma once

#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteValue.h"
#include "core/base/JSONValue.h"
#include "core/sync/SyncV1Change.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::remote {

// "insert into <table>(<columns>) values(?...) on conflict(id) do update set"
// every column but id, workspace_id and created_at from the incoming row;
// `server_seq` keeps the stored sequence when the incoming one is null, so a
// change without a sequence never forgets what the service last said.
// `values` are bound in the order of `columns`.
void upsertRow(SQLiteDatabase& database, const std::string& table, const std::vector<std::string>& columns,
               const SQLiteValues& values);

// The text of a string member; absent for a missing member or another type.
std::optional<std::string> text(const JSONValue::Object& payload, const std::string& key);
// The text of a string member, or SQL NULL.
SQLiteValue textOrNull(const JSONValue::Object& payload, const std::string& key);
// The member's intValue, 0 when missing or not a whole non-negative number.
std::int64_t revision(const JSONValue::Object& payload);
// Whether the payload names `workspaceId` under "workspace_id" and the
// change's entity id under "id", both as strings.
bool namesRow(const JSONValue::Object& payload, const std::string& entityId, const std::string& workspaceId);

// ---- Natural keys of graph rows (StoreRemoteNaturalKeys.cpp) ------------
// Two devices may make the same tag, attachment or link under their own ids;
// the tables' unique keys (which cover deleted rows too) allow one. Every
// device keeps the row with the smaller id and records the other id as an
// alias of it, so the rule gives the same rows everywhere whatever the order
// of arrival.
//
// The id that changes naming `id` of `table` are to land on: the end of its
// alias chain, or `id` itself.
std::string winnerOf(SQLiteDatabase& database, const std::string& table, const std::string& id,
                     const std::string& workspaceId);
// Whether `id` lost a clash in `table` (such a row is never stored again).
bool isAliasedLoser(SQLiteDatabase& database, const std::string& table, const std::string& id,
                    const std::string& workspaceId);
// Settles a clash between an incoming row and a stored row of another id on
// the table's natural key (`keyValues` in the order of naturalKeyColumns;
// `incomingLive`: the change leaves the row not deleted). When the incoming
// row loses it is not written: it is recorded as an alias and, when its id is
// held here, that row is merged into the winner as below. When the stored row
// loses, it is merged into the incoming id: its references re-pointed, queued
// payloads naming it rewritten, the row removed, and its delete and each
// re-pointed row queued once. Either way a live loser never ends in a deleted
// winner: a stored winner is restored here, an incoming one is flagged for
// the caller to restore with restoreMergedWinner once it has written it.
struct NaturalKeySettlement {
    bool writeIncoming;
    bool restoreIncoming;
};
NaturalKeySettlement settleNaturalKey(SQLiteTaskStore& store, const std::string& table,
                                      const std::string& incomingId, const std::vector<std::string>& keyValues,
                                      bool incomingLive, const std::string& workspaceId);
// Clears the deleted mark of the winner `id`, raises its revision and queues it.
void restoreMergedWinner(SQLiteTaskStore& store, const std::string& table, const std::string& id,
                         const std::string& workspaceId);
const std::vector<std::string>& naturalKeyColumns(const std::string& table);

void applyRemoteSmartList(SQLiteTaskStore& store, const SyncV1Change& change, const std::string& workspaceId);
void applyRemoteGraph(SQLiteTaskStore& store, const SyncV1Change& change, const std::string& workspaceId);

}  // namespace corvelane::remote
