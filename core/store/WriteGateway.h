// WriteGateway: the one path through which user writes reach the store. Each
// operation is one store transaction holding the row change, its audit row,
// its pending outbox row and, for tasks, its history rows, so a change is
// recorded everywhere or nowhere. Checks that need no database run before the
// transaction begins; the current time is read once per operation from the
// clock and used for every time the operation writes.
//
// The gateway keeps no state besides the store it writes through (held
// strongly), its clock and the note write hooks that read note bodies and
// derive their rows (see NoteWriteHooks.h): no cache, no lock, no statement
// between calls. It runs on its owner's thread, which serialises all use of
// the store.
//
// Operations are declared here by area and defined in one file per area
// (WriteGateway.cpp holds the construction and the shared write pattern).
#pragma once

#include "core/base/Clock.h"
#include "core/store/NoteWriteHooks.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvelane {

class WriteGateway {
public:
    // Stored in `source_ref` when a task is created without a source reference.
    static constexpr const char* kDefaultSourceRef = "Corvelane macOS";

    // All three are required (std::invalid_argument otherwise); the services'
    // standardNoteWriteHooks(engine) gives the hooks every program uses.
    WriteGateway(std::shared_ptr<SQLiteTaskStore> store, std::shared_ptr<const CorvelaneClock> clock,
                 std::shared_ptr<const NoteWriteHooks> noteHooks);

    SQLiteTaskStore& store() const { return *store_; }
    const CorvelaneClock& clock() const { return *clock_; }
    const NoteWriteHooks& noteHooks() const { return *noteHooks_; }

    // ---- Task creation (WriteGatewayTaskCreation.cpp) ---------------------
    // Trims the title (invalidTaskTitle when nothing is left, before any
    // write) and creates an open task at revision 0 with a new "tsk_" id,
    // ensuring its workspace row, with one "created" history row, a "create"
    // audit row and a pending "create" outbox row. `source` is stored as
    // given; `fields` (its title aside) is copied unchecked. Inside an outer
    // transaction it only nests.
    TaskRecord createTask(const std::string& title, const std::string& workspaceId, const std::string& source,
                          const std::optional<std::string>& sourceRef = std::nullopt,
                          const std::optional<TaskFields>& fields = std::nullopt);

    // ---- Notes (WriteGatewayNotes.cpp, WriteGatewayNoteArchive.cpp) ------
    // Every note write parses the body once with the note hooks and, in the
    // transaction of the note row, brings the rows derived from the body in
    // line (extracted tasks, event tasks, inline tags) before it writes the
    // note's outbox row and audit row. CoreEngineError passes through
    // unchanged. Checks fail in the order noteNotFound, readOnlySource,
    // noteRevisionConflict; any failure leaves the note and its derived rows
    // as they were. Inside an outer transaction the operations only nest.

    // The trimmed title; invalidNoteTitle when nothing is left. Every writer
    // of note titles uses this rule.
    static std::string validatedNoteTitle(const std::string& title);
    // A local note at revision 0 with a new "nte_" id. The body is parsed
    // before the transaction begins, so an engine failure writes nothing.
    // `createdByType` defaults to "user". `extractTasks` / `syncEvents` false
    // skip the checklist / event derivation; inline tags are always synced.
    NoteRecord createNote(const std::string& title, const std::string& bodyMarkdown, const std::string& workspaceId,
                          bool extractTasks, bool syncEvents,
                          const std::optional<std::string>& createdByType = std::nullopt,
                          const std::optional<std::string>& createdVia = std::nullopt);
    // Rewrites title and body of a live note whose source is one of
    // `allowedSources`, at expectedRevision + 1. `eventRenames` maps an
    // event's new title to its former one, so its task is kept. The body is
    // parsed before the transaction begins, so an engine failure comes before
    // the checks and writes nothing, and no write lock is held while the
    // engine runs.
    NoteRecord updateNote(const std::string& noteId, const std::string& workspaceId, const std::string& title,
                          const std::string& bodyMarkdown, std::int64_t expectedRevision, bool extractTasks,
                          bool syncEvents, const std::map<std::string, std::string>& eventRenames,
                          const std::set<std::string>& allowedSources);
    // Soft-deletes a live, locally archivable note and, in the same
    // transaction, the note's tasks (archiveTasksCascadingFromNote).
    NoteRecord archiveNote(const std::string& noteId, const std::string& workspaceId, std::int64_t expectedRevision);
    // Clears a locally archivable note's deletion (a live note is accepted);
    // its archived tasks stay archived.
    NoteRecord restoreNote(const std::string& noteId, const std::string& workspaceId, std::int64_t expectedRevision);
    // Archives, with the note's archive time, every live locally archivable
    // task tied to the archived note by an item row or by a live
    // 'related-to' / 'note-extracted-task' link from it or 'context-note'
    // link to it; an id without a task is skipped, any other failure thrown.
    // Writes an outbox ("update") and an audit ("archive") row per task and
    // no task history.
    void archiveTasksCascadingFromNote(const NoteRecord& note);

