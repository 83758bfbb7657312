/*
 * Turns the page's loosely typed task input into writes through the gateway. Creating wraps its
 * writes in one transaction; updating and archiving first read the stored task, which proves that
 * the id is listed and supplies the revision. Writes are chained: each returns the task as it now
 * stands, and later steps take their revision from that record, so their order and the
 * reassignment of `task` matter. Reminder fields go through one shared step for both create and
 * update.
 */
#include "app/bridge/TaskWriteOperations.h"

#include "app/bridge/PayloadReaders.h"
#include "core/base/TaskSourceSets.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"

#include <cmath>
#include <optional>

namespace corvelane::TaskWriteOperations {

namespace {

using Json = nlohmann::json;

// The task the workspace's list (archived ones included) holds under `id`,
// read by its key: a batch of edits then costs one row read per edit, not a
// read of the whole list.
TaskRecord storedTask(SQLiteTaskStore& store, const std::string& workspaceId, const std::string& id) {
    if (auto task = store.listedTask(id, workspaceId)) return std::move(*task);
    // An id that the workspace does not list is reported as an invalid field, so callers can rely
    // on having a record.
    throw SQLiteTaskStoreError::invalidField("id");
}

// Missing or null keeps the stored value; anything else is its text form,
// and the empty text clears.
std::optional<std::string> merged(const Json& input, const char* key, const std::optional<std::string>& stored) {
    // With a stored priority of "high", an input without the key keeps "high", "low" replaces it,
    // and "" gives an empty optional. An input that is not an object keeps everything.
    if (!input.is_object()) return stored;
    auto found = input.find(key);
    if (found == input.end() || found->is_null()) return stored;
    std::string text = BridgePayload::textForm(*found);
    if (text.empty()) return std::nullopt;
    return text;
}

// Treats an explicit null like a missing key. The pointer refers into `input` and is valid only
// while that value lives unchanged.
const Json* present(const Json& input, const char* key) {
    if (!input.is_object()) return nullptr;
    auto found = input.find(key);
    if (found == input.end() || found->is_null()) return nullptr;
    return &*found;
}

// Numbers count as true unless zero. Texts count as true unless they are empty, "0" or "false",
// compared exactly, so "False" and "no" both enable. Lists and objects give nothing.
std::optional<bool> reminderEnabled(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    // An unsigned value too large for the signed type changes its value in this conversion but
    // never becomes zero, so the answer still holds.
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<std::int64_t>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        return !(text.empty() || text == "0" || text == "false");
    }
    return std::nullopt;
}

std::optional<std::int64_t> reminderOffset(const Json& value, const Json& input) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(raw);
    }
    if (value.is_number_float()) {
        // Cuts the fraction towards zero: 15.9 becomes 15 and -15.9 becomes -15.
        const double raw = std::trunc(value.get<double>());
        // Outside the 64-bit range there is no integer part to pass.
        if (!std::isfinite(raw) || raw < -9.2e18 || raw > 9.2e18) return std::nullopt;
        // Converting a double outside the integer's range is undefined behaviour, so this cast
        // relies on the check above.
        return static_cast<std::int64_t>(raw);
    }
    // The text reader looks its value up by key, which is why the whole input is passed in beside
    // the value.
    if (value.is_string()) return BridgePayload::optionalInt(input, "reminder_offset_minutes");
    return std::nullopt;
}

}  // namespace

TaskRecord applyReminderFields(WriteGateway& gateway, const std::string& workspaceId, const TaskRecord& task,
                               const Json& input) {
    const Json* enabled = present(input, "reminder_enabled");
    const Json* anchor = present(input, "reminder_anchor");
    const Json* offset = present(input, "reminder_offset_minutes");
    // Without any reminder key there is no gateway call, and the task comes back with its revision
    // unchanged.
    if (!enabled && !anchor && !offset) return task;
    // A field that is absent and one whose value cannot be read both go on as an empty optional.
    // The revision is that of the record passed in, so callers must hand over the result of their
    // latest write.
    return gateway.updateTaskReminders(
        task.id, workspaceId, enabled ? reminderEnabled(*enabled) : std::nullopt,
        anchor ? std::optional<std::string>(BridgePayload::textForm(*anchor)) : std::nullopt,
        offset ? reminderOffset(*offset, input) : std::nullopt, task.revision);
}

