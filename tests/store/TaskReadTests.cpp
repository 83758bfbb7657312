/*
 * Checks what the store's read methods return, in which order, and which rows they leave out. Rows
 * are inserted with plain SQL on the store's own database, so tests can build states such as a
 * purged row that was never archived, or a status the reader does not know. Two marks run through
 * the tests: deleted_at means archived, which lists show on request, and purged_at, which hides a
 * row from task and note lists but not from reads by id. Results are mostly reduced to lists of
 * ids, so one comparison covers both membership and order.
 */
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreConnection.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvelane;

namespace {

class TaskReadTest : public ::testing::Test {
protected:
    // The order of these three members matters. The directory must exist before the store opens
    // its file, and db refers into the store. Destruction runs in reverse, so the store goes
    // before its directory.
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't'), "
               "('other', 'O', 't', 't');");
    }
    // The time is used for both created_at and updated_at. A nullptr argument becomes SQL null,
    // and status is left to the table's default.
    void task(const std::string& id, const std::string& createdAt, SQLiteValue manualOrder = nullptr,
              SQLiteValue deletedAt = nullptr, SQLiteValue purgedAt = nullptr, const std::string& workspace = "w",
              const std::string& source = "local") {
        db.run("insert into tasks (id, workspace_id, title, created_at, updated_at, manual_order, deleted_at, "
               "purged_at, source) values (?, ?, ?, ?, ?, ?, ?, ?, ?);",
               {id, workspace, "title " + id, createdAt, createdAt, manualOrder, deletedAt, purgedAt, source});
    }
    // The time given here is updated_at, because notes are listed by it; created_at is the same
    // for every row and so cannot decide an order.
    void note(const std::string& id, const std::string& updatedAt, const std::string& body = "",
              SQLiteValue deletedAt = nullptr, SQLiteValue purgedAt = nullptr) {
        db.run("insert into notes (id, workspace_id, title, body_markdown, created_at, updated_at, deleted_at, "
               "purged_at) values (?, 'w', ?, ?, 't', ?, ?, ?);",
               {id, "title " + id, body, updatedAt, deletedAt, purgedAt});
    }
    static std::vector<std::string> ids(const std::vector<TaskRecord>& tasks) {
        std::vector<std::string> out;
        for (const auto& t : tasks) out.push_back(t.id);
        return out;
    }
    static std::vector<std::string> ids(const std::vector<NoteRecord>& notes) {
        std::vector<std::string> out;
        for (const auto& n : notes) out.push_back(n.id);
        return out;
    }
};

using Ids = std::vector<std::string>;

TEST_F(TaskReadTest, ListTasksLeavesOutPurgedRowsAndArchivedOnesUnlessAsked) {
    task("live", "2024-01-01T00:00:00Z");
    task("deleted", "2024-01-02T00:00:00Z", nullptr, "2024-02-01T00:00:00Z");
    task("purged", "2024-01-03T00:00:00Z", nullptr, "2024-02-01T00:00:00Z", "2024-03-01T00:00:00Z");
    // Purged without being archived: this row shows that purged_at is tested by itself and not
    // just together with deleted_at.
    task("purged-live", "2024-01-04T00:00:00Z", nullptr, nullptr, "2024-03-01T00:00:00Z");
    task("elsewhere", "2024-01-05T00:00:00Z", nullptr, nullptr, nullptr, "other");

    EXPECT_EQ(ids(store.listTasks("w", false)), Ids({"live"}));
    EXPECT_EQ(ids(store.listTasks("w", true)), Ids({"live", "deleted"}));
    // An unknown workspace gives an empty list, not an error.
    EXPECT_EQ(ids(store.listTasks("nobody", true)), Ids());
}

