/*
 * Builds the JSON documents that describe changed rows, in two ways. Tasks and notes are turned
 * from an already loaded record into a fixed set of keys, with absent optionals as null. Graph
 * rows are read back from the database by graphPayload, which uses the column lists of
 * graphColumns both to form its select and to name the keys of the result. A graph payload
 * therefore shows the row as it stands at the time of the call, so the row has to be written
 * first.
 */
#include "core/store/SyncPayloads.h"

#include "core/store/SQLiteTaskStore.h"
#include "core/base/CanonicalObjectWriter.h"

#include <stdexcept>

namespace corvelane {

namespace {

// Both arms are wrapped as json because a conditional expression needs one common type. The key
// stays in the document with null instead of dropping out.
template <typename T>
nlohmann::json orNull(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// The table name reaches the SQL by concatenation, since a placeholder cannot stand for a table
// name. This lookup limits it to the keys of graphColumns; another name throws before a statement
// is built.
const std::vector<std::string>& columnsOf(const std::string& table) {
    const auto& all = SQLiteTaskStore::graphColumns();
    auto found = all.find(table);
    if (found == all.end()) throw std::invalid_argument("Not a graph table: " + table);
    return found->second;
}

}  // namespace

// Each element is a pair that starts with a string, which is what makes the JSON library read the
// braces as an object and not an array. Callers may extend the result, as
// resolveStaleBaseRejection does with base_server_seq.
nlohmann::json syncPayload(const TaskRecord& task) {
    return {
        {"completed_at", orNull(task.completedAt)},
        {"created_at", task.createdAt},
        {"deleted_at", orNull(task.deletedAt)},
        {"description", orNull(task.description)},
        {"due_at", orNull(task.dueAt)},
        {"external_id", orNull(task.externalId)},
        {"id", task.id},
        {"location", orNull(task.location)},
        {"manual_order", orNull(task.manualOrder)},
        {"parent_id", orNull(task.parentId)},
        {"priority", orNull(task.priority)},
        {"recurrence", orNull(task.recurrence)},
        {"reminder_anchor", orNull(task.reminderAnchor)},
        {"reminder_enabled", orNull(task.reminderEnabled)},
        {"reminder_offset_minutes", orNull(task.reminderOffsetMinutes)},
        {"revision", task.revision},
        {"scheduled_at", orNull(task.scheduledAt)},
        {"source", task.source},
        {"source_ref", task.sourceRef},
        {"start_at", orNull(task.startAt)},
        {"status", toRawValue(task.status)},
        {"title", task.title},
        {"updated_at", task.updatedAt},
        {"workspace_id", task.workspaceId},
    };
}

// Has to match the task syncPayload key for key. A field added to one must be added to the other,
// and at its sorted place here, because the calls follow ascending key order.
std::string syncPayloadText(const TaskRecord& task) {
    CanonicalObjectWriter out;
    out.text("completed_at", task.completedAt);
    out.text("created_at", task.createdAt);
    out.text("deleted_at", task.deletedAt);
    out.text("description", task.description);
    out.text("due_at", task.dueAt);
    out.text("external_id", task.externalId);
    out.text("id", task.id);
    out.text("location", task.location);
    out.number("manual_order", task.manualOrder);
    out.text("parent_id", task.parentId);
    out.text("priority", task.priority);
    out.text("recurrence", task.recurrence);
    out.text("reminder_anchor", task.reminderAnchor);
    out.integer("reminder_enabled", task.reminderEnabled);
    out.integer("reminder_offset_minutes", task.reminderOffsetMinutes);
    out.integer("revision", task.revision);
    out.text("scheduled_at", task.scheduledAt);
    out.text("source", task.source);
    out.text("source_ref", task.sourceRef);
    out.text("start_at", task.startAt);
    out.text("status", std::string_view(toRawValue(task.status)));
    out.text("title", task.title);
    out.text("updated_at", task.updatedAt);
    out.text("workspace_id", task.workspaceId);
    return out.finish();
}

// Here external_id is filled from the note's id, while the task payload sends the record's own
// externalId.
nlohmann::json syncPayload(const NoteRecord& note) {
    return {
        {"body_json", nullptr},
        {"body_markdown", note.bodyMarkdown},
        {"created_at", note.createdAt},
        {"created_by_type", note.createdByType.value_or("user")},
        {"created_via", orNull(note.createdVia)},
        {"deleted_at", orNull(note.deletedAt)},
        {"external_id", note.id},
        {"id", note.id},
        {"imported_path", nullptr},
        {"kind", "manual"},
        {"purged_at", nullptr},
        {"revision", note.revision},
        {"source", note.source},
        {"title", note.title},
        {"updated_at", note.updatedAt},
        {"workspace_id", note.workspaceId},
    };
}

const std::map<std::string, std::vector<std::string>>& SQLiteTaskStore::graphColumns() {
    static const std::map<std::string, std::vector<std::string>> columns = {
        {"tags", {"id", "workspace_id", "name", "color", "created_at", "updated_at", "deleted_at", "revision"}},
        {"entity_tags",
         {"id", "workspace_id", "entity_type", "entity_id", "tag_id", "created_at", "deleted_at", "revision"}},
        {"links",
         {"id", "workspace_id", "from_type", "from_id", "to_type", "to_id", "relation_type", "created_at",
          "deleted_at", "revision"}},
    };
    return columns;
}

// Deleted rows are found too, as the query does not filter on deleted_at; that is how a deletion
// can be described. An id missing from the workspace gives an empty object, not an error.
nlohmann::json SQLiteTaskStore::graphPayload(const std::string& table, const std::string& id,
                                             const std::string& workspaceId) {
    const auto& columns = columnsOf(table);
    std::string list;
    for (const auto& column : columns) {
        if (!list.empty()) list += ",";
        list += column;
    }
    auto statement =
        database_->prepare("select " + list + " from " + table + " where id=? and workspace_id=?;", {id, workspaceId});
    nlohmann::json payload = nlohmann::json::object();
    if (!statement.step()) return payload;
    // Result columns come back in the order of the list, so index i serves for both name and
    // value.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        int column = static_cast<int>(i);
        // The revision is the one column sent as a number. Another numeric column added to
        // graphColumns would go out as text unless it gets a branch here.
        if (columns[i] == "revision") {
            payload[columns[i]] = statement.int64(column);
        } else {
            payload[columns[i]] = statement.isNull(column) ? nlohmann::json(nullptr) : nlohmann::json(statement.text(column));
        }
    }
    return payload;
}

}  // namespace corvelane