TaskRecord createTask(WriteGateway& gateway, const std::string& workspaceId, const Json& input) {
    const std::string title = BridgePayload::string(input, "title");
    const std::string source = BridgePayload::optionalString(input, "source").value_or("local");
    const auto sourceRef = BridgePayload::optionalString(input, "source_ref");

    TaskFields fields;
    fields.description = BridgePayload::optionalString(input, "description");
    fields.priority = BridgePayload::optionalString(input, "priority");
    fields.startAt = BridgePayload::optionalString(input, "start_at");
    fields.scheduledAt = BridgePayload::optionalString(input, "scheduled_at");
    fields.dueAt = BridgePayload::optionalString(input, "due_at");
    fields.recurrence = BridgePayload::optionalString(input, "recurrence");
    fields.parentId = BridgePayload::optionalString(input, "parent_id");
    fields.location = BridgePayload::optionalString(input, "location");
    // The title is not set yet at this point, so a create with only a title counts as having no
    // fields and skips both the source check and the second write.
    const bool anyField = fields != TaskFields{};
    const auto& editable = TaskSourceCatalog::fieldEditableSources();
    // The field write would be refused after the task exists; refusing first
    // keeps a retry from making a second task.
    if (anyField && !editable.count(source)) throw SQLiteTaskStoreError::readOnlySource();

    // One transaction around the two or three writes: each still raises the
    // revision and leaves its own rows, but a refused field or reminder
    // takes the new task with it, so a retry cannot make a second one.
    return gateway.store().transaction([&] {
        TaskRecord task = gateway.createTask(title, workspaceId, source, sourceRef);
        if (anyField) {
            // The update takes the full set of fields, so the title just stored is filled in; left
            // out, the write would carry an unset title.
            fields.title = task.title;
            task = gateway.updateTask(task.id, workspaceId, fields, task.revision, editable);
        }
        return applyReminderFields(gateway, workspaceId, task, input);
    });
}

// Applies the input in steps: the fields, completion, reminders, source reference and manual
// order. The optional steps write only when the input asks for them.
TaskRecord updateTask(SQLiteTaskStore& store, WriteGateway& gateway, const std::string& workspaceId,
                      const Json& input) {
    const TaskRecord stored = storedTask(store, workspaceId, BridgePayload::string(input, "id"));

    TaskFields fields;
    fields.title = BridgePayload::string(input, "title");
    fields.description = BridgePayload::optionalString(input, "description");
    // A description the reader does not find keeps the stored one.
    if (!fields.description) fields.description = stored.description;
    fields.priority = merged(input, "priority", stored.priority);
    fields.startAt = merged(input, "start_at", stored.startAt);
    fields.scheduledAt = merged(input, "scheduled_at", stored.scheduledAt);
    fields.dueAt = merged(input, "due_at", stored.dueAt);
    fields.recurrence = merged(input, "recurrence", stored.recurrence);
    fields.parentId = merged(input, "parent_id", stored.parentId);
    fields.location = merged(input, "location", stored.location);
    TaskRecord task = gateway.updateTask(stored.id, workspaceId, fields, stored.revision,
                                         TaskSourceCatalog::fieldEditableSources());

    if (auto status = BridgePayload::optionalString(input, "status")) {
        // Only "completed" means done; any other status text asks for an open task. "completed" on
        // a task already completed writes nothing, while "open" on it reopens it.
        const bool wanted = *status == "completed";
        if ((task.status == TaskStatus::completed) != wanted) {
            task = gateway.setTaskCompleted(task.id, workspaceId, wanted);
        }
    }
    task = applyReminderFields(gateway, workspaceId, task, input);
    // A reference equal to the stored one is skipped, which spares a write that changes nothing.
    if (auto sourceRef = BridgePayload::optionalString(input, "source_ref"); sourceRef && *sourceRef != stored.sourceRef) {
        task = gateway.updateTaskSourceRef(task.id, workspaceId, *sourceRef, task.revision);
    }
    if (auto order = BridgePayload::optionalDouble(input, "manual_order")) {
        auto ordered = gateway.setTasksManualOrders({{task.id, *order}}, workspaceId);
        // An empty result keeps the record from the previous step, so the caller still gets a
        // task.
        if (!ordered.empty()) task = std::move(ordered.front());
    }
    return task;
}

TaskRecord archiveTask(SQLiteTaskStore& store, WriteGateway& gateway, const std::string& workspaceId,
                       const std::string& id, bool restore) {
    // The lookup includes archived tasks, without which a restore could not find its target. It
    // also supplies the revision that both gateway calls take.
    const TaskRecord found = storedTask(store, workspaceId, id);
    return restore ? gateway.restoreTask(id, workspaceId, found.revision)
                   : gateway.archiveTask(id, workspaceId, found.revision);
}

}  // namespace corvelane::TaskWriteOperations
