/*
 * Drives task writes through the gateway: field edits, parents, completion, reminders, archiving,
 * manual order and recurring tasks. Several of these calls take the revision the caller last saw,
 * and a successful write returns the task with a higher one, so the tests feed each returned
 * record or its revision into the next call. Refused writes go through one helper, which checks
 * the exact error and also that the audit, outbox and history tables gained no rows. Tasks from
 * other sources are made by creating a local task and then changing its source with SQL.
 */
#include "core/services/TaskSourceCatalog.h"
#include "core/store/RecurrencePolicy.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvelane;

namespace {

class TaskUpdateTest : public test::StoreTest {
protected:
    TaskUpdateTest() : StoreTest("2024-05-01T08:00:00Z") {}
    const std::string ws = "ws";

    TaskRecord local(const std::string& title = "Task") { return gateway.createTask(title, ws, "local"); }
    // The SQL update does not raise the revision, so the returned task is still at 0 and later
    // calls can pass that. It is read again because the record from local() still carries the old
    // source.
    TaskRecord withSource(const std::string& source) {
        TaskRecord task = local();
        db.run("update tasks set source = ? where id = ?;", {source, task.id});
        return store->task(task.id, ws);
    }
    std::int64_t count(const std::string& sql, const SQLiteValues& values = {}) { return db.int64(sql, values); }
    // One sum over the three tables is enough to notice a stray record, since a refused write
    // could only add rows.
    std::int64_t records() {
        return count("select count(*) from write_audit;") + count("select count(*) from sync_outbox;") +
               count("select count(*) from task_history_events;");
    }
    // The count is taken just before the body runs, so the body must hold nothing but the call
    // expected to fail; a successful write inside it would break the final comparison.
    template <typename Body>
    void expectError(const SQLiteTaskStoreError& expected, Body body) {
        std::int64_t before = records();
        try {
            body();
            ADD_FAILURE() << "expected " << expected.describe();
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, expected) << error.describe();
        }
        // EXPECT_EQ does not stop the function, so this check still runs when the error was the
        // wrong one or none came.
        EXPECT_EQ(records(), before) << "a refused write records nothing";
    }
    TaskFields fieldsOf(const TaskRecord& task) { return task.fields(); }
};

TEST_F(TaskUpdateTest, DateTextsAcceptedAndRefused) {
    TaskRecord task = local();
    // A day alone, minutes, seconds, a Z, a numeric offset and a fraction of a second are all
    // valid forms.
    const char* accepted[] = {"2024-05-01", "2024-05-01T09:30", "2024-05-01T09:30:00", "2024-05-01T09:30:00Z",
                              "2024-05-01T09:30:00+08:00", "2024-05-01T09:30:00.250Z"};
    for (const char* due : accepted) {
        TaskFields fields = fieldsOf(task);
        fields.dueAt = due;
        // The returned record replaces task, so the next round passes the raised revision. With
        // the old one, the second date would be refused as a conflict.
        task = gateway.updateTask(task.id, ws, fields, task.revision, TaskSourceCatalog::fieldEditableSources());
        // The date is stored exactly as given; nothing is added or converted to UTC.
        EXPECT_EQ(task.dueAt, std::optional<std::string>(due));
    }
    // In turn: a space for the T, month 13, a 30 February, a one-digit hour, an empty text, a
    // one-digit month, hour 24, and a dot with no digits after it. An empty text is therefore an
    // error, not a way to clear the date.
    const char* refused[] = {"2024-05-01 09:30", "2024-13-01", "2024-02-30", "2024-05-01T9:30", "", "2024-5-01",
                             "2024-05-01T24:00", "2024-05-01T09:30:00.Z"};
    for (const char* due : refused) {
        TaskFields fields = fieldsOf(task);
        fields.dueAt = due;
        expectError(SQLiteTaskStoreError::invalidField("due_at"), [&] {
            gateway.updateTask(task.id, ws, fields, task.revision, TaskSourceCatalog::fieldEditableSources());
        });
    }
    // With both dates bad, the error names start_at, which pins the order of the checks.
    TaskFields both = fieldsOf(task);
    both.startAt = "bad";
    both.dueAt = "bad";
    expectError(SQLiteTaskStoreError::invalidField("start_at"), [&] {
        gateway.updateTask(task.id, ws, both, task.revision, TaskSourceCatalog::fieldEditableSources());
    });
}