TEST_F(TaskReadTest, ListTasksPutsManualOrderFirstThenNormalisedCreationTime) {
    task("late", "2023-11-14T22:13:21Z");
    task("unix", "unix:1700000000");  // 2023-11-14T22:13:20 UTC
    task("early", "2023-11-14T22:13:19Z");
    // The creation times run against the manual orders here: 'first' was created ten years after
    // 'second', yet 1.0 comes before 2.5.
    task("second", "2020-01-01T00:00:00Z", 2.5);
    task("first", "2030-01-01T00:00:00Z", 1.0);
    // Both have the manual order 7.0, so creation time must break the tie. The later one is
    // inserted first, so insertion order would give the wrong answer.
    task("tie-later", "2021-01-02T00:00:00Z", 7.0);
    task("tie-earlier", "2021-01-01T00:00:00Z", 7.0);

    // Rows with a manual order come first, ascending. The rest follow by time, one second apart.
    // Compared as raw text, 'unix:...' would sort after every text starting with a digit and land
    // behind 'late'.
    EXPECT_EQ(ids(store.listTasks("w", false)),
              Ids({"first", "second", "tie-earlier", "tie-later", "early", "unix", "late"}));
}

TEST_F(TaskReadTest, TimestampOrderNormalisesUnixTextsAndKeepsUnreadableOnes) {
    // The SQL is pinned as text. SQLite's substr counts from one, so position 6 skips the five
    // characters of 'unix:'. Where strftime gives null, coalesce falls back to the stored text.
    EXPECT_EQ(SQLiteTaskStore::timestampOrder("c"),
              "case when c like 'unix:%' then coalesce(strftime('%Y-%m-%dT%H:%M:%S', substr(c, 6), 'unixepoch'), c) "
              "else c end");
    struct Case {
        const char* stored;
        const char* sortsAs;
    };
    // A bare 'unix:' leaves nothing to convert and sorts as itself. Converted times carry no
    // trailing Z, while other texts pass through unchanged.
    const Case cases[] = {
        {"unix:1700000000", "2023-11-14T22:13:20"},
        {"unix:0", "1970-01-01T00:00:00"},
        {"unix:", "unix:"},
        {"2024-05-01T08:30:00Z", "2024-05-01T08:30:00Z"},
    };
    for (const auto& c : cases) {
        // The expression mentions its column four times. The numbered parameter ?1 lets one bound
        // value fill all four places, where a plain ? would ask for four values.
        auto key = test::textColumn(db, "select " + SQLiteTaskStore::timestampOrder("?1") + ";", {c.stored});
        EXPECT_EQ(key, Ids({c.sortsAs})) << c.stored;
    }
}

TEST_F(TaskReadTest, SingleTaskReadFindsArchivedAndPurgedRowsButOnlyInItsWorkspace) {
    task("gone", "2024-01-01T00:00:00Z", 3.0, "2024-02-01T00:00:00Z", "2024-03-01T00:00:00Z");
    // Reading by id takes no archive flag and returns a row that is both archived and purged,
    // which listTasks would leave out.
    TaskRecord found = store.task("gone", "w");
    EXPECT_EQ(found.title, "title gone");
    EXPECT_EQ(found.deletedAt, "2024-02-01T00:00:00Z");
    EXPECT_EQ(found.manualOrder, 3.0);

    // The row exists, but in 'w'. Asking through another workspace gives the same error as a
    // missing id.
    try {
        store.task("gone", "other");
        FAIL() << "expected taskNotFound";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::taskNotFound("gone"));
    }
}

TEST_F(TaskReadTest, AnUnknownStatusFailsTheWholeList) {
    task("fine", "2024-01-01T00:00:00Z");
    task("odd", "2024-01-02T00:00:00Z");
    // The status is set with SQL to a text the reader does not know.
    db.run("update tasks set status = 'Open' where id = 'odd';");
    // One bad row makes the whole call throw. The readable task 'fine' is not returned as a
    // partial result.
    try {
        store.listTasks("w", false);
        FAIL() << "expected the reader's error";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::sqlite("Unknown task status."));
    }
}

