/*
 * Completes a local task and creates its successor in one transaction, so both belong to a single
 * unit of work. The current task is read and checked, written as completed, recorded and synced to
 * its notes; only then is the next task built, inserted and recorded. Both records share one clock
 * reading and are returned together. The successor's contents come from the caller's fields, not
 * from the completed task.
 */
#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"
#include "core/store/WriteGateway.h"

namespace corvelane {

WriteGateway::CompletedAndNext WriteGateway::completeTaskAndCreateNext(const std::string& taskId,
                                                                       const std::string& workspaceId,
                                                                       const TaskFields& nextFields) {
    const std::string title = trimmed(nextFields.title);
    if (title.empty()) throw SQLiteTaskStoreError::invalidTaskTitle();
    return store_->transaction([&] {
        TaskRecord current = store_->task(taskId, workspaceId);
        if (current.source != "local") throw SQLiteTaskStoreError::readOnlySource();
        // The lookup also returns archived tasks, so they are turned away here and reported as not
        // found.
        if (current.deletedAt) throw SQLiteTaskStoreError::taskNotFound(taskId);
        // Keeps a repeated call from creating a second successor for the same task.
        if (current.status == TaskStatus::completed) throw SQLiteTaskStoreError::invalidField("status");

        const std::string now = clock_->nowISO8601();
        TaskRecord completed = current;
        completed.updatedAt = now;
        completed.revision = current.revision + 1;
        completed.status = TaskStatus::completed;
        completed.completedAt = now;
        store_->updateTask(completed);
        recordTaskWrite(completed, "update", now, RecordOrder::outboxFirst);
        noteHooks_->syncTaskToNotes(*store_, completed, now);

        TaskRecord next;
        next.id = newIdentifier("tsk_");
        next.workspaceId = workspaceId;
        next.title = title;
        next.status = TaskStatus::open;
        next.source = "local";
        // The successor starts with the default reference, even if the completed task had another.
        next.sourceRef = kDefaultSourceRef;
        next.createdAt = now;
        next.updatedAt = now;
        next.revision = 0;
        next.description = nextFields.description;
        next.priority = nextFields.priority;
        next.startAt = nextFields.startAt;
        next.scheduledAt = nextFields.scheduledAt;
        next.dueAt = nextFields.dueAt;
        next.recurrence = nextFields.recurrence;
        next.parentId = nextFields.parentId;
        // A local task uses its own id as external id, as in createTask.
        next.externalId = next.id;
        store_->ensureWorkspace(workspaceId, now);
        store_->insertTask(next);
        recordTaskWrite(next, "create", now, RecordOrder::outboxFirst);
        return CompletedAndNext{completed, next};
    });
}

}  // namespace corvelane
