// A smart list's tasks read through the store's filtered list with the
// matcher shown only the columns it reads must be exactly the tasks the
// matcher picks from whole records, in the list's order.
#include "core/services/SmartListMatcher.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreConnection.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace corvelane;

namespace {

using Ids = std::vector<std::string>;

// Keeps the order of the list, so comparing ids also checks how the store sorts.
Ids ids(const std::vector<TaskRecord>& tasks) {
    Ids out;
    for (const auto& task : tasks) out.push_back(task.id);
    return out;
}

// The directory comes first so that it outlives the store, and the connection reference comes last
// because it is taken from the store.
class SmartListListingTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't'), "
               "('other', 'O', 't', 't');");
        // id, status, priority, source, title, description, due, scheduled, deleted, purged, workspace
        struct Row {
            const char* id;
            const char* status;
            // Columns that may be null use SQLiteValue, so nullptr in a row is bound as null; the
            // plain strings are for columns that always have a value here.
            SQLiteValue priority;
            const char* source;
            const char* title;
            SQLiteValue description;
            SQLiteValue due;
            SQLiteValue scheduled;
            SQLiteValue deleted;
            SQLiteValue purged;
            const char* workspace;
        };
        // The purged and elsewhere tasks are open, high, dated and mention a bank, so they fit
        // many of the filters below. They would turn up in the results if the listing failed to
        // leave out purged tasks or other workspaces.
        const Row rows[] = {
            {"on-day", "open", "high", "local", "Call the bank", nullptr, "2025-03-01", nullptr, nullptr, nullptr, "w"},
            {"before", "open", "high", "ics", "Pay rent", "monthly BANK transfer", "2025-02-28", nullptr, nullptr,
             nullptr, "w"},
            {"after", "completed", "low", "local", "Write report", nullptr, "2025-03-02", nullptr, nullptr, nullptr,
             "w"},
            {"timed", "open", nullptr, "obsidian", "Dentist", nullptr, "2025-03-01T09:00", nullptr, nullptr, nullptr,
             "w"},
            {"scheduled", "open", "none", "local", "Garden", "caf\xC3\xA9 plans", nullptr, "2025-02-01", nullptr,
             nullptr, "w"},
            {"undated", "completed", nullptr, "ics", "Someday", nullptr, nullptr, nullptr, nullptr, nullptr, "w"},
            {"archived", "open", "high", "local", "Old bank call", nullptr, "2025-01-01", nullptr,
             "2025-01-05T00:00:00Z", nullptr, "w"},
            {"purged", "open", "high", "local", "Gone bank call", nullptr, "2025-01-01", nullptr,
             "2025-01-05T00:00:00Z", "2025-01-06T00:00:00Z", "w"},
            {"elsewhere", "open", "high", "local", "Other bank call", nullptr, "2025-01-01", nullptr, nullptr,
             nullptr, "other"},
        };
        int created = 0;
        for (const Row& row : rows) {
            // Gives each row its own creation time in table order, which is the order the expected
            // lists follow. The single digit has room for nine rows and there are nine; a tenth
            // would produce a malformed day.
            const std::string at = "2025-01-0" + std::to_string(++created) + "T00:00:00Z";
            db.run("insert into tasks (id, workspace_id, title, description, status, priority, due_at, "
                   "scheduled_at, source, created_at, updated_at, deleted_at, purged_at) "
                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                   {std::string(row.id), std::string(row.workspace), std::string(row.title), row.description,
                    std::string(row.status), row.priority, row.due, row.scheduled, std::string(row.source), at, at,
                    row.deleted, row.purged});
        }
    }
};