TEST_F(TaskUpdateTest, TitlePriorityAndRevisionChecks) {
    TaskRecord task = local();
    TaskFields fields = fieldsOf(task);
    // White space alone counts as no title. The revision passed is the right one, so nothing else
    // can cause the refusal.
    fields.title = " \n ";
    expectError(SQLiteTaskStoreError::invalidTaskTitle(),
                [&] { gateway.updateTask(task.id, ws, fields, 0, TaskSourceCatalog::fieldEditableSources()); });
    fields.title = "Renamed";
    // Priorities are case-sensitive: 'High' is refused here and 'high' is accepted below.
    fields.priority = "High";
    expectError(SQLiteTaskStoreError::invalidField("priority"),
                [&] { gateway.updateTask(task.id, ws, fields, 0, TaskSourceCatalog::fieldEditableSources()); });
    fields.priority = "high";
    // The fields are valid by now and the task is still at revision 0, so passing 5 leaves the
    // conflict as the sole reason to refuse.
    expectError(SQLiteTaskStoreError::revisionConflict(task.id),
                [&] { gateway.updateTask(task.id, ws, fields, 5, TaskSourceCatalog::fieldEditableSources()); });
    // Moved on an hour so that updated_at can be told from the creation time.
    clock->set("2024-05-01T09:00:00Z");
    TaskRecord updated = gateway.updateTask(task.id, ws, fields, 0, TaskSourceCatalog::fieldEditableSources());
    EXPECT_EQ(updated.revision, 1);
    EXPECT_EQ(updated.title, "Renamed");
    EXPECT_EQ(updated.updatedAt, "2024-05-01T09:00:00Z");
    EXPECT_EQ(store->task(task.id, ws), updated);
    EXPECT_EQ(count("select count(*) from sync_outbox where entity_id = ? and operation = 'update';", {task.id}), 1);
    EXPECT_EQ(count("select count(*) from write_audit where entity_id = ? and operation = 'update';", {task.id}), 1);
    // At least one, not exactly one: the update changed both title and priority, and the test
    // leaves open how many history events that makes.
    EXPECT_GE(count("select count(*) from task_history_events where task_id = ? and task_revision = 1;", {task.id}), 1);

    // The fields replace the stored ones as a set, so an empty optional clears the priority and
    // does not mean "leave as is".
    fields.priority.reset();
    EXPECT_EQ(gateway.updateTask(task.id, ws, fields, 1, TaskSourceCatalog::fieldEditableSources()).priority,
              std::nullopt);
}

TEST_F(TaskUpdateTest, ParentChecks) {
    TaskRecord a = local("A");
    TaskRecord b = local("B");
    TaskRecord calendar = withSource("md-calendar");
    TaskRecord archived = local("Z");
    archived = gateway.archiveTask(archived.id, ws, archived.revision);
    // The current revision is read from the store, so a stale one can't be what refuses a call.
    // When the update throws, the assignment does not happen and the caller's task stays as it
    // was.
    auto setParent = [&](TaskRecord& task, const std::string& parent) {
        TaskFields fields = task.fields();
        fields.parentId = parent;
        task = gateway.updateTask(task.id, ws, fields, store->task(task.id, ws).revision,
                                  TaskSourceCatalog::fieldEditableSources());
    };
    expectError(SQLiteTaskStoreError::invalidField("parent_id"), [&] { setParent(a, a.id); });
    // Puts B under A, so that the next call, A under B, would close a loop. It must be refused
    // like a task made its own parent.
    setParent(b, a.id);
    expectError(SQLiteTaskStoreError::invalidField("parent_id"), [&] { setParent(a, b.id); }) ;
    expectError(SQLiteTaskStoreError::invalidField("parent_id"), [&] { setParent(a, calendar.id); });
    expectError(SQLiteTaskStoreError::invalidField("parent_id"), [&] { setParent(a, archived.id); });
    // A parent that does not exist gives taskNotFound with the parent's id, unlike the unsuitable
    // parents above, which give invalidField.
    expectError(SQLiteTaskStoreError::taskNotFound("tsk_nobody"), [&] { setParent(a, "tsk_nobody"); });
}