    // ---- Task updates, completion, archive, reminders, order ------------
    // (WriteGatewayTaskUpdates.cpp, WriteGatewayTaskOrder.cpp). Argument
    // checks run before the transaction; inside it the checks fail in the
    // order taskNotFound, readOnlySource (source outside the operation's
    // set), taskNotFound (archived), revisionConflict. Each single-task
    // change raises the revision by one, writes its history rows, an outbox
    // row ("update") and an audit row, and rewrites the task's line in every
    // note that holds it.

    // Edits the fields of a task whose source is in `allowedSources`. The
    // title is trimmed (invalidTaskTitle when empty); priority must be
    // none/low/medium/high; dates must be a day, a naive local date-time or
    // an internet date-time (invalidField naming the first bad field); a
    // parent must be a live local task without a cycle (invalidField
    // "parent_id"). Absent fields clear the column.
    TaskRecord updateTask(const std::string& taskId, const std::string& workspaceId, const TaskFields& fields,
                          std::int64_t expectedRevision, const std::set<std::string>& allowedSources);
    // Completes (a new completion time) or reopens a live local task; no
    // revision check.
    TaskRecord setTaskCompleted(const std::string& taskId, const std::string& workspaceId, bool completed);
    // The calendar reference of an "md-calendar" task: trimmed, non-empty,
    // without "/" (invalidField "source_ref").
    TaskRecord updateTaskSourceRef(const std::string& taskId, const std::string& workspaceId,
                                   const std::string& sourceRef, std::int64_t expectedRevision);
    // Switch, anchor ("" clears) and offset (negative clears), each applied
    // only when given, in that order.
    TaskRecord updateTaskReminders(const std::string& taskId, const std::string& workspaceId,
                                   std::optional<bool> enabled, const std::optional<std::string>& anchor,
                                   std::optional<std::int64_t> offsetMinutes, std::int64_t expectedRevision);
    TaskRecord archiveTask(const std::string& taskId, const std::string& workspaceId, std::int64_t expectedRevision);
    // Also accepts a task that is not archived.
    TaskRecord restoreTask(const std::string& taskId, const std::string& workspaceId, std::int64_t expectedRevision);
    struct ManualOrder {
        std::string taskId;
        double order = 0;
    };
    // Writes the orders of live tasks in one transaction with one "reorder"
    // audit row and an outbox row per listed task; returns the tasks as
    // stored, in list order (taskNotFound for an id without a row).
    std::vector<TaskRecord> setTasksManualOrders(const std::vector<ManualOrder>& orders,
                                                 const std::string& workspaceId);

    // ---- Recurring completion (WriteGatewayRecurrence.cpp) ---------------
    struct CompletedAndNext {
        TaskRecord completed;
        TaskRecord next;
    };
    // Completes an open live local task and inserts its next instance (a new
    // local task from `nextFields`) in one transaction, with no history rows.
    // An already completed task is invalidField("status"), so two quick
    // completions never make two instances for one.
    CompletedAndNext completeTaskAndCreateNext(const std::string& taskId, const std::string& workspaceId,
                                               const TaskFields& nextFields);