TEST_F(TaskReadTest, FilteredListKeepsTheListOrderAndScopeAndSeesWholeRecords) {
    task("late", "2023-11-14T22:13:21Z");
    task("unix", "unix:1700000000");
    task("early", "2023-11-14T22:13:19Z");
    task("second", "2020-01-01T00:00:00Z", 2.5);
    task("first", "2030-01-01T00:00:00Z", 1.0);
    task("deleted", "2024-01-02T00:00:00Z", nullptr, "2024-02-01T00:00:00Z");
    task("purged", "2024-01-03T00:00:00Z", nullptr, nullptr, "2024-03-01T00:00:00Z");
    task("elsewhere", "2024-01-05T00:00:00Z", nullptr, nullptr, nullptr, "other");
    // The description gets a lone 0xC3 byte followed by a properly encoded character, so it is not
    // valid UTF-8. The filtered and the plain list must read even such a text alike.
    db.run("update tasks set description = 'caf\xC3' || char(233), priority = 'high', due_at = '2025-01-01' "
           "where id = 'unix';");

    // Copies are kept because the records are compared after the call has returned.
    std::vector<TaskRecord> seen;
    auto keepAll = [&](const TaskRecord& t) {
        seen.push_back(t);
        return true;
    };
    for (bool archived : {false, true}) {
        // Cleared for each pass, otherwise the second comparison would also contain the records of
        // the first.
        seen.clear();
        const auto all = store.listTasks("w", archived);
        // A filter that keeps everything must give the plain list, order included. This call also
        // fills 'seen'.
        EXPECT_EQ(store.listTasks("w", archived, keepAll), all);
        // The test is handed exactly the records the plain list reads.
        std::vector<TaskRecord> sorted = seen, expected = all;
        // Both sides are sorted by id, so the test does not fix the order in which the filter is
        // called, just the set of records it is given.
        auto byId = [](const TaskRecord& a, const TaskRecord& b) { return a.id < b.id; };
        std::sort(sorted.begin(), sorted.end(), byId);
        std::sort(expected.begin(), expected.end(), byId);
        EXPECT_EQ(sorted, expected);
    }

    // Returning true keeps a task, so this drops two: one with a manual order and one placed by
    // time. The others must keep their relative order.
    auto skipEvery = [](const TaskRecord& t) { return t.id != "second" && t.id != "late"; };
    EXPECT_EQ(ids(store.listTasks("w", false, skipEvery)), Ids({"first", "early", "unix"}));
    // Archived tasks now reach the filter, and 'deleted' comes last by its 2024 creation time. The
    // filter would also accept 'purged' and 'elsewhere', but they stay out because scope is
    // applied regardless of it.
    EXPECT_EQ(ids(store.listTasks("w", true, skipEvery)), Ids({"first", "early", "unix", "deleted"}));
    EXPECT_EQ(ids(store.listTasks("w", false, [](const TaskRecord&) { return false; })), Ids());
    EXPECT_EQ(ids(store.listTasks("nobody", true, [](const TaskRecord&) { return true; })), Ids());
}

TEST_F(TaskReadTest, FilteredListPassesOnWhatTheTestThrowsAndStaysUsable) {
    task("a", "2024-01-01T00:00:00Z");
    task("b", "2024-01-02T00:00:00Z");
    // A plain local type, not derived from std::exception, so the catch below works only if the
    // thrown object comes through with its type unchanged.
    struct Refusal {
        std::string id;
    };
    try {
        store.listTasks("w", false, [](const TaskRecord& t) -> bool {
            if (t.id == "b") throw Refusal{t.id};
            return true;
        });
        FAIL() << "expected the test's own exception";
    } catch (const Refusal& refusal) {
        EXPECT_EQ(refusal.id, "b");
    }
    // The same store must still answer after the exception cut the previous list short.
    EXPECT_EQ(ids(store.listTasks("w", false, [](const TaskRecord& t) { return t.id == "b"; })), Ids({"b"}));

    // Reader errors must come out of the filtered list too, with the same error as from the plain
    // one.
    db.run("update tasks set status = 'Open' where id = 'a';");
    try {
        store.listTasks("w", false, [](const TaskRecord&) { return true; });
        FAIL() << "expected the reader's error";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::sqlite("Unknown task status."));
    }
}