TEST_F(TaskUpdateTest, SourceSetsAndArchivedTasks) {
    // Which sources may be written depends on the operation: completion refuses 'local-event',
    // reminder edits and archiving refuse 'apple-reminders', and setting a source reference
    // refuses a plain local task.
    TaskRecord event = withSource("local-event");
    expectError(SQLiteTaskStoreError::readOnlySource(), [&] { gateway.setTaskCompleted(event.id, ws, true); });
    TaskRecord reminders = withSource("apple-reminders");
    expectError(SQLiteTaskStoreError::readOnlySource(),
                [&] { gateway.updateTaskReminders(reminders.id, ws, true, std::nullopt, std::nullopt, 0); });
    expectError(SQLiteTaskStoreError::readOnlySource(), [&] { gateway.archiveTask(reminders.id, ws, 0); });
    TaskRecord plain = local();
    expectError(SQLiteTaskStoreError::readOnlySource(), [&] { gateway.updateTaskSourceRef(plain.id, ws, "x", 0); });
    expectError(SQLiteTaskStoreError::taskNotFound("tsk_missing"), [&] { gateway.setTaskCompleted("tsk_missing", ws, true); });

    TaskRecord archived = gateway.archiveTask(plain.id, ws, 0);
    EXPECT_TRUE(archived.deletedAt.has_value());
    // The two records name the same write differently: the audit says 'archive', while the outbox
    // carries it as an 'update'.
    EXPECT_EQ(count("select count(*) from write_audit where entity_id = ? and operation = 'archive';", {plain.id}), 1);
    EXPECT_EQ(count("select count(*) from sync_outbox where entity_id = ? and operation = 'update';", {plain.id}), 1);
    // Revision 1 is current after the archive, so this is not a conflict: to these calls an
    // archived task counts as not found.
    expectError(SQLiteTaskStoreError::taskNotFound(plain.id), [&] { gateway.archiveTask(plain.id, ws, 1); });
    expectError(SQLiteTaskStoreError::taskNotFound(plain.id), [&] { gateway.setTaskCompleted(plain.id, ws, true); });
    // Archiving moved the revision from 0 to 1, this restore makes it 2, and restoring the already
    // live task still writes and makes it 3.
    TaskRecord restored = gateway.restoreTask(plain.id, ws, 1);
    EXPECT_FALSE(restored.deletedAt.has_value());
    EXPECT_EQ(gateway.restoreTask(plain.id, ws, 2).revision, 3) << "restoring a live task succeeds";
}

