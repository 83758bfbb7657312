// Task history rows: one row per changed aspect of a task write, derived from
// the record before and after it, written inside the write's transaction.
#include "core/store/SQLiteTaskStore.h"

#include "core/base/CanonicalJSON.h"
#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/TimeText.h"

#include <sqlite3.h>

namespace corvelane {

namespace {

// Two draws collide only within one millisecond and with one chance in a
// million; a handful of redraws is far beyond anything that can happen.
constexpr int kMaximumIdDraws = 16;

// The random part follows the millisecond clock with no separator and no zero padding, so ids vary
// in length: at 1700000000000 a draw of 42 gives "the_local_170000000000042". Nothing should cut
// the two numbers apart by position.
std::string standardTaskHistoryId() {
    return "the_local_" + std::to_string(currentUnixMilliseconds()) + std::to_string(secureRandomBelow(1000000));
}

// An absent anchor equals none of the three literals, so it falls through to the general word, as
// does an unknown anchor.
std::string anchorName(const std::optional<std::string>& anchor) {
    if (anchor == "start") return "开始";
    if (anchor == "scheduled") return "计划";
    if (anchor == "due") return "截止";
    return "提醒";
}

}  // namespace

// Never throws: what cannot be written as JSON is stored as a null column, so an odd value does
// not fail the write it describes.
std::optional<std::string> SQLiteTaskStore::taskHistoryJSON(const nlohmann::json& value) {
    try {
        if (value.is_null()) return std::nullopt;
        if (value.is_number() || value.is_string() || value.is_object() || value.is_array()) {
            // A text comes out as its JSON string literal, as if written in a
            // one-element array with the brackets taken off.
            return canonicalJSON(value);
        }
        // Booleans end here and are recorded like null.
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Absent text stays absent and becomes SQL null, while an empty text still yields a quoted value,
// so a reader of the rows can tell "no value" from "empty value".
std::optional<std::string> SQLiteTaskStore::taskHistoryJSON(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return jsonQuoted(*text);
}

// The text is stored in history rows, so changing a word here makes new rows differ from those
// already written. With anchor "due", an offset of 30 gives "截止前30分钟", 0 gives "截止准时" and no
// offset gives "截止前默认偏移".
std::string SQLiteTaskStore::taskReminderSummary(const TaskRecord& task) {
    // A switch that was never set counts as off, and the anchor and offset are then left out.
    if (!task.reminderEnabled || *task.reminderEnabled == 0) return "关闭";
    std::string name = anchorName(task.reminderAnchor);
    if (!task.reminderOffsetMinutes) return name + "前默认偏移";
    if (*task.reminderOffsetMinutes == 0) return name + "准时";
    return name + "前" + std::to_string(*task.reminderOffsetMinutes) + "分钟";
}

// Workspace, task id and revision are all taken from the given record, so the caller must pass the
// one whose revision the row should carry.
void SQLiteTaskStore::insertTaskHistoryEvent(const TaskRecord& task, const std::string& eventType,
                                             const std::optional<std::string>& fieldName,
                                             const std::optional<std::string>& oldValueJson,
                                             const std::optional<std::string>& newValueJson,
                                             const std::string& now) {
    // The loop has no condition of its own: it ends by the return after a successful insert or by
    // the rethrow below.
    for (int draw = 1;; ++draw) {
        // Drawn anew on each pass, since repeating the taken id would fail again. A drawer set on
        // the store replaces the standard one.
        std::string id = taskHistoryIdDrawer_ ? taskHistoryIdDrawer_() : standardTaskHistoryId();
        try {
            database_->run(
                "insert into task_history_events(id, workspace_id, task_id, event_type, field_name, old_value_json, "
                "new_value_json, actor_type, source, task_revision, created_at, metadata_json) "
                "values(?,?,?,?,?,?,?,?,?,?,?,null);",
                {id, task.workspaceId, task.id, eventType, fieldName, oldValueJson, newValueJson, "local_user",
                 "local", task.revision, now});
            return;
        } catch (const SQLiteTaskStoreError&) {
            // The id is the table's only key: a key violation means the id is
            // taken, and the statement alone was undone. Anything else fails.
            const bool idTaken = sqlite3_extended_errcode(database_->handle()) == SQLITE_CONSTRAINT_PRIMARYKEY;
            // A sixteenth taken id is thrown like any other error, which bounds the loop even when
            // a drawer keeps returning the same id.
            if (!idTaken || draw >= kMaximumIdDraws) throw;
        }
    }
}

// Archive and restore each write exactly one row and compare nothing else. Any other operation
// word is ignored, and the two records are compared field by field; equal records write no row.
void SQLiteTaskStore::recordTaskChangeEvents(const TaskRecord& before, const TaskRecord& after,
                                             const std::string& operation, const std::string& now) {
    auto event = [&](const char* type, const char* field, std::optional<std::string> oldValue,
                     std::optional<std::string> newValue) {
        insertTaskHistoryEvent(after, type, std::string(field), oldValue, newValue, now);
    };

    if (operation == "archive") {
        // The deletion time stored on the record is preferred; the operation's time stands in when
        // the record has none.
        event("deleted", "deleted_at", std::nullopt, jsonQuoted(after.deletedAt.value_or(now)));
        return;
    }
    if (operation == "restore") {
        // Mirrors the archive row: the former deletion time is the old value and the new one is
        // null. The row is written even when the task had no deletion time.
        event("restored", "deleted_at", taskHistoryJSON(before.deletedAt), std::nullopt);
        return;
    }

    auto fieldChanged = [&](const char* field, const std::optional<std::string>& oldValue,
                            const std::optional<std::string>& newValue) {
        // The raw texts are compared before quoting, and going from absent to empty counts as a
        // change.
        if (oldValue == newValue) return;
        event("updated", field, taskHistoryJSON(oldValue), taskHistoryJSON(newValue));
    };

    fieldChanged("title", before.title, after.title);
    if (before.status != after.status) {
        // Only arriving at completed is "completed"; every other status change is "reopened",
        // whichever status it leads to. The completion time is compared separately below, so
        // completing a task can write two rows.
        const bool completed = after.status == TaskStatus::completed;
        event(completed ? "completed" : "reopened", "status", jsonQuoted(toRawValue(before.status)),
              jsonQuoted(toRawValue(after.status)));
    }
    fieldChanged("description", before.description, after.description);
    fieldChanged("location", before.location, after.location);
    fieldChanged("priority", before.priority, after.priority);
    fieldChanged("start_at", before.startAt, after.startAt);
    fieldChanged("scheduled_at", before.scheduledAt, after.scheduledAt);
    fieldChanged("due_at", before.dueAt, after.dueAt);
    fieldChanged("completed_at", before.completedAt, after.completedAt);
    fieldChanged("recurrence", before.recurrence, after.recurrence);
    fieldChanged("parent_id", before.parentId, after.parentId);

    // Three columns share one row because the summary needs all of them. The columns are compared,
    // not the summaries, so a new offset on a switched-off reminder is recorded with "关闭" on both
    // sides.
    if (before.reminderEnabled != after.reminderEnabled || before.reminderAnchor != after.reminderAnchor ||
        before.reminderOffsetMinutes != after.reminderOffsetMinutes) {
        event("updated", "reminder", jsonQuoted(taskReminderSummary(before)), jsonQuoted(taskReminderSummary(after)));
    }
}

}  // namespace corvelane
