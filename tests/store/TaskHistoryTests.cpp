/*
 * Feeds pairs of before and after task records to the store and compares the history rows that
 * come out, including their order. Most tests go through a fixture helper that runs the change in
 * a transaction and returns just the rows added by it. Two tests need no database and check the
 * texts those rows are built from: reminder summaries and JSON encoding. The last two replace the
 * id source to show when an insert is repeated with a new id and when it gives up.
 */
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreConnection.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <regex>

using namespace corvelane;

namespace {

// Optional members keep SQL NULL apart from stored text, so a missing old value cannot be mistaken
// for an empty string.
struct HistoryRow {
    std::string eventType;
    std::optional<std::string> fieldName;
    std::optional<std::string> oldValue;
    std::optional<std::string> newValue;
    bool operator==(const HistoryRow&) const = default;
};

// GoogleTest uses this to print rows when a comparison fails. It has to stay in the namespace of
// HistoryRow to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const HistoryRow& row) {
    return out << row.eventType << " " << row.fieldName.value_or("NULL") << " " << row.oldValue.value_or("NULL")
               << " -> " << row.newValue.value_or("NULL");
}

using Rows = std::vector<HistoryRow>;
using std::nullopt;

class TaskHistoryTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Member order matters: the store needs the directory's path, and db refers into the store.
    // Destruction runs in reverse, so the store goes before the directory does.
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);
    const std::string now = "2024-05-01T08:30:00Z";
    TaskRecord base;

    void SetUp() override {
        // Only the workspace is inserted, because history rows refer to it by foreign key. The
        // task itself is not stored; the records passed to the calls are enough to write its
        // events.
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');");
        base.id = "tsk_1";
        base.workspaceId = "w";
        base.title = "Plan";
        base.source = "local";
        base.sourceRef = "ref";
        base.createdAt = base.updatedAt = "2024-04-01T00:00:00Z";
        base.revision = 3;
    }
    // Records the change and returns the rows it wrote, in the order of the
    // writes (rowid); ids alone do not order them.
    Rows change(const TaskRecord& before, const TaskRecord& after, const std::string& operation) {
        // On an empty table max(rowid) is NULL and coalesce makes it 0, below SQLite's first
        // automatic rowid of 1. The query further down then returns only rows added by this call,
        // even when a test calls the helper several times.
        std::int64_t firstRow = db.int64("select coalesce(max(rowid), 0) from task_history_events;");
        store.transaction([&] { store.recordTaskChangeEvents(before, after, operation, now); });
        Rows rows;
        auto s = db.prepare("select event_type, field_name, old_value_json, new_value_json from task_history_events "
                            "where rowid > ? order by rowid;",
                            {firstRow});
        while (s.step()) rows.push_back({s.text(0), s.optionalText(1), s.optionalText(2), s.optionalText(3)});
        return rows;
    }
};

TEST(TaskHistoryText, ReminderSummaries) {
    struct Case {
        std::optional<std::int64_t> enabled;
        std::optional<std::string> anchor;
        std::optional<std::int64_t> offset;
        const char* summary;
    };
    // Enabled decides first: null and 0 give the "off" text whatever the anchor and offset say,
    // while 2 counts as on. Anchors match with case, so "Due" falls back to the generic wording,
    // as a missing anchor does. Offset 0 reads as "on time", a missing offset as "default offset",
    // and -10 is printed with its sign.
    const Case cases[] = {
        {nullopt, "due", 30, "关闭"},
        {0, "due", 30, "关闭"},
        {1, "due", 30, "截止前30分钟"},
        {1, "start", 0, "开始准时"},
        {1, nullopt, nullopt, "提醒前默认偏移"},
        {1, "scheduled", 5, "计划前5分钟"},
        {2, "Due", -10, "提醒前-10分钟"},
    };
    for (const auto& c : cases) {
        TaskRecord t;
        t.reminderEnabled = c.enabled;
        t.reminderAnchor = c.anchor;
        t.reminderOffsetMinutes = c.offset;
        EXPECT_EQ(SQLiteTaskStore::taskReminderSummary(t), c.summary) << c.summary;
    }
}

