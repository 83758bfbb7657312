// Task writes through the dispatcher on a real store: how many writes each
// payload makes (read off the revision), the reply row and its affected
// item, the reminder coercions, the refusals that write nothing and the
// batch that keeps its earlier updates.
#include "ReadsFixture.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <gtest/gtest.h>

#include <optional>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Checks task writes by using the stored revision as a counter: a new task stands at 0 and each
// later write adds one, so the number tells how many separate writes a payload caused. Payloads go
// through the dispatcher, and the task is then read back from the store to compare with the reply.
// TaskCreateTable runs the create channels over many payloads; the plain tests cover updates,
// archiving, purging, batches and refusals. A failed create is undone as a whole, whereas a failed
// batch keeps the updates made before the failure.
class TaskWriteChannelTest : public ReadsTest {
protected:
    std::size_t taskCount() { return store->listTasks(workspace, true).size(); }
    // Takes the whole payload, because the batch channel also reads "inputs" from the top level.
    // Only the error's case is returned, so a match does not tell which field was refused; nullopt
    // means the call was accepted.
    std::optional<SQLiteTaskStoreError::Case> failure(const std::string& channel, const json& payload) {
        try {
            call(channel, payload);
        } catch (const SQLiteTaskStoreError& error) {
            return error.errorCase();
        }
        return std::nullopt;
    }
};

// One create payload with the revision, title and reminder flag the stored task must end up with.
struct CreateCase {
    const char* name;
    const char* channel;
    json input;
    std::int64_t revision;  // writes made minus one
    const char* title;
    // Absent means the column stays null, which is distinct from a stored 0 for off.
    std::optional<std::int64_t> reminderEnabled;
};
void PrintTo(const CreateCase& row, std::ostream* out) { *out << row.name; }

class TaskCreateTable : public TaskWriteChannelTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(TaskCreateTable, MakesTheWritesTheKeysAskFor) {
    const auto& row = GetParam();
    json reply = call(row.channel, {{"input", row.input}});
    // Reading the task by the reply's id proves that the id is real and that the row lies in this
    // workspace.
    const TaskRecord task = store->task(reply["id"].get<std::string>(), workspace);
    EXPECT_EQ(task.revision, row.revision);
    EXPECT_EQ(task.title, row.title);
    EXPECT_EQ(task.reminderEnabled, row.reminderEnabled);
    ASSERT_EQ(reply["affected"].size(), 1u);
    EXPECT_EQ(reply["affected"][0]["entity_type"], "task");
    EXPECT_EQ(reply["affected"][0]["id"], task.id);
    EXPECT_EQ(reply["affected"][0]["archived"], false);
    // The affected item carries the row itself, so its title must already be the final one,
    // including the default title of a task made from a message.
    EXPECT_EQ(reply["affected"][0]["row"]["title"], row.title);
    EXPECT_EQ(reply["workspace_id"], workspace);
}