// Lists the tasks twice for each case, once with whole records shown to the matcher and once with
// only the columns it says it reads. If columnsRead left out a column that a criterion needs, the
// two lists could differ.
TEST_F(SmartListListingTest, ReadingOnlyTheTestedColumnsPicksWhatWholeRecordsPick) {
    auto filters = [](auto edit) {
        SmartListFilters f;
        edit(f);
        return f;
    };
    struct Case {
        const char* name;
        SmartListFilters filters;
        SmartListOperator op;
        // Both lists are in creation order, so archived, the seventh row, comes last wherever it
        // appears.
        Ids expected;          // without archived tasks
        Ids expectedArchived;  // with them
    };
    using Op = SmartListOperator;
    const std::vector<Case> cases = {
        {"no criteria", {}, Op::and_,
         {"on-day", "before", "after", "timed", "scheduled", "undated"},
         {"on-day", "before", "after", "timed", "scheduled", "undated", "archived"}},
        {"status", filters([](auto& f) { f.status = "completed"; }), Op::and_, {"after", "undated"},
         {"after", "undated"}},
        {"status in capitals", filters([](auto& f) { f.status = "Open"; }), Op::and_, {}, {}},
        {"priority none", filters([](auto& f) { f.priority = "none"; }), Op::and_, {"timed", "scheduled", "undated"},
         {"timed", "scheduled", "undated"}},
        {"source", filters([](auto& f) { f.source = "ics"; }), Op::and_, {"before", "undated"},
         {"before", "undated"}},
        {"text in title or description", filters([](auto& f) { f.text = "bank"; }), Op::and_,
         {"on-day", "before"}, {"on-day", "before", "archived"}},
        {"text outside ASCII", filters([](auto& f) { f.text = "CAF\xC3\x89"; }), Op::and_, {"scheduled"},
         {"scheduled"}},
        {"empty text", filters([](auto& f) { f.text = ""; }), Op::and_, {}, {}},
        {"due on or before the day", filters([](auto& f) { f.dueBefore = "2025-03-01"; }), Op::and_,
         {"on-day", "before", "scheduled"}, {"on-day", "before", "scheduled", "archived"}},
        {"due on or after the day", filters([](auto& f) { f.dueAfter = "2025-03-01"; }), Op::and_,
         {"on-day", "after", "timed"}, {"on-day", "after", "timed"}},
        {"both bounds", filters([](auto& f) {
             // The lower bound removes scheduled, whose date is weeks earlier. The upper bound
             // removes after and also timed, whose time of day sorts past the bare day.
             f.dueAfter = "2025-02-28";
             f.dueBefore = "2025-03-01";
         }),
         Op::and_, {"on-day", "before"}, {"on-day", "before"}},
        {"tag nobody carries", filters([](auto& f) { f.tag = "work"; }), Op::and_, {}, {}},
        {"tag or status", filters([](auto& f) {
             // No task has a tag here, so under or the result rests on the status alone.
             f.tag = "work";
             f.status = "completed";
         }),
         Op::or_, {"after", "undated"}, {"after", "undated"}},
        {"open and high", filters([](auto& f) {
             f.status = "open";
             f.priority = "high";
         }),
         Op::and_, {"on-day", "before"}, {"on-day", "before", "archived"}},
        {"priority or source", filters([](auto& f) {
             // Each criterion contributes one task: after through its low priority and timed
             // through its source.
             f.priority = "low";
             f.source = "obsidian";
         }),
         Op::or_, {"after", "timed"}, {"after", "timed"}},
        {"excluded ids alone", filters([](auto& f) { f.excludeTaskIds = {"on-day", "undated", "archived"}; }),
         Op::or_, {"before", "after", "timed", "scheduled"}, {"before", "after", "timed", "scheduled"}},
        {"excluded with criteria", filters([](auto& f) {
             // The text alone would pick on-day, before and archived; the exclusion then takes out
             // before.
             f.text = "bank";
             f.excludeTaskIds = {"before"};
         }),
         Op::and_, {"on-day"}, {"on-day", "archived"}},
    };
    // Tags are handed to the matcher separately and are not part of the task record, so an empty
    // set keeps these cases about columns.
    const std::set<std::string> noTags;
    for (const Case& c : cases) {
        for (bool archived : {false, true}) {
            // The same predicate serves both listings, so a difference between them can only come
            // from the columns that were read.
            auto test = [&](const TaskRecord& task) {
                return SmartListMatcher::matches(task, c.filters, noTags, c.op);
            };
            const auto whole = store.listTasks("w", archived, test);
            const auto narrow = store.listTasks("w", archived, SmartListMatcher::columnsRead(c.filters), test);
            // Compares complete records and not just ids, so the narrow listing must return full
            // rows even though its test saw partial ones.
            EXPECT_EQ(narrow, whole) << c.name << (archived ? " (archived)" : "");
            // Checks against the fixed lists as well, since two listings that are wrong in the
            // same way would still be equal.
            EXPECT_EQ(ids(narrow), archived ? c.expectedArchived : c.expected) << c.name;
        }
    }
}

TEST_F(SmartListListingTest, TheTestSeesOnlyTheColumnsItNamesAndTheListIsWhole) {
    std::vector<TaskRecord> seen;
    const auto listed =
        store.listTasks("w", false, {TaskColumn::status, TaskColumn::dueAt}, [&](const TaskRecord& task) {
            // Copies the record as the test sees it, for inspection after the listing has
            // finished.
            seen.push_back(task);
            return task.dueAt && *task.dueAt == "2025-03-02";
        });
    // Stops the test on a mismatch, because front() below needs a non-empty list.
    ASSERT_EQ(ids(listed), Ids({"after"}));
    // The task returned is the whole row.
    EXPECT_EQ(listed.front(), store.task("after", "w"));
    // The predicate is called for the six live tasks of the workspace, including the five it turns
    // down; archived, purged and foreign rows never reach it.
    ASSERT_EQ(seen.size(), 6u);
    for (const TaskRecord& task : seen) {
        EXPECT_EQ(task.id, "");
        EXPECT_EQ(task.title, "");
        EXPECT_EQ(task.source, "");
        // Several of the stored tasks have a priority, so an empty one here means that the column
        // was not read.
        EXPECT_FALSE(task.priority);
    }
    std::multiset<std::string> statuses;
    for (const TaskRecord& task : seen) statuses.insert(toRawValue(task.status));
    // A multiset ignores the order of the calls but keeps duplicates: after and undated are
    // completed and the other four are open.
    EXPECT_EQ(statuses, std::multiset<std::string>({"completed", "completed", "open", "open", "open", "open"}));

    // No column at all is a test of nothing but the row's turn.
    EXPECT_EQ(ids(store.listTasks("w", false, TaskColumnSet(), [](const TaskRecord&) { return true; })),
              ids(store.listTasks("w", false)));
    // An unknown status still fails the read when the test reads it.
    db.run("update tasks set status = 'Open' where id = 'on-day';");
    // The predicate accepts whatever it is given, so the error has to come from turning the stored
    // 'Open' into a status.
    EXPECT_THROW(store.listTasks("w", false, {TaskColumn::status}, [](const TaskRecord&) { return true; }),
                 SQLiteTaskStoreError);
}

// A set of columns prints in one fixed order, whatever order it was built in. The full set must
// equal the store's own column list, so a change to one requires the same change to the other.
TEST(TaskColumnSet, NamesTheStoreColumnsInTheReadersOrder) {
    EXPECT_EQ(TaskColumnSet::all().sqlList(), kTaskColumns);
    EXPECT_EQ(TaskColumnSet().sqlList(), "");
    // Location is named first and id second, yet id leads the result and location ends it.
    EXPECT_EQ((TaskColumnSet{TaskColumn::location, TaskColumn::id, TaskColumn::dueAt}).sqlList(),
              "id, due_at, location");
}

}  // namespace