TEST_F(TaskReadTest, NotesListNewestFirstWithEqualTimesNewestInsertedFirst) {
    note("old", "2024-01-01T00:00:00Z");
    note("same-a", "2024-03-01T00:00:00Z");
    note("same-b", "2024-03-01T00:00:00Z");
    note("unix", "unix:1709251200");  // 2024-03-01T00:00:00 sorts just before the Z forms
    note("deleted", "2024-05-01T00:00:00Z", "", "2024-05-02T00:00:00Z");
    // This has the newest time of all, so it would head the list if purged notes were let in.
    note("purged", "2024-06-01T00:00:00Z", "", "2024-05-02T00:00:00Z", "2024-06-02T00:00:00Z");

    // The two equal times put the later insert first. The converted unix time lacks the final Z,
    // which makes it the smaller text, so newest-first order places it after them.
    EXPECT_EQ(ids(store.listNotes("w", false)), Ids({"same-b", "same-a", "unix", "old"}));
    EXPECT_EQ(ids(store.listNotes("w", true)), Ids({"deleted", "same-b", "same-a", "unix", "old"}));
}

TEST_F(TaskReadTest, SingleNoteReadsHonourTheArchiveFlagAndFindPurgedNotes) {
    note("n", "2024-01-01T00:00:00Z", "body", "2024-02-01T00:00:00Z", "2024-03-01T00:00:00Z");
    // The note is archived, so reading it with the flag off throws. With the flag on it is found
    // although it is also purged.
    EXPECT_THROW(store.note("n", "w", false), SQLiteTaskStoreError);
    NoteRecord found = store.note("n", "w", true);
    EXPECT_EQ(found.bodyMarkdown, "body");
    // The insert does not set this value, so 'user' is a default.
    EXPECT_EQ(found.createdByType, "user");
    EXPECT_EQ(found.createdVia, std::nullopt);
    try {
        store.note("n", "other", true);
        FAIL() << "expected noteNotFound";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::noteNotFound("n"));
    }

    // Reading just the body takes no archive flag and finds this archived, purged note. A null
    // body_json arrives as nullopt.
    EXPECT_EQ(store.noteBody("n", "w"), (SQLiteTaskStore::NoteBody{"body", std::nullopt}));
    db.run("update notes set body_json = '{\"a\":1}' where id = 'n';");
    EXPECT_EQ(store.noteBody("n", "w").bodyJson, "{\"a\":1}");
    try {
        store.noteBody("missing", "w");
        FAIL() << "expected noteNotFound";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::noteNotFound("missing"));
    }
}

TEST_F(TaskReadTest, SearchFindsTheLiteralTextInLiveBodies) {
    // In a LIKE pattern, % matches any run of characters and _ any single one. Unescaped, the
    // query 50%_a would also match '50 then _a' and '50%Xa'; the test expects this note alone.
    note("percent", "2024-01-05T00:00:00Z", "rate is 50%_a today");
    note("plain50", "2024-01-04T00:00:00Z", "rate is 50 and more");
    note("wild", "2024-01-03T00:00:00Z", "50 then _a");
    note("wild2", "2024-01-03T00:00:01Z", "50%Xa");
    note("slash", "2024-01-02T00:00:00Z", "path a\\b here");
    note("upper", "2024-01-01T00:00:00Z", "Hello World");
    // Neither this archived body nor the title set below may be found by 'hello world', which
    // leaves 'upper' as its one match.
    note("gone", "2024-01-06T00:00:00Z", "Hello World", "2024-02-01T00:00:00Z");
    db.run("update notes set title = 'Hello World' where id = 'plain50';");

    struct Case {
        const char* query;
        Ids expected;
    };
    // Queries are trimmed, so the padded 50 finds four notes, newest first; wild2 beats wild by
    // one second. Letter case is ignored for 'hello world'. A query of nothing but white space
    // finds no notes, where an empty pattern between wildcards would match every body.
    const Case cases[] = {
        {"50%_a", {"percent"}},
        {"  50  \n", {"percent", "plain50", "wild2", "wild"}},
        {"a\\b", {"slash"}},
        {"hello world", {"upper"}},
        {" \t\n", {}},
    };
    // The limit of 50 is far above the number of notes here, so it cuts nothing off.
    for (const auto& c : cases) EXPECT_EQ(store.searchNoteIds("w", c.query, 50), c.expected) << c.query;
}