TEST(TaskHistoryText, ValueEncoding) {
    using J = nlohmann::json;
    struct Case {
        J value;
        std::optional<std::string> encoded;
    };
    // A nullopt result becomes NULL in the column. Slashes are escaped as \/ and object keys come
    // out sorted, so equal values give equal text. A boolean has no encoding here and yields
    // nullopt just like null.
    const Case cases[] = {
        {J(nullptr), nullopt},
        {J("a \"b\"/\n"), R"("a \"b\"\/\n")"},
        {J(42), "42"},
        {J(2.5), "2.5"},
        {J{{"z", 1}, {"a", "x"}}, R"({"a":"x","z":1})"},
        {J::array({1, "two"}), R"([1,"two"])"},
        {J(true), nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SQLiteTaskStore::taskHistoryJSON(c.value), c.encoded) << c.value.dump();
    EXPECT_EQ(SQLiteTaskStore::taskHistoryJSON(std::optional<std::string>()), nullopt);
    EXPECT_EQ(SQLiteTaskStore::taskHistoryJSON(std::optional<std::string>("日程")), "\"日程\"");
}

TEST_F(TaskHistoryTest, UncomparedChangesWriteNoRow) {
    TaskRecord after = base;
    after.sourceRef = "other";
    after.source = "ics";
    after.externalId = "e";
    after.manualOrder = 4.0;
    after.updatedAt = "later";
    after.revision = 9;
    // The deletion time differs too, but under "update" it is not compared. It produces a row only
    // through the archive and restore operations.
    after.deletedAt = "2024-05-01T00:00:00Z";
    EXPECT_EQ(change(base, after, "update"), Rows());
}

TEST_F(TaskHistoryTest, EachChangedFieldWritesOneUpdatedRowInFieldOrder) {
    TaskRecord before = base;
    before.description = "old text";
    TaskRecord after = base;
    // The fields are assigned here in another order than the rows are expected in: location is set
    // after due_at but recorded before it. The order comes from the store's field list.
    after.title = "Plan \"B\"";
    after.dueAt = "2024-06-01";
    after.description.reset();
    after.location = "Room 1";
    after.revision = 4;
    EXPECT_EQ(change(before, after, "update"),
              Rows({{"updated", "title", "\"Plan\"", R"("Plan \"B\"")"},
                    {"updated", "description", "\"old text\"", nullopt},
                    {"updated", "location", nullopt, "\"Room 1\""},
                    {"updated", "due_at", nullopt, "\"2024-06-01\""}}));

    auto s = db.prepare("select workspace_id, task_id, actor_type, source, task_revision, created_at, metadata_json, id "
                        "from task_history_events;");
    int rows = 0;
    while (s.step()) {
        ++rows;
        EXPECT_EQ(s.text(0), "w");
        EXPECT_EQ(s.text(1), "tsk_1");
        EXPECT_EQ(s.text(2), "local_user");
        EXPECT_EQ(s.text(3), "local");
        // The revision is taken from the record after the change, which is 4, not from the one
        // before, which is 3.
        EXPECT_EQ(s.int64(4), 4);
        EXPECT_EQ(s.text(5), now);
        EXPECT_TRUE(s.isNull(6));
        // The id is the prefix, a 13-digit number and a second number from 0 to 999999, joined
        // without a separator or padding. For example, 1234567890123 and 42 give
        // the_local_123456789012342.
        EXPECT_TRUE(std::regex_match(s.text(7), std::regex("the_local_[1-9][0-9]{12}(0|[1-9][0-9]{0,5})")))
            << s.text(7);
    }
    EXPECT_EQ(rows, 4);
}

TEST_F(TaskHistoryTest, CompletionAndReopeningWriteStatusAndCompletionTimeRows) {
    TaskRecord done = base;
    done.status = TaskStatus::completed;
    done.completedAt = now;
    // The direction of the status change picks the event type, while the completion time is an
    // ordinary "updated" row that follows it.
    EXPECT_EQ(change(base, done, "update"), Rows({{"completed", "status", "\"open\"", "\"completed\""},
                                                  {"updated", "completed_at", nullopt, "\"" + now + "\""}}));
    EXPECT_EQ(change(done, base, "update"), Rows({{"reopened", "status", "\"completed\"", "\"open\""},
                                                  {"updated", "completed_at", "\"" + now + "\"", nullopt}}));
}

TEST_F(TaskHistoryTest, ArchiveAndRestoreWriteOneRowAndCompareNothingElse) {
    TaskRecord archived = base;
    archived.deletedAt = "2024-05-01T09:00:00Z";
    // The title differs as well, but an archive writes its single row and skips the field
    // comparison, so this change must not show up.
    archived.title = "changed too";
    EXPECT_EQ(change(base, archived, "archive"), Rows({{"deleted", "deleted_at", nullopt, "\"2024-05-01T09:00:00Z\""}}));

    // This record has no deletion time, so the row falls back to the time passed to the call.
    TaskRecord archivedWithoutTime = base;
    EXPECT_EQ(change(base, archivedWithoutTime, "archive"), Rows({{"deleted", "deleted_at", nullopt, "\"" + now + "\""}}));

    EXPECT_EQ(change(archived, base, "restore"), Rows({{"restored", "deleted_at", "\"2024-05-01T09:00:00Z\"", nullopt}}));
    // A restore writes its row even when neither record was archived; both values are then NULL.
    EXPECT_EQ(change(base, base, "restore"), Rows({{"restored", "deleted_at", nullopt, nullopt}}));
}

TEST_F(TaskHistoryTest, ReminderChangesWriteOneSummaryRow) {
    TaskRecord on = base;
    on.reminderEnabled = 1;
    on.reminderAnchor = "due";
    on.reminderOffsetMinutes = 30;
    EXPECT_EQ(change(base, on, "update"), Rows({{"updated", "reminder", "\"关闭\"", "\"截止前30分钟\""}}));

    TaskRecord moved = on;
    moved.reminderOffsetMinutes = 0;
    moved.reminderAnchor = "start";
    EXPECT_EQ(change(on, moved, "update"), Rows({{"updated", "reminder", "\"截止前30分钟\"", "\"开始准时\""}}));

    // Enabled goes from null to 0, and both read as "off". A row is still written, so the stored
    // values are compared and not their summaries.
    TaskRecord off = base;
    off.reminderEnabled = 0;
    EXPECT_EQ(change(base, off, "update"), Rows({{"updated", "reminder", "\"关闭\"", "\"关闭\""}}));
    EXPECT_EQ(change(on, on, "update"), Rows());
}

TEST_F(TaskHistoryTest, ATakenIdIsDrawnAgainInsteadOfFailingTheWrite) {
    // The title row takes the first id. The due date row draws the same one, collides, and
    // succeeds with the third draw. A fourth draw would make at() throw, so surplus retries also
    // fail the test.
    std::vector<std::string> draws = {"the_local_1", "the_local_1", "the_local_2"};
    std::size_t next = 0;
    store.setTaskHistoryIdDrawer([&] { return draws.at(next++); });
    TaskRecord after = base;
    after.title = "A";
    after.dueAt = "2024-06-01";
    EXPECT_EQ(change(base, after, "update").size(), 2u);
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(test::textColumn(db, "select id from task_history_events order by rowid;"),
              std::vector<std::string>({"the_local_1", "the_local_2"}));
}

TEST_F(TaskHistoryTest, OtherFailuresAreNotRetriedAndAStuckDrawStops) {
    int calls = 0;
    store.setTaskHistoryIdDrawer([&] {
        ++calls;
        return "the_local_" + std::to_string(calls);
    });
    TaskRecord elsewhere = base;
    // The unknown workspace breaks the foreign key on the first insert. The drawer gives a fresh
    // id per call, so a wrongly repeated insert would raise the counter above 1.
    elsewhere.workspaceId = "no-such-workspace";
    elsewhere.title = "A";
    EXPECT_THROW(store.transaction([&] { store.recordTaskChangeEvents(base, elsewhere, "update", now); }),
                 SQLiteTaskStoreError);
    EXPECT_EQ(calls, 1) << "a foreign-key failure is not an id collision";

    // The counter stands at 1, so this insert draws "the_local_2". The next drawer returns that
    // same id again and again, and the call must end in an error after a bounded number of
    // attempts.
    store.insertTaskHistoryEvent(base, "created", nullopt, nullopt, "{}", now);
    store.setTaskHistoryIdDrawer([&] {
        ++calls;
        return std::string("the_local_2");
    });
    EXPECT_THROW(store.insertTaskHistoryEvent(base, "created", nullopt, nullopt, "{}", now), SQLiteTaskStoreError);
    // The single row is the one stored just before: the foreign key failure and the stuck draw
    // added nothing.
    EXPECT_EQ(db.int64("select count(*) from task_history_events;"), 1);
}

}  // namespace
