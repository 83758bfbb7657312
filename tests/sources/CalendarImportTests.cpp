// The import of pulled reminders and events into a real store file: each
// situation of the import's effects on whole rows, and what it never writes.
#include "app/sources/calendar/AppleSourceGateway.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/sync/SyncV1Change.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace corvelane {
namespace {

// Imports lists of reminder and event records into a SQLite store file and then compares the task
// rows read back from it. The fixture holds one store and one settable clock, so a test can
// import, move the clock and import again, and the timestamps and revision show whether a row was
// written. Successive imports act on the same rows: each non-empty pull is taken as the full
// current state of its source, and what it lacks is soft-deleted unless the caller asks to keep
// it. Some tests go round the store with a second SQLite connection, to count rows or to set a
// column directly.
const char* const kWorkspace = "ws_calendar";

class CalendarImport : public ::testing::Test {
protected:
    CalendarImport() : store_(std::make_unique<SQLiteTaskStore>(dir_.file("store.sqlite3"))) {}

    TaskRecord task(const std::string& id) { return store_->task(id, kWorkspace); }
    // Vanished tasks are soft-deleted by default here, so a test that leaves an earlier item out
    // of a later call also deletes its task.
    AppleImportCounts reminders(const std::vector<AppleReminderRecord>& records,
                                AppleVanishedTasks vanished = AppleVanishedTasks::softDelete) {
        return AppleSourceGateway::importReminders(records, kWorkspace, *store_, clock_, vanished);
    }
    AppleImportCounts events(const std::vector<AppleCalendarRecord>& records,
                             AppleVanishedTasks vanished = AppleVanishedTasks::softDelete) {
        return AppleSourceGateway::importCalendarEvents(records, kWorkspace, *store_, clock_, vanished);
    }
    // Counts through a separate read-only connection to the same file. The table name is joined
    // into the statement because SQLite cannot bind an identifier as a parameter.
    std::int64_t count(const std::string& table) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(dir_.file("store.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, ("select count(*) from " + table).c_str(), -1, &statement, nullptr);
        // Stays -1 if the query yields no row, for example when the table does not exist. A check
        // for 0 then fails and does not pass by accident.
        std::int64_t rows = -1;
        if (sqlite3_step(statement) == SQLITE_ROW) rows = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }
    // What an earlier sync of the task could have added: fields the calendar
    // does not know.
    void addUserFields(const TaskRecord& base) {
        // The payload repeats the row's imported fields and raises the revision by one, so the
        // remote change counts as the next version of the same task and only the last four fields
        // are new.
        JSONValue::Object payload{
            {"id", JSONValue::string(base.id)},
            {"workspace_id", JSONValue::string(kWorkspace)},
            {"title", JSONValue::string(base.title)},
            {"status", JSONValue::string(toRawValue(base.status))},
            {"source", JSONValue::string(base.source)},
            {"source_ref", JSONValue::string(base.sourceRef)},
            {"created_at", JSONValue::string(base.createdAt)},
            {"updated_at", JSONValue::string(base.updatedAt)},
            {"revision", JSONValue::number(static_cast<double>(base.revision + 1))},
            {"due_at", base.dueAt ? JSONValue::string(*base.dueAt) : JSONValue::null()},
            {"external_id", JSONValue::string(base.id)},
            {"description", JSONValue::string("call before noon")},
            {"location", JSONValue::string("office")},
            {"priority", JSONValue::string("high")},
            {"scheduled_at", JSONValue::string("2026-01-05T08:00:00Z")},
        };
        store_->applyRemote(SyncV1Change{"task", base.id, "upsert", payload, std::nullopt}, kWorkspace);
    }

    // Must stay declared before store_: the store is opened on a path inside this directory, and
    // members are destroyed in reverse order, so the store goes before its directory does.
    test::TempDir dir_;
    std::unique_ptr<SQLiteTaskStore> store_;
    FixedClock clock_{"2026-01-01T10:00:00Z"};
};

TEST_F(CalendarImport, NewItemsBecomeWholeRowsWithoutOutboxAuditOrHistory) {
    reminders({{"r1", "Inbox", "Call", false, "2026-01-02T03:04:05Z"}, {"r2", "Home", "Shop", true, std::nullopt}});
    events({{"e1", "Work", "Standup", "2026-03-01T09:00:00Z", "2026-03-01T09:15:00Z"}});

    TaskRecord open = task("r1");
    // The whole record is compared, so a field the import sets by mistake fails the test even if
    // nobody thought to check it.
    TaskRecord expected;
    expected.id = "r1";
    expected.workspaceId = kWorkspace;
    expected.title = "Call";
    expected.status = TaskStatus::open;
    expected.source = "apple-reminders";
    expected.sourceRef = "Inbox";
    expected.createdAt = "2026-01-01T10:00:00Z";
    expected.updatedAt = "2026-01-01T10:00:00Z";
    expected.revision = 0;
    expected.dueAt = "2026-01-02T03:04:05Z";
    expected.externalId = "r1";
    // The order and reminder settings are copied from the row under test, which leaves them out of
    // the comparison.
    expected.manualOrder = open.manualOrder;
    expected.reminderEnabled = open.reminderEnabled;
    expected.reminderAnchor = open.reminderAnchor;
    expected.reminderOffsetMinutes = open.reminderOffsetMinutes;
    EXPECT_EQ(open, expected);

    TaskRecord done = task("r2");
    EXPECT_EQ(done.status, TaskStatus::completed);
    // The pulled record says that the reminder is completed but not when, so the time of the
    // import is used.
    EXPECT_EQ(done.completedAt, "2026-01-01T10:00:00Z");
    EXPECT_EQ(done.dueAt, std::nullopt);

    TaskRecord event = task("e1");
    EXPECT_EQ(event.source, "apple-calendar");
    EXPECT_EQ(event.status, TaskStatus::open);
    EXPECT_EQ(event.sourceRef, "Work");
    // An event's start becomes startAt and its end becomes dueAt.
    EXPECT_EQ(event.startAt, "2026-03-01T09:00:00Z");
    EXPECT_EQ(event.dueAt, "2026-03-01T09:15:00Z");

    // Imported rows leave no trace in the tables for outgoing changes, audit or history.
    EXPECT_EQ(count("sync_outbox"), 0);
    EXPECT_EQ(count("write_audit"), 0);
    EXPECT_EQ(count("task_history_events"), 0);
}

TEST_F(CalendarImport, UnchangedItemWritesNothing) {
    reminders({{"r1", "Inbox", "Call", true, "2026-01-02T03:04:05Z"}});
    TaskRecord first = task("r1");
    // The clock moves on between two equal imports, so a needless rewrite would show in updatedAt
    // and make the records differ.
    clock_.set("2026-01-02T10:00:00Z");
    reminders({{"r1", "Inbox", "Call", true, "2026-01-02T03:04:05Z"}});
    EXPECT_EQ(task("r1"), first);
}

TEST_F(CalendarImport, ChangedItemRewritesImportedFieldsAndKeepsTheUsersOwn) {
    reminders({{"r1", "Inbox", "Call", false, "2026-01-02T03:04:05Z"}});
    addUserFields(task("r1"));
    TaskRecord before = task("r1");
    // New rows start at revision 0 and the simulated sync makes it 1. The expected 2 further down
    // depends on this, so the test stops here if it does not hold.
    ASSERT_EQ(before.revision, 1);

    clock_.set("2026-01-03T10:00:00Z");
    reminders({{"r1", "Errands", "Call the bank", true, std::nullopt}});
    TaskRecord after = task("r1");
    EXPECT_EQ(after.title, "Call the bank");
    EXPECT_EQ(after.sourceRef, "Errands");
    EXPECT_EQ(after.status, TaskStatus::completed);
    EXPECT_EQ(after.completedAt, "2026-01-03T10:00:00Z");
    EXPECT_EQ(after.dueAt, std::nullopt);
    EXPECT_EQ(after.revision, 2);
    EXPECT_EQ(after.updatedAt, "2026-01-03T10:00:00Z");
    EXPECT_EQ(after.createdAt, before.createdAt);
    // These four fields come from the sync and are not part of a reminder record, so the import
    // must carry them over when it rewrites the row.
    EXPECT_EQ(after.description, "call before noon");
    EXPECT_EQ(after.location, "office");
    EXPECT_EQ(after.priority, "high");
    EXPECT_EQ(after.scheduledAt, "2026-01-05T08:00:00Z");

    // The first completion time stays; reopening clears it.
    clock_.set("2026-01-04T10:00:00Z");
    // The title gains an exclamation mark so that the row really is rewritten. With an unchanged
    // item, the kept completion time would prove nothing.
    reminders({{"r1", "Errands", "Call the bank!", true, std::nullopt}});
    EXPECT_EQ(task("r1").completedAt, "2026-01-03T10:00:00Z");
    reminders({{"r1", "Errands", "Call the bank!", false, std::nullopt}});
    EXPECT_EQ(task("r1").status, TaskStatus::open);
    EXPECT_EQ(task("r1").completedAt, std::nullopt);
}

TEST_F(CalendarImport, VanishedItemIsSoftDeletedAndComesBack) {
    events({{"e1", "Work", "A", "2026-03-01T09:00:00Z", "2026-03-01T09:00:00Z"},
            {"e2", "Work", "B", "2026-03-02T09:00:00Z", "2026-03-02T09:00:00Z"}});
    reminders({{"r1", "Inbox", "Keep", false, std::nullopt}});

    clock_.set("2026-01-05T10:00:00Z");
    // e2 is missing from this pull and is soft-deleted: the row stays, with deletedAt set and the
    // revision raised from 0 to 1. r1 is missing too, but it belongs to the reminders.
    events({{"e1", "Work", "A", "2026-03-01T09:00:00Z", "2026-03-01T09:00:00Z"}});
    TaskRecord gone = task("e2");
    EXPECT_EQ(gone.deletedAt, "2026-01-05T10:00:00Z");
    EXPECT_EQ(gone.updatedAt, "2026-01-05T10:00:00Z");
    EXPECT_EQ(gone.revision, 1);
    EXPECT_EQ(task("r1").deletedAt, std::nullopt) << "another source's task was deleted";

    // An empty pull touches nothing.
    events({});
    EXPECT_EQ(task("e1").deletedAt, std::nullopt);

    clock_.set("2026-01-06T10:00:00Z");
    // e2 is back and its row is revived, not created anew, so the revision goes on to 2. The same
    // pull lacks e1, which is now deleted in turn.
    events({{"e2", "Work", "B", "2026-03-02T09:00:00Z", "2026-03-02T09:00:00Z"}});
    TaskRecord back = task("e2");
    EXPECT_EQ(back.deletedAt, std::nullopt);
    EXPECT_EQ(back.revision, 2);
    EXPECT_EQ(task("e1").deletedAt, "2026-01-06T10:00:00Z");
}

TEST_F(CalendarImport, CountsSayWhatWasCreatedAndWhatChanged) {
    const AppleReminderRecord call{"r1", "Inbox", "Call", false, std::nullopt};
    const AppleReminderRecord shop{"r2", "Inbox", "Shop", false, std::nullopt};
    // The first number counts created tasks, the second changed ones.
    EXPECT_EQ(reminders({call, shop}), (AppleImportCounts{2, 0}));
    EXPECT_EQ(reminders({call, shop}), (AppleImportCounts{0, 0})) << "a second import of the same items";
    AppleReminderRecord renamed = shop;
    renamed.title = "Shop for dinner";
    const AppleReminderRecord post{"r3", "Inbox", "Post", false, std::nullopt};
    // One of each: r3 is new, r2 has a new title, and r1 is unchanged and not counted.
    EXPECT_EQ(reminders({call, renamed, post}), (AppleImportCounts{1, 1}));
    // A vanished item's soft deletion is no change of an imported item.
    EXPECT_EQ(reminders({call, renamed}), (AppleImportCounts{0, 0}));
    EXPECT_TRUE(task("r3").deletedAt.has_value());
    // r3 still has its soft-deleted row, so its return counts as a change and not as a creation.
    EXPECT_EQ(reminders({call, renamed, post}), (AppleImportCounts{0, 1})) << "a restored task is a changed one";
}

TEST_F(CalendarImport, KeptVanishedTasksStayAsTheyAre) {
    events({{"e1", "Work", "A", "2026-03-01T09:00:00Z", "2026-03-01T09:00:00Z"},
            {"e2", "Work", "B", "2026-03-02T09:00:00Z", "2026-03-02T09:00:00Z"}});
    const TaskRecord kept = task("e2");
    clock_.set("2026-01-05T10:00:00Z");
    EXPECT_EQ(events({{"e1", "Work", "A2", "2026-03-01T09:00:00Z", "2026-03-01T09:00:00Z"}}, AppleVanishedTasks::keep),
              (AppleImportCounts{0, 1}));
    // The whole row is compared, so keeping also means that the revision and updatedAt stay. The
    // item that was pulled is still updated as usual.
    EXPECT_EQ(task("e2"), kept);
    EXPECT_EQ(task("e1").title, "A2");
}

TEST_F(CalendarImport, TaskOfAnotherSourceStopsTheImportBeforeAnyDeletion) {
    events({{"e1", "Work", "A", "2026-03-01T09:00:00Z", "2026-03-01T09:00:00Z"}});
    reminders({{"r9", "Inbox", "Other", false, std::nullopt}});
    try {
        // e1 is missing from this pull and would be soft-deleted if the import got that far. That
        // it survives shows that the clash ends the import before the deletion step.
        events({{"r9", "Work", "Clash", "2026-03-01T09:00:00Z", "2026-03-01T09:00:00Z"}});
        FAIL() << "an item took over a task of another source";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::invalidField("external_id"));
    }
    EXPECT_EQ(task("e1").deletedAt, std::nullopt);
    EXPECT_EQ(task("r9").title, "Other");
}

// Ids the source does not hold are checked against the other sources in
// batches; a clash far into a large first pull must stop it all the same.
TEST_F(CalendarImport, TaskOfAnotherSourceIsFoundFarIntoALargePull) {
    reminders({{"clash", "Inbox", "Other", false, std::nullopt}});
    std::vector<AppleCalendarRecord> pull;
    for (int i = 0; i < 1200; ++i) {
        pull.push_back({"e" + std::to_string(i), "Work", "Event", "2026-03-01T09:00:00Z", "2026-03-01T10:00:00Z"});
    }
    // Replaces e1100, so 1100 valid items come before the clash. It thus lies well beyond the
    // start of the pull, where a check of just the first ids would miss it.
    pull[1100].id = "clash";
    EXPECT_THROW(events(pull), SQLiteTaskStoreError);
    EXPECT_EQ(task("clash").title, "Other");
    EXPECT_EQ(task("clash").source, "apple-reminders");
    // The import is not rolled back as a whole: e1099, the last item before the clash, is already
    // stored.
    EXPECT_EQ(task("e1099").title, "Event") << "the rows before the clash are kept";
}

TEST_F(CalendarImport, PurgedTaskIsNeitherRecreatedNorDeletedAgain) {
    events({{"e1", "Work", "A", "2026-03-01T09:00:00Z", "2026-03-01T09:00:00Z"},
            {"e2", "Work", "B", "2026-03-02T09:00:00Z", "2026-03-02T09:00:00Z"}});
    // Soft-deletes e2 first, so that the purge below acts on a task that is already deleted.
    events({{"e1", "Work", "A", "2026-03-01T09:00:00Z", "2026-03-01T09:00:00Z"}});
    sqlite3* db = nullptr;
    sqlite3_open(dir_.file("store.sqlite3").c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, "update tasks set purged_at = '2026-01-02T00:00:00Z' where id = 'e2';", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Read after the direct update, so the later comparisons show only what the imports do.
    const TaskRecord purged = task("e2");

    clock_.set("2026-01-09T10:00:00Z");
    // The item is in the pull again, but a purged task must not be revived. The next pull lacks
    // it, and then the row must not be marked as deleted a second time.
    events({{"e2", "Work", "B", "2026-03-02T09:00:00Z", "2026-03-02T09:00:00Z"}});
    EXPECT_EQ(task("e2"), purged);
    events({{"e1", "Work", "A", "2026-03-01T09:00:00Z", "2026-03-01T09:00:00Z"}});
    EXPECT_EQ(task("e2"), purged);
}

TEST_F(CalendarImport, SameIdTwiceAppliesTheSecondOverTheFirst) {
    reminders({{"r1", "Inbox", "First", false, std::nullopt}, {"r1", "Inbox", "Second", false, std::nullopt}});
    TaskRecord row = task("r1");
    EXPECT_EQ(row.title, "Second");
    // The first record creates the row at revision 0 and the second changes its title, which gives
    // 1. Duplicates are applied in order, not merged beforehand.
    EXPECT_EQ(row.revision, 1);
}

}  // namespace
}  // namespace corvelane