    // ---- Tags and task-note links (TagWrites.cpp, TaskNoteLinks.cpp) -------
    // Each operation is one transaction; every tag, attachment or link row it
    // changes gets one pending outbox row and one audit row carrying the
    // row's graph payload ("create" for an inserted row, "update" for a
    // changed or revived one, "delete" for a soft delete). Rows are only ever
    // soft-deleted. A missing or deleted tag is invalidField("tag_id"); a
    // stale expected revision is revisionConflict(tag id).

    // Trims the name (invalidField("name") when nothing is left, before any
    // write). A name held by a soft-deleted tag revives that tag with the
    // given color; one held by a live tag fails on the unique name.
    TagRecord createTag(const std::string& name, const std::string& workspaceId,
                        const std::optional<std::string>& color = std::nullopt);
    // Renames a live tag. When a soft-deleted tag holds the new name, that
    // tag is revived (taking this tag's color) and this tag is merged into
    // it, so the entities keep a tag of the new name; the revived tag is
    // returned.
    TagRecord renameTag(const std::string& tagId, const std::string& workspaceId, const std::string& name,
                        std::int64_t expectedRevision);
    // Moves the source tag's live attachments to the target (soft-deleting
    // those the target already covers, reviving the target's deleted ones),
    // then soft-deletes the source. A tag merged into itself is
    // invalidField("new_name"). Returns the target.
    TagRecord mergeTag(const std::string& sourceTagId, const std::string& targetTagId, const std::string& workspaceId,
                       std::int64_t expectedRevision);
    // Soft-deletes the tag's live attachments, then the tag.
    void deleteTag(const std::string& tagId, const std::string& workspaceId, std::int64_t expectedRevision);
    // Idempotent; the entity must be a live local task or note (or a note of
    // a locally archivable source). Attaching again revives the same row.
    void attachTag(const std::string& tagId, const std::string& entityType, const std::string& entityId,
                   const std::string& workspaceId);
    void detachTag(const std::string& tagId, const std::string& entityType, const std::string& entityId,
                   const std::string& workspaceId);
    // The hand-made 'related' link from a live local task to a live local
    // note: created once, soft-deleted by unlink, revived by a later link.
    // Idempotent. The task is checked before the note (invalidField
    // "entity_id", then readOnlySource).
    void linkTaskNote(const std::string& taskId, const std::string& noteId, const std::string& workspaceId);
    void unlinkTaskNote(const std::string& taskId, const std::string& noteId, const std::string& workspaceId);

private:
    // ---- Shared write pattern of task writes (WriteGateway.cpp) ----------
    // The outbox says "create" and "delete" as the write does and "update"
    // for every other word; the audit row keeps the write's own word.
    static std::string outboxOperation(const std::string& operation);
    // Creation and the manual reorder audit first; other task writes queue
    // their outbox row first.
    enum class RecordOrder { auditFirst, outboxFirst };
    // The audit and outbox rows of one task write, with the task's payload.
    void recordTaskWrite(const TaskRecord& task, const std::string& operation, const std::string& now,
                         RecordOrder order);

    // The shared steps of a single-task change (WriteGatewayTaskUpdates.cpp):
    // load, source check, archived check (unless restoring), revision check
    // (when given), the change, row write, history, outbox and audit rows and
    // the note line sync, in one transaction.
    TaskRecord changeTask(const std::string& taskId, const std::string& workspaceId,
                          const std::set<std::string>& sources, bool reachArchived,
                          std::optional<std::int64_t> expectedRevision, const std::string& operation,
                          const std::function<void(TaskRecord&, const std::string&)>& change);

    std::shared_ptr<SQLiteTaskStore> store_;
    std::shared_ptr<const CorvelaneClock> clock_;
    std::shared_ptr<const NoteWriteHooks> noteHooks_;
};

}  // namespace corvelane
