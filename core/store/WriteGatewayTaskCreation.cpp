/*
 * Creates a task from a title, a source and optional fields. The record and its history details
 * are prepared first; one transaction then ensures the workspace, inserts the task, adds a
 * "created" history event and records the write. All steps share one timestamp, and the prepared
 * record is what the caller gets back.
 */
#include "core/store/WriteGateway.h"

#include "core/base/CanonicalJSON.h"
#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"

namespace corvelane {

TaskRecord WriteGateway::createTask(const std::string& title, const std::string& workspaceId,
                                    const std::string& source, const std::optional<std::string>& sourceRef,
                                    const std::optional<TaskFields>& fields) {
    std::string trimmedTitle = trimmed(title);
    if (trimmedTitle.empty()) throw SQLiteTaskStoreError::invalidTaskTitle();

    const std::string now = clock_->nowISO8601();
    TaskRecord task;
    task.id = newIdentifier("tsk_");
    task.workspaceId = workspaceId;
    task.title = trimmedTitle;
    task.status = TaskStatus::open;
    task.source = source;
    // An absent reference becomes the default; an empty string that is present is kept as given.
    task.sourceRef = sourceRef.value_or(kDefaultSourceRef);
    task.createdAt = now;
    task.updatedAt = now;
    task.revision = 0;
    task.externalId = task.id;
    // Without fields, these members keep the state of a fresh TaskRecord.
    if (fields) {
        task.description = fields->description;
        task.location = fields->location;
        task.priority = fields->priority;
        task.startAt = fields->startAt;
        task.scheduledAt = fields->scheduledAt;
        task.dueAt = fields->dueAt;
        task.recurrence = fields->recurrence;
        task.parentId = fields->parentId;
    }

    // Optional keys are added only when set, so the history event has no null entries. A task with
    // just a due date yields title, source_ref and due_at.
    nlohmann::json created = {{"title", task.title}, {"source_ref", task.sourceRef}};
    if (task.scheduledAt) created["scheduled_at"] = *task.scheduledAt;
    if (task.dueAt) created["due_at"] = *task.dueAt;
    if (task.priority) created["priority"] = *task.priority;

    store_->transaction([&] {
        store_->ensureWorkspace(workspaceId, now);
        // Comes before the history event and the write record, both of which refer to this task.
        store_->insertTask(task);
        store_->insertTaskHistoryEvent(task, "created", std::nullopt, std::nullopt, canonicalJSON(created), now);
        recordTaskWrite(task, "create", now, RecordOrder::auditFirst);
    });
    return task;
}

}  // namespace corvelane
