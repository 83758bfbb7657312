/*
 * Runs two read-only queries and turns each result row into a JSON object whose keys keep their
 * insertion order. Values are read by column position, so a select list and the indexes below it
 * must change together. Nothing is kept between calls.
 */
#include "core/services/HistoryLists.h"

#include "core/store/SQLiteTaskStore.h"

#include <algorithm>

namespace corvelane {

namespace {

// Keeps SQL NULL apart from an empty string: the first becomes JSON null, the second stays "". The
// old, new and metadata JSON columns also pass through here, so they reach the reply as text and
// not as parsed JSON.
nlohmann::ordered_json textOrNull(const SQLiteStatement& s, int column) {
    auto value = s.optionalText(column);
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::vector<nlohmann::ordered_json> listReactTaskHistory(SQLiteTaskStore& store, const std::string& taskId,
                                                         std::optional<std::int64_t> limit) {
    if (taskId.empty()) return {};
    // A limit of 0 or -5 gives 1 row and 9000 gives 500; 100 applies only when no limit is passed
    // at all.
    std::int64_t rows = limit ? std::clamp<std::int64_t>(*limit, 1, 500) : 100;
    auto s = store.reads().prepare(
        "select id,workspace_id,task_id,event_type,field_name,old_value_json,new_value_json,actor_type,source,"
        "task_revision,created_at,metadata_json from task_history_events where task_id=? order by created_at "
        "desc,id desc limit ?;",
        {taskId, rows});
    std::vector<nlohmann::ordered_json> out;
    while (s.step()) {
        nlohmann::ordered_json row;
        row["id"] = s.text(0);
        row["workspace_id"] = s.text(1);
        row["task_id"] = s.text(2);
        row["event_type"] = s.text(3);
        row["field_name"] = textOrNull(s, 4);
        row["old_value_json"] = textOrNull(s, 5);
        row["new_value_json"] = textOrNull(s, 6);
        row["actor_type"] = s.text(7);
        row["source"] = s.text(8);
        row["task_revision"] = s.int64(9);
        row["created_at"] = s.text(10);
        row["metadata_json"] = textOrNull(s, 11);
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<nlohmann::ordered_json> listReactSourceIdentityMap(SQLiteTaskStore& store) {
    auto s = store.reads().prepare(
        "select id,workspace_id,entity_type,entity_id,source,source_key,source_path,source_line,raw_hash,"
        "created_at,updated_at from source_identity_map order by source asc,source_key asc;");
    std::vector<nlohmann::ordered_json> out;
    while (s.step()) {
        nlohmann::ordered_json row;
        const char* keys[] = {"id", "workspace_id", "entity_type", "entity_id", "source", "source_key"};
        // The keys stand in the order of the first six selected columns, so keys[i] names column
        // i.
        for (int i = 0; i < 6; ++i) row[keys[i]] = s.text(i);
        row["source_path"] = textOrNull(s, 6);
        auto line = s.optionalInt64(7);
        row["source_line"] = line ? nlohmann::ordered_json(*line) : nlohmann::ordered_json(nullptr);
        row["raw_hash"] = textOrNull(s, 8);
        row["created_at"] = s.text(9);
        row["updated_at"] = s.text(10);
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace corvelane