TEST_F(TaskReadTest, SearchLimitIsClampedToOneThroughFiveHundred) {
    // There is one note more than the upper limit, so that the cap shows. One transaction around
    // the loop avoids a commit for each of the 501 inserts.
    store.transaction([&] {
        for (int i = 0; i < 501; ++i) note("n" + std::to_string(i), "2024-01-01T00:00:00Z", "needle");
    });
    struct Case {
        std::int64_t limit;
        std::size_t count;
    };
    // SQLite takes a negative limit as no limit, so an unclamped -5 would return all 501 notes and
    // 0 would return none; both must give 1. At the other end, 10000 comes down to 500.
    const Case cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {500, 500}, {10000, 500}};
    for (const auto& c : cases) EXPECT_EQ(store.searchNoteIds("w", "needle", c.limit).size(), c.count) << c.limit;
}

TEST_F(TaskReadTest, ArchivedCountsSkipPurgedRowsAndCalendarFeedTasks) {
    EXPECT_EQ(store.archivedCounts("nobody"), (SQLiteTaskStore::ArchivedCounts{0, 0}));
    // The one-letter times are enough because just null or not null matters for these counts.
    task("a", "t", nullptr, "d");
    task("b", "t", nullptr, "d");
    task("live", "t");
    task("ics", "t", nullptr, "d", nullptr, "w", "ics");
    task("purged", "t", nullptr, "d", "p");
    note("n1", "t", "", "d");
    note("n2", "t", "", "d", "p");
    note("n3", "t");
    // Tasks a and b count; the live, the 'ics' and the purged one do not. Of the notes, only n1 is
    // archived and not purged.
    EXPECT_EQ(store.archivedCounts("w"), (SQLiteTaskStore::ArchivedCounts{2, 1}));
}

TEST_F(TaskReadTest, DataWorkspacesComeMostRowsFirst) {
    db.run("insert into workspaces (id, name, created_at, updated_at) values ('busy', 'B', 't', 't'), "
           "('empty', 'E', 't', 't');");
    task("t1", "t", nullptr, "d", "p", "busy");
    task("t2", "t", nullptr, nullptr, nullptr, "busy");
    task("t3", "t");
    db.run("insert into smart_lists (id, workspace_id, name, filters_json, created_at, updated_at) values "
           "('s1', 'busy', 'S', '{}', 't', 't');");
    // This is the single row that 'other' holds, so it shows that pending outbox rows count as
    // data.
    db.run("insert into sync_outbox (id, workspace_id, entity_type, entity_id, operation, payload_json, created_at) "
           "values ('o1', 'other', 'task', 'x', 'create', '{}', 't');");
    note("n1", "t");
    note("n2", "t");
    db.run("insert into notes (id, workspace_id, title, created_at, updated_at) values ('n3', 'busy', 'x', 't', 't'), "
           "('n4', 'busy', 'x', 't', 't');");
    // 'busy' has five rows (two tasks, a smart list, two notes), 'w' has three and 'other' one.
    // 'empty' has none and is left out, not listed last.
    EXPECT_EQ(store.dataWorkspaceIds(), Ids({"busy", "w", "other"}));
}