// FieldAndReminder shows the counting: creation gives 0, the due date 1 and the reminder 2. A null
// reminder causes no write, but an empty array does cause one and still stores null. Text is
// compared exactly, so "false" gives 0 while "False" counts as true and gives 1; empty text gives
// 0 and the number 2 gives 1. For tasks made from a message, a missing and an empty title both
// fall back to the default.
INSTANTIATE_TEST_SUITE_P(
    Payloads, TaskCreateTable,
    ::testing::Values(
        CreateCase{"TitleOnly", "create_database_task", {{"title", "A"}}, 0, "A", std::nullopt},
        CreateCase{"WithField", "create_database_task", {{"title", "A"}, {"location", "here"}}, 1, "A", std::nullopt},
        CreateCase{"FieldAndReminder", "create_database_task",
                   {{"title", "A"}, {"due_at", "2026-01-02"}, {"reminder_enabled", true}}, 2, "A", 1},
        CreateCase{"NullReminderIsNoWrite", "create_database_task", {{"title", "A"}, {"reminder_enabled", nullptr}},
                   0, "A", std::nullopt},
        CreateCase{"TextFalse", "create_database_task", {{"title", "A"}, {"reminder_enabled", "false"}}, 1, "A", 0},
        CreateCase{"TextFalseCapitalIsTrue", "create_database_task", {{"title", "A"}, {"reminder_enabled", "False"}},
                   1, "A", 1},
        CreateCase{"NumberTwo", "create_database_task", {{"title", "A"}, {"reminder_enabled", 2}}, 1, "A", 1},
        CreateCase{"EmptyText", "create_database_task", {{"title", "A"}, {"reminder_enabled", ""}}, 1, "A", 0},
        CreateCase{"ArrayPassesNothing", "create_database_task", {{"title", "A"}, {"reminder_enabled", json::array()}},
                   1, "A", std::nullopt},
        CreateCase{"FromMessageNoTitle", "create_database_task_from_message", json::object(), 0, "来自消息",
                   std::nullopt},
        CreateCase{"FromMessageEmptyTitle", "create_database_task_from_message", {{"title", ""}}, 0, "来自消息",
                   std::nullopt},
        CreateCase{"FromMessageKeepsTitle", "create_database_task_from_message", {{"title", "Mine"}}, 0, "Mine",
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskWriteChannelTest, CreateRefusalsWriteNothing) {
    using Case = SQLiteTaskStoreError::Case;
    // A missing title and one of spaces only are refused alike.
    EXPECT_EQ(failure("create_database_task", {{"input", json::object()}}), Case::invalidTaskTitle);
    EXPECT_EQ(failure("create_database_task", {{"input", {{"title", "   "}}}}), Case::invalidTaskTitle);
    // The gateway alone can create an "ics" task, as UpdateRefusals does, but this payload with a
    // location is refused as read-only.
    EXPECT_EQ(failure("create_database_task", {{"input", {{"title", "A"}, {"source", "ics"}, {"location", "x"}}}}),
              Case::readOnlySource);
    // Covers all three refusals at once, so not even a bare task without its fields may remain.
    EXPECT_EQ(taskCount(), 0u);
}

// The field write, the second of a create's writes, refuses a value: the
// creation before it goes too, with its outbox, audit and history rows, so
// the page's retry makes one task, not two.
TEST_F(TaskWriteChannelTest, AFailedCreateLeavesNothingBehind) {
    // Each payload would pass as a plain creation and is refused for one field value. The second
    // also asks for a reminder, and the third relies on the default title and fails on month 13.
    const struct {
        const char* channel;
        json input;
        const char* field;
    } cases[] = {
        {"create_database_task", {{"title", "X"}, {"due_at", "garbage"}}, "due_at"},
        {"create_database_task", {{"title", "X"}, {"priority", "urgent"}, {"reminder_enabled", true}}, "priority"},
        {"create_database_task_from_message", {{"scheduled_at", "2026-13-40"}}, "scheduled_at"},
    };
    // Adds up the rows of the four tables a create writes to. A create only adds rows, so a
    // leftover in any of them raises the sum and cannot be hidden by another table.
    const auto rows = [&] {
        return StoreConnection::of(*store).int64("select (select count(*) from tasks) + (select count(*) from sync_outbox) + "
                                       "(select count(*) from write_audit) + "
                                       "(select count(*) from task_history_events);");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Taken anew for each case, so a leftover is reported against the payload that caused it.
        const auto before = rows();
        try {
            call(c.channel, {{"input", c.input}});
            ADD_FAILURE() << "the create was not refused";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, SQLiteTaskStoreError::invalidField(c.field));
        }
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(taskCount(), 0u);
    }
    // The retry with a good value: one task, with both writes on its revision.
    json reply = call("create_database_task", {{"input", {{"title", "X"}, {"due_at", "2026-01-02"}}}});
    ASSERT_EQ(taskCount(), 1u);
    EXPECT_EQ(store->task(reply["id"].get<std::string>(), workspace).revision, 1);
}

TEST_F(TaskWriteChannelTest, UpdateMergesAndWritesInOrder) {
    // Creation leaves revision 0 and the gateway update raises it to 1; the channel's four writes
    // then bring it to 5.
    TaskRecord task = gateway->createTask("A", workspace, "local");
    // The fields are filled by position, with the ninth as the location, so a change to the member
    // order of TaskFields would silently shift these values. The returned record replaces the old
    // one to keep its revision current.
    task = gateway->updateTask(task.id, workspace, {"A", "keep", "high", {}, {}, {}, {}, {}, "there"}, task.revision,
                               {"local"});
    // One payload mixes keys that set, keep and clear. It also touches all four kinds of write, so
    // the revision shows that each was made exactly once.
    json reply = call("update_database_task", {{"input",
                                                {{"id", task.id},
                                                 {"title", "B"},
                                                 {"description", ""},
                                                 {"priority", nullptr},
                                                 {"location", ""},
                                                 {"status", "completed"},
                                                 {"reminder_offset_minutes", "15"},
                                                 {"manual_order", 3.5}}}});
    const TaskRecord stored = store->task(task.id, workspace);
    EXPECT_EQ(stored.title, "B");
    // Empty text for the description and null for the priority leave the stored values alone.
    EXPECT_EQ(stored.description, "keep");
    EXPECT_EQ(stored.priority, "high");
    // Empty text for the location clears it, unlike the description above.
    EXPECT_EQ(stored.location, std::nullopt);
    EXPECT_EQ(stored.status, TaskStatus::completed);
    // The offset arrived as the text "15" and is stored as a number.
    EXPECT_EQ(stored.reminderOffsetMinutes, 15);
    // fields, status, reminders and order: four writes after the two above.
    EXPECT_EQ(stored.revision, task.revision + 4);
    EXPECT_EQ(reply["affected"][0]["id"], task.id);
}

TEST_F(TaskWriteChannelTest, UpdateRefusals) {
    using Case = SQLiteTaskStoreError::Case;
    // Made through the gateway, since the test needs a stored task whose source forbids edits.
    const TaskRecord ics = gateway->createTask("I", workspace, "ics");
    EXPECT_EQ(failure("update_database_task", {{"input", {{"id", "tsk_none"}, {"title", "B"}}}}),
              Case::invalidField);
    EXPECT_EQ(failure("update_database_task", {{"input", {{"id", ics.id}, {"title", "B"}}}}), Case::readOnlySource);
    // Still at the creation's revision, so the refused edit wrote nothing.
    EXPECT_EQ(store->task(ics.id, workspace).revision, 0);
}

TEST_F(TaskWriteChannelTest, ArchiveRestoreAndPurge) {
    const TaskRecord task = gateway->createTask("A", workspace, "local");
    json archived = call("archive_database_task", {{"input", {{"id", task.id}}}});
    // Archived and deleted are separate flags in the affected item; archiving sets only the first.
    EXPECT_EQ(archived["affected"][0]["archived"], true);
    EXPECT_EQ(archived["affected"][0]["deleted"], false);
    json restored = call("restore_database_task", {{"input", {{"id", task.id}}}});
    EXPECT_EQ(restored["affected"][0]["archived"], false);
    EXPECT_EQ(failure("archive_database_task", {{"input", {{"id", "tsk_none"}}}}),
              SQLiteTaskStoreError::Case::invalidField);
    // A live task cannot be purged; an archived one can.
    EXPECT_TRUE(failure("purge_database_task", {{"input", {{"id", task.id}}}}));
    // The task was restored above, so it has to be archived again before the purge is accepted.
    call("archive_database_task", {{"input", {{"id", task.id}}}});
    call("purge_database_task", {{"input", {{"id", task.id}}}});
    // The purged task is gone, so a second purge is refused. Only the fact of a refusal is
    // checked, not its case.
    EXPECT_TRUE(failure("purge_database_task", {{"input", {{"id", task.id}}}}));
}

TEST_F(TaskWriteChannelTest, BatchKeepsTheUpdatesBeforeItsFailure) {
    const TaskRecord first = gateway->createTask("A", workspace, "local");
    // The list may also sit under "input". An object with nothing but an id is skipped and adds no
    // row to the reply.
    EXPECT_EQ(call("update_database_tasks", {{"input", {{"inputs", json::array({{{"id", first.id}}})}}}}),
              json::array());
    // Inputs that are not a list give an empty reply and no error.
    EXPECT_EQ(call("update_database_tasks", {{"inputs", "x"}}), json::array());
    // The objects are handled in order: the first is written, then the unknown id throws. The
    // caller gets the error and no rows, although title B stays in the store.
    EXPECT_EQ(failure("update_database_tasks",
                      {{"inputs", json::array({{{"id", first.id}, {"title", "B"}}, {{"id", "tsk_none"}, {"title", "C"}}})}}),
              SQLiteTaskStoreError::Case::invalidField);
    EXPECT_EQ(store->task(first.id, workspace).title, "B");
    json rows = call("update_database_tasks", {{"inputs", json::array({{{"id", first.id}, {"title", "D"}}})}});
    // Stops the test here if the reply is empty, since the next line reads its first row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["title"], "D");
}

TEST_F(TaskWriteChannelTest, CustomersAndMessagesPassTheInputThrough) {
    json customer = call("create_database_customer", {{"input", {{"display_name", "Ann"}}}});
    ASSERT_TRUE(customer.contains("id"));
    // A blank name reaches the store's own check and comes back as its error, as do the unknown
    // sender type and the unknown customer id below.
    EXPECT_EQ(failure("create_database_customer", {{"input", {{"display_name", " "}}}}),
              SQLiteTaskStoreError::Case::invalidField);
    EXPECT_EQ(failure("create_database_message", {{"input", {{"sender_type", "robot"}}}}),
              SQLiteTaskStoreError::Case::invalidField);
    EXPECT_EQ(failure("archive_database_customer", {{"input", {{"id", "cus_none"}}}}),
              SQLiteTaskStoreError::Case::invalidField);
}

}  // namespace
}  // namespace corvelane::test