TEST_F(TaskUpdateTest, CompletionReopenAndReminders) {
    TaskRecord task = local();
    clock->set("2024-05-02T10:00:00Z");
    // This call takes no revision, so the caller need not know the current one. The completion
    // time comes from the clock.
    TaskRecord done = gateway.setTaskCompleted(task.id, ws, true);
    EXPECT_EQ(done.status, TaskStatus::completed);
    EXPECT_EQ(done.completedAt, std::optional<std::string>("2024-05-02T10:00:00Z"));
    TaskRecord reopened = gateway.setTaskCompleted(task.id, ws, false);
    EXPECT_EQ(reopened.status, TaskStatus::open);
    EXPECT_EQ(reopened.completedAt, std::nullopt);
    EXPECT_EQ(count("select count(*) from task_history_events where task_id = ? and event_type = 'reopened';", {task.id}), 1);

    std::int64_t history = count("select count(*) from task_history_events;");
    // The reminder fields were never set, so three empty values change nothing. The write still
    // raises the revision but adds no history event.
    TaskRecord same = gateway.updateTaskReminders(task.id, ws, std::nullopt, std::nullopt, std::nullopt, reopened.revision);
    EXPECT_EQ(same.revision, reopened.revision + 1);
    EXPECT_EQ(count("select count(*) from task_history_events;"), history) << "nothing changed, no history";

    // An offset of 0 is a real value and must be kept as 0, not treated as unset.
    TaskRecord on = gateway.updateTaskReminders(task.id, ws, true, std::string("due"), 0, same.revision);
    EXPECT_EQ(on.reminderEnabled, std::optional<std::int64_t>(1));
    EXPECT_EQ(on.reminderOffsetMinutes, std::optional<std::int64_t>(0));
    // An empty anchor and a negative offset both clear their field; they are not refused as
    // invalid.
    TaskRecord cleared = gateway.updateTaskReminders(task.id, ws, std::nullopt, std::string(""), -5, on.revision);
    EXPECT_EQ(cleared.reminderAnchor, std::nullopt);
    EXPECT_EQ(cleared.reminderOffsetMinutes, std::nullopt);
    TaskRecord off = gateway.updateTaskReminders(task.id, ws, false, std::string("start"), 10, cleared.revision);
    EXPECT_EQ(off.reminderEnabled, std::optional<std::int64_t>(0));
    EXPECT_EQ(off.reminderAnchor, std::optional<std::string>("start")) << "anchor and offset apply after the switch";
    EXPECT_EQ(off.reminderOffsetMinutes, std::optional<std::int64_t>(10));

    TaskRecord calendar = withSource("md-calendar");
    expectError(SQLiteTaskStoreError::invalidField("source_ref"), [&] { gateway.updateTaskSourceRef(calendar.id, ws, "a/b", 0); });
    expectError(SQLiteTaskStoreError::invalidField("source_ref"), [&] { gateway.updateTaskSourceRef(calendar.id, ws, "  ", 0); });
    // The reference is stored without its surrounding spaces. Revision 0 is still right because
    // the two refused calls changed nothing.
    EXPECT_EQ(gateway.updateTaskSourceRef(calendar.id, ws, "  cal-1 ", 0).sourceRef, "cal-1");
}

TEST_F(TaskUpdateTest, ManualOrders) {
    // This has to come first: the total of zero records holds only while no task has been created.
    EXPECT_TRUE(gateway.setTasksManualOrders({}, ws).empty());
    EXPECT_EQ(records(), 0);
    TaskRecord a = local("A");
    TaskRecord b = local("B");
    TaskRecord archived = gateway.archiveTask(local("C").id, ws, 0);
    // Taken after the setup, whose own writes also fill the outbox.
    std::int64_t outboxBefore = count("select count(*) from sync_outbox;");
    // The good entry stands before the missing one, so an order already given to A would have to
    // be undone.
    expectError(SQLiteTaskStoreError::taskNotFound("tsk_none"),
                [&] { gateway.setTasksManualOrders({{a.id, 1.0}, {"tsk_none", 2.0}}, ws); });
    EXPECT_EQ(store->task(a.id, ws).manualOrder, std::nullopt) << "the whole reorder rolled back";
    // Neither the infinities nor NaN are usable orders. The bad value is again the second entry,
    // so A must come out untouched.
    for (double order : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        expectError(SQLiteTaskStoreError::invalidField("manual_order"),
                    [&] { gateway.setTasksManualOrders({{a.id, 1.0}, {b.id, order}}, ws); });
        EXPECT_EQ(store->task(a.id, ws).manualOrder, std::nullopt) << order;
    }
    EXPECT_EQ(count("select count(*) from sync_outbox;"), outboxBefore);

    // B is listed twice. The result has one task per entry, and tasks[0] already shows B's final
    // order 3.0, not the 1.5 of its own entry, so the results reflect the state after all entries
    // were applied.
    auto tasks = gateway.setTasksManualOrders({{b.id, 1.5}, {a.id, 2.5}, {archived.id, 0.5}, {b.id, 3.0}}, ws);
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(tasks[0].id, b.id);
    EXPECT_EQ(tasks[0].manualOrder, std::optional<double>(3.0));
    EXPECT_EQ(tasks[0].revision, b.revision + 2) << "a repeated id is written twice";
    EXPECT_EQ(tasks[2].revision, archived.revision) << "archived tasks are passed over";
    EXPECT_EQ(count("select count(*) from sync_outbox;"), outboxBefore + 4);
    // The whole call makes a single audit row, filed under the id of its first entry, with the
    // orders in the sequence given: A with 2.5 is at index 1. The last step() returning false
    // proves there is no second row.
    auto audit = db.prepare("select entity_id, payload_json from write_audit where operation = 'reorder';");
    ASSERT_TRUE(audit.step());
    EXPECT_EQ(audit.text(0), b.id);
    EXPECT_EQ(nlohmann::json::parse(audit.text(1))["orders"][1], (nlohmann::json{{"id", a.id}, {"manual_order", 2.5}}));
    EXPECT_FALSE(audit.step());
}

