// The page's batch task edit ("update_database_tasks") through the
// bridge-replay program on a seeded file: for each kind of edit, the reply
// row and what the file holds afterwards (the task row, its history events,
// its outbox and audit rows, the note whose line the task is, the number of
// tasks), and the refusals of ids the workspace's list does not hold
// (unknown, another workspace's, purged), which write nothing.
#include "BridgeFixture.h"
#include "app/bridge/NativeIntegrationStore.h"
#include "core/base/Clock.h"
#include "core/base/TaskSourceSets.h"
#include "core/services/PurgeAndReset.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/StoreConnection.h"
#include "core/store/WriteGateway.h"
#include "support/TestEngine.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace corvelane::test {
namespace {

using nlohmann::json;
using Event = std::pair<std::string, std::string>;  // event type, field name

constexpr const char* kMain = "wsp_batch";
constexpr const char* kOther = "wsp_elsewhere";

// Ids of the seeded tasks by role; the main workspace holds the most live
// tasks, so the program's bridge works on it.
using Seeded = std::map<std::string, std::string>;

Seeded seed(const std::string& path) {
    auto store = std::make_shared<SQLiteTaskStore>(path);
    auto clock = std::make_shared<SystemClock>();
    WriteGateway gateway(store, clock, standardNoteWriteHooks(*testEngine()));
    const auto& editable = TaskSourceCatalog::fieldEditableSources();
    Seeded ids;
    for (const char* role : {"plain", "status", "due", "first", "archived", "purged"}) {
        ids[role] = gateway.createTask(std::string("Seeded ") + role, kMain, "local").id;
    }
    TaskRecord recurring = gateway.createTask("Water the plants", kMain, "local");
    TaskFields fields;
    fields.title = recurring.title;
    fields.scheduledAt = "2025-03-01";
    fields.recurrence = "FREQ=DAILY";
    ids["recurring"] = gateway.updateTask(recurring.id, kMain, fields, recurring.revision, editable).id;

    const NoteRecord note = gateway.createNote("Errands", "- [ ] Call the printer\n", kMain, true, true);
    const auto lines = store->linkedTasks(note.id, kMain);
    EXPECT_EQ(lines.size(), 1u);
    if (!lines.empty()) ids["note"] = lines.front().id;
    ids["noteId"] = note.id;

    const TaskRecord archived = store->task(ids["archived"], kMain);
    gateway.archiveTask(archived.id, kMain, archived.revision);
    const TaskRecord purged = store->task(ids["purged"], kMain);
    gateway.archiveTask(purged.id, kMain, purged.revision);
    purgeReactArchivedEntity(*store, "tasks", "task", purged.id, kMain, *clock);
    ids["other"] = gateway.createTask("Seeded elsewhere", kOther, "local").id;
    return ids;
}

// What the file holds of one task: its row and the rows written about it.
struct Written {
    TaskRecord task;
    std::vector<Event> history;
    std::int64_t outbox = 0;
    std::int64_t audit = 0;
};

Written written(SQLiteTaskStore& store, const std::string& id, const std::string& workspace) {
    SQLiteDatabase& db = StoreConnection::of(store);
    Written result{store.task(id, workspace), {}, 0, 0};
    auto events = db.prepare(
        "select event_type, coalesce(field_name, '') from task_history_events where task_id = ? order by rowid;",
        {id});
    while (events.step()) result.history.emplace_back(events.text(0), events.text(1));
    result.outbox = db.int64("select count(*) from sync_outbox where entity_type = 'task' and entity_id = ?;", {id});
    result.audit = db.int64("select count(*) from write_audit where entity_type = 'task' and entity_id = ?;", {id});
    return result;
}

std::int64_t taskCount(SQLiteTaskStore& store) {
    return StoreConnection::of(store).int64("select count(*) from tasks;");
}

struct EditCase {
    std::string name;
    std::string target;  // the seeded role whose task is checked
    std::function<json(const Seeded&)> inputs;
    std::optional<std::string> error;  // the reply's error; absent: rows come back
    // With rows: the last row's title and status, the writes made (the
    // revision's rise), the history events added, in order.
    std::string title;
    std::string status;
    std::int64_t writes = 0;
    std::vector<Event> events;
    std::function<void(const Written&)> more;  // further checks of the row
};

void PrintTo(const EditCase& row, std::ostream* out) { *out << row.name; }

json edit(const Seeded& ids, const std::string& role, json fields) {
    fields["id"] = ids.at(role);
    return fields;
}

std::vector<EditCase> editCases() {
    return {
        {"TitleOnly", "plain", [](const Seeded& s) { return json::array({edit(s, "plain", {{"title", "Renamed"}})}); },
         std::nullopt, "Renamed", "open", 1, {{"updated", "title"}}, nullptr},
        {"Status", "status",
         [](const Seeded& s) {
             return json::array({edit(s, "status", {{"title", "Seeded status"}, {"status", "completed"}})});
         },
         std::nullopt, "Seeded status", "completed", 2, {{"completed", "status"}, {"updated", "completed_at"}},
         [](const Written& w) { EXPECT_TRUE(w.task.completedAt.has_value()); }},
        {"DueDate", "due",
         [](const Seeded& s) {
             return json::array({edit(s, "due", {{"title", "Seeded due"}, {"due_at", "2025-04-05"}})});
         },
         std::nullopt, "Seeded due", "open", 1, {{"updated", "due_at"}},
         [](const Written& w) { EXPECT_EQ(w.task.dueAt, "2025-04-05"); }},
        // Completing a recurring task from the page completes it and keeps
        // its rule and dates; no next instance is made here.
        {"RecurringCompleted", "recurring",
         [](const Seeded& s) {
             return json::array({edit(s, "recurring", {{"title", "Water the herbs"}, {"status", "completed"}})});
         },
         std::nullopt, "Water the herbs", "completed", 2,
         {{"updated", "title"}, {"completed", "status"}, {"updated", "completed_at"}},
         [](const Written& w) {
             EXPECT_EQ(w.task.recurrence, "FREQ=DAILY");
             EXPECT_EQ(w.task.scheduledAt, "2025-03-01");
         }},
        {"NoteTask", "note",
         [](const Seeded& s) { return json::array({edit(s, "note", {{"title", "Call the plumber"}})}); },
         std::nullopt, "Call the plumber", "open", 1, {{"updated", "title"}}, nullptr},
        // The second object fails; the first stays written.
        {"BatchStopsAtTheFailure", "first",
         [](const Seeded& s) {
             return json::array(
                 {edit(s, "first", {{"title", "First of two"}}), {{"id", "tsk_missing"}, {"title", "Lost"}}});
         },
         R"(invalidField("id"))", "First of two", "open", 1, {{"updated", "title"}}, nullptr},
        {"UnknownId", "plain",
         [](const Seeded&) { return json::array({{{"id", "tsk_missing"}, {"title", "Nobody"}}}); },
         R"(invalidField("id"))", "", "", 0, {}, nullptr},
        {"OtherWorkspace", "other",
         [](const Seeded& s) { return json::array({edit(s, "other", {{"title", "Not here"}})}); },
         R"(invalidField("id"))", "", "", 0, {}, nullptr},
        {"Purged", "purged",
         [](const Seeded& s) { return json::array({edit(s, "purged", {{"title", "Gone"}})}); },
         R"(invalidField("id"))", "", "", 0, {}, nullptr},
        // An archived task is in the list the edit reads, and the gateway
        // then refuses to change it.
        {"Archived", "archived",
         [](const Seeded& s) { return json::array({edit(s, "archived", {{"title", "Back"}})}); },
         "taskNotFound(", "", "", 0, {}, nullptr},
    };
}

class TaskBatchEditReplay : public ::testing::TestWithParam<EditCase> {};

TEST_P(TaskBatchEditReplay, RepliesAndWritesAsTheEditAsks) {
    const EditCase& row = GetParam();
    PrivateFolders folders;
    const std::string path = folders.dir().file("batch.sqlite3");
    ScopedEnvironment database(NativeIntegrationStore::kDatabasePathVariable, path);
    const Seeded ids = seed(path);
    const std::string& targetId = ids.at(row.target);
    const std::string targetWorkspace = row.target == "other" ? kOther : kMain;

    std::string noteBefore;
    Written before;
    std::int64_t tasksBefore = 0;
    {
        SQLiteTaskStore store(path);
        before = written(store, targetId, targetWorkspace);
        tasksBefore = taskCount(store);
        noteBefore = store.noteBody(ids.at("noteId"), kMain).bodyMarkdown;
    }

    const ReplayRun run =
        runBridgeReplay(message("e", "update_database_tasks", {{"inputs", row.inputs(ids)}}) + "\n", "", folders.dir());
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << run.errors;
    const auto reply = decodeReply(run.lines.front());
    ASSERT_TRUE(reply.has_value());

    SQLiteTaskStore store(path);
    const Written after = written(store, targetId, targetWorkspace);
    EXPECT_EQ(taskCount(store), tasksBefore);
    const std::string noteAfter = store.noteBody(ids.at("noteId"), kMain).bodyMarkdown;

    if (row.error) {
        ASSERT_TRUE(reply->error.has_value()) << reply->result.dump();
        EXPECT_NE(reply->error->find(*row.error), std::string::npos) << *reply->error;
        EXPECT_TRUE(reply->result.is_null() || reply->result == json::array()) << reply->result.dump();
    } else {
        ASSERT_FALSE(reply->error.has_value()) << *reply->error;
        ASSERT_TRUE(reply->result.is_array());
        ASSERT_EQ(reply->result.size(), row.inputs(ids).size());
        const json& last = reply->result.back();
        EXPECT_EQ(last["id"], targetId);
        EXPECT_EQ(last["title"], row.title);
        EXPECT_EQ(last["status"], row.status);
        EXPECT_EQ(last["revision"], after.task.revision);
        EXPECT_EQ(last["updated_at"], after.task.updatedAt);
    }

    // The writes the edit made, read off the file; none for a refusal
    // (the batch's failing second object included).
    EXPECT_EQ(after.task.revision - before.task.revision, row.writes);
    EXPECT_EQ(after.outbox - before.outbox, row.writes);
    EXPECT_EQ(after.audit - before.audit, row.writes);
    ASSERT_GE(after.history.size(), before.history.size());
    const std::vector<Event> added(after.history.begin() + static_cast<std::ptrdiff_t>(before.history.size()),
                                   after.history.end());
    EXPECT_EQ(added, row.events);
    if (row.writes > 0) {
        EXPECT_EQ(after.task.title, row.title);
        EXPECT_EQ(toRawValue(after.task.status), row.status);
    } else {
        EXPECT_EQ(after.task, before.task);
    }
    if (row.more) row.more(after);

    // The note whose line the task is follows its title; no other edit
    // touches the note.
    if (row.target == "note") {
        EXPECT_NE(noteAfter.find("Call the plumber"), std::string::npos) << noteAfter;
        EXPECT_EQ(noteAfter.find("Call the printer"), std::string::npos) << noteAfter;
    } else {
        EXPECT_EQ(noteAfter, noteBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, TaskBatchEditReplay, ::testing::ValuesIn(editCases()),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

}  // namespace
}  // namespace corvelane::test
