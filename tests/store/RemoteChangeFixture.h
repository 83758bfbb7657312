// Helpers for tests of the sync side of the store: changes built from JSON
// text, whole-row snapshots to compare, and the expected form of a refusal.
#pragma once

#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/JSONValue.h"
#include "core/sync/SyncV1Change.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>

namespace corvelane::test {

inline JSONValue::Object payloadOf(const nlohmann::json& object) { return JSONValue::decodeObject(object); }

inline SyncV1Change remoteChange(const std::string& entityType, const std::string& entityId,
                                 const std::string& operation, const nlohmann::json& payload,
                                 std::optional<std::int64_t> sequence = std::nullopt) {
    return SyncV1Change{entityType, entityId, operation, payloadOf(payload), sequence};
}

// Every column of every row of the table, in rowid order, as one document.
inline nlohmann::json tableRows(SQLiteDatabase& db, const std::string& table) {
    nlohmann::json rows = nlohmann::json::array();
    auto statement = db.prepare("select * from " + table + " order by rowid;");
    while (statement.step()) rows.push_back(statement.dictionary());
    return rows;
}

// Every column of one row (null when there is none).
inline nlohmann::json rowOf(SQLiteDatabase& db, const std::string& table, const std::string& id) {
    auto statement = db.prepare("select * from " + table + " where id = ?;", {id});
    if (!statement.step()) return nullptr;
    return statement.dictionary();
}

// The tables a remote change may write, for before/after comparisons.
inline nlohmann::json storeSnapshot(SQLiteDatabase& db) {
    nlohmann::json snapshot;
    for (const char* table : {"workspaces", "tasks", "notes", "tags", "entity_tags", "links", "smart_lists",
                              "smart_list_members", "sync_outbox", "write_audit", "task_history_events"}) {
        snapshot[table] = tableRows(db, table);
    }
    return snapshot;
}

// The store error thrown by `body`, or nothing when it throws none.
inline std::optional<SQLiteTaskStoreError> storeError(const std::function<void()>& body) {
    try {
        body();
    } catch (const SQLiteTaskStoreError& error) {
        return error;
    }
    return std::nullopt;
}

inline bool isSystemTime(const nlohmann::json& value) {
    return value.is_string() &&
           std::regex_match(value.get<std::string>(), std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)"));
}

}  // namespace corvelane::test