TEST_F(TaskUpdateTest, RecurringCompletionMakesOneInstancePerCompletion) {
    TaskRecord task = local("Water plants");
    TaskFields fields = task.fields();
    fields.dueAt = "2024-05-01";
    fields.recurrence = "FREQ=DAILY";
    fields.location = "Balcony";
    // This edit writes history itself, so the baseline below must be taken after it.
    task = gateway.updateTask(task.id, ws, fields, 0, TaskSourceCatalog::fieldEditableSources());
    std::int64_t history = count("select count(*) from task_history_events;");

    // The next instance is worked out from the task's fields and a time in Unix seconds. The
    // result is optional, hence the ASSERT before it is dereferenced.
    auto next = RecurrencePolicy::nextInstanceFields(task.fields(), 1714550400 /* 2024-05-01 08:00 UTC */);
    ASSERT_TRUE(next.has_value());
    clock->set("2024-05-01T12:00:00Z");
    auto pair = gateway.completeTaskAndCreateNext(task.id, ws, *next);
    // Completing raises the old task's revision by one, while the new instance starts at 0.
    EXPECT_EQ(pair.completed.revision, task.revision + 1);
    EXPECT_EQ(pair.completed.status, TaskStatus::completed);
    EXPECT_EQ(pair.completed.location, std::optional<std::string>("Balcony"));
    EXPECT_EQ(pair.next.revision, 0);
    // The location stays with the completed task and is not carried over to the new instance.
    EXPECT_EQ(pair.next.location, std::nullopt);
    EXPECT_EQ(pair.next.sourceRef, "Corvelane macOS");
    // The new task is its own external id, and its creation time equals the completion time of the
    // old one.
    EXPECT_EQ(pair.next.externalId, std::optional<std::string>(pair.next.id));
    EXPECT_EQ(pair.next.createdAt, pair.completed.completedAt.value());
    EXPECT_EQ(pair.next.dueAt, next->dueAt);
    EXPECT_EQ(store->task(pair.next.id, ws), pair.next);
    // Compared with the count taken before completing: neither the completion nor the new task
    // adds a history event.
    EXPECT_EQ(count("select count(*) from task_history_events;"), history) << "no history rows";

    // The same completion again (a double click) must not make a second instance.
    expectError(SQLiteTaskStoreError::invalidField("status"),
                [&] { gateway.completeTaskAndCreateNext(task.id, ws, *next); });
    // Two rows: the completed task and its one successor. The repeat was refused because the task
    // was no longer open.
    EXPECT_EQ(count("select count(*) from tasks where title = 'Water plants';"), 2);

    TaskRecord calendar = withSource("md-calendar");
    expectError(SQLiteTaskStoreError::readOnlySource(),
                [&] { gateway.completeTaskAndCreateNext(calendar.id, ws, *next); });
    // The new instance from above is still open and local, so the blank title of the fields for
    // its successor is all that can be refused.
    TaskFields blank = *next;
    blank.title = " ";
    expectError(SQLiteTaskStoreError::invalidTaskTitle(),
                [&] { gateway.completeTaskAndCreateNext(pair.next.id, ws, blank); });
}

}  // namespace