TEST_F(TaskReadTest, CustomersSortByNameIgnoringAsciiCaseThenById) {
    // Plain byte order would put 'Bob' before 'alice'. Ignoring case, 'alice' and 'Alice' are
    // equal and the id decides, so c1 precedes c2 although it was inserted later. The archived
    // 'Aaron' would be first if it slipped in.
    db.run("insert into customers (id, workspace_id, display_name, source, created_at, updated_at, deleted_at) values "
           "('c3', 'w', 'Bob', 'local', 't', 't', null), ('c2', 'w', 'alice', 'local', 't', 't', null), "
           "('c1', 'w', 'Alice', 'local', 't', 't', null), ('c0', 'w', 'Aaron', 'local', 't', 't', 'd');");
    auto live = store.listCustomers("w", false);
    Ids names;
    for (const auto& c : live) names.push_back(c.id);
    EXPECT_EQ(names, Ids({"c1", "c2", "c3"}));
    EXPECT_EQ(store.listCustomers("w", true).size(), 4u);
    EXPECT_EQ(live.front().company, std::nullopt);
    EXPECT_EQ(live.front().createdAt, "t");
}

TEST_F(TaskReadTest, MessagesAndAttachmentsFilterByOptionalConversationAndOwner) {
    // m2 and m3 share a sent_at, and imported_at is equal throughout, so neither can order those
    // two.
    db.run("insert into messages (id, workspace_id, conversation_id, source, external_id, sender_type, sent_at, "
           "imported_at, deleted_at) values "
           "('m1', 'w', 'c-a', 'wecom', 'e1', 'customer', '2024-01-01', 'i', null), "
           "('m2', 'w', 'c-b', 'wecom', 'e2', 'customer', '2024-01-02', 'i', null), "
           "('m3', 'w', 'c-a', 'wecom', 'e3', 'customer', '2024-01-02', 'i', null), "
           "('m4', 'w', 'c-a', 'wecom', 'e4', 'customer', '2024-01-03', 'i', 'd');");
    auto messageIds = [](const std::vector<MessageRecord>& rows) {
        Ids out;
        for (const auto& m : rows) out.push_back(m.id);
        return out;
    };
    // With nullopt there is no conversation filter. Messages come newest first, and of the two
    // with equal times the later row m3 leads.
    EXPECT_EQ(messageIds(store.listMessages("w", std::nullopt, false)), Ids({"m3", "m2", "m1"}));
    EXPECT_EQ(messageIds(store.listMessages("w", std::string("c-a"), false)), Ids({"m3", "m1"}));
    EXPECT_EQ(messageIds(store.listMessages("w", std::string("c-a"), true)), Ids({"m4", "m3", "m1"}));

    // All rows share the same updated_at, so the order expected below has to come from created_at.
    db.run("insert into attachments (id, workspace_id, owner_type, owner_id, file_name, created_at, updated_at, "
           "size_bytes, deleted_at) values "
           "('a1', 'w', 'note', 'n1', 'x.png', '2024-01-01', 'u', 10, null), "
           "('a2', 'w', 'note', 'n2', 'y.png', '2024-01-02', 'u', null, null), "
           "('a3', 'w', 'note', 'n1', 'z.png', '2024-01-03', 'u', null, 'd');");
    auto attachmentIds = [](const std::vector<AttachmentRecord>& rows) {
        Ids out;
        for (const auto& a : rows) out.push_back(a.id);
        return out;
    };
    EXPECT_EQ(attachmentIds(store.listAttachments("w", std::nullopt, false)), Ids({"a2", "a1"}));
    // The owner filter and the archive flag work together: a3 is archived and appears, while a2
    // belongs to n2 and does not.
    EXPECT_EQ(attachmentIds(store.listAttachments("w", std::string("n1"), true)), Ids({"a3", "a1"}));
    EXPECT_EQ(store.listAttachments("w", std::string("n1"), false).front().sizeBytes, 10);
}

}  // namespace
