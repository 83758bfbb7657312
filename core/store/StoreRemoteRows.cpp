/*
 * Builds the SQL upsert and reads payload members for the remote-change appliers. The readers turn
 * a missing or wrongly typed member into an absent value, NULL or zero rather than an error, so a
 * caller that needs a member must test for it itself.
 */
#include "core/store/StoreRemoteRows.h"

#include "core/store/SQLiteDatabase.h"

namespace corvelane::remote {

// Table and column names go into the SQL text as they are, so they must come from code and not
// from a payload; the values are bound.
void upsertRow(SQLiteDatabase& database, const std::string& table, const std::vector<std::string>& columns,
               const SQLiteValues& values) {
    std::string names;
    std::string placeholders;
    std::string updates;
    for (const auto& column : columns) {
        if (!names.empty()) {
            names += ",";
            placeholders += ",";
        }
        names += column;
        placeholders += "?";
        if (column == "id" || column == "workspace_id" || column == "created_at") continue;
        if (!updates.empty()) updates += ",";
        if (column == "server_seq") {
            updates += "server_seq=coalesce(excluded.server_seq," + table + ".server_seq)";
        } else {
            updates += column + "=excluded." + column;
        }
    }
    database.run("insert into " + table + "(" + names + ") values(" + placeholders + ") on conflict(id) do update set " +
                     updates + ";",
                 values);
}

std::optional<std::string> text(const JSONValue::Object& payload, const std::string& key) {
    auto found = payload.find(key);
    if (found == payload.end()) return std::nullopt;
    return found->second.stringValue();
}

SQLiteValue textOrNull(const JSONValue::Object& payload, const std::string& key) {
    auto value = text(payload, key);
    return value ? SQLiteValue(*value) : SQLiteValue::null();
}

std::int64_t revision(const JSONValue::Object& payload) {
    auto found = payload.find("revision");
    if (found == payload.end()) return 0;
    return found->second.intValue().value_or(0);
}

bool namesRow(const JSONValue::Object& payload, const std::string& entityId, const std::string& workspaceId) {
    // An absent member differs from any string, so a payload without its id or workspace fails the
    // test.
    return text(payload, "id") == entityId && text(payload, "workspace_id") == workspaceId;
}

}  // namespace corvelane::remote
