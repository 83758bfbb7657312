/*
 * Links and unlinks a task and a note through the write gateway, then reads back the links, the
 * sync outbox and the audit table to see what was recorded. The fixture seeds one local task and
 * one local note with plain SQL, and those inserts go round the gateway, so the outbox and audit
 * rows counted later come from the calls under test. Time comes from a clock that the tests set by
 * hand, which lets timestamps be compared as exact text. Refusals are checked by comparing the
 * whole store error, and are followed by checks that the link was left as it was.
 */
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <regex>

using namespace corvelane;

namespace {

class TaskNoteLinksTest : public test::StoreTest {
protected:
    // This start time becomes the created_at of the first link, which a test compares as exact
    // text.
    TaskNoteLinksTest() : StoreTest("2025-05-01T08:00:00Z") {}

    void SetUp() override {
        // The second workspace exists so that a task can be real and live yet belong somewhere
        // else than 'w'.
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't'), "
               "('other', 'O', 't', 't');");
        task("tsk_1");
        note("nte_1");
    }
    // With deleted set, deleted_at gets the text 'x', otherwise SQL null. The tests depend on null
    // or not null, not on a readable time.
    void task(const std::string& id, const std::string& source = "local", bool deleted = false,
              const std::string& workspace = "w") {
        db.run("insert into tasks (id, workspace_id, title, source, created_at, updated_at, deleted_at) values "
               "(?, ?, 't', ?, 't', 't', ?);",
               {id, workspace, source, deleted ? SQLiteValue("x") : SQLiteValue()});
    }
    void note(const std::string& id, const std::string& source = "local", bool deleted = false) {
        db.run("insert into notes (id, workspace_id, title, source, created_at, updated_at, deleted_at) values "
               "(?, 'w', 'n', ?, 't', 't', ?);",
               {id, source, deleted ? SQLiteValue("x") : SQLiteValue()});
    }
    // The table name is pasted into the SQL because a name cannot be bound as a parameter, so pass
    // fixed names. Ordering by rowid gives the order of writing, which the expected lists rely on.
    std::vector<std::string> rows(const std::string& table) {
        return test::textColumn(db, "select entity_type || ' ' || entity_id || ' ' || operation from " + table +
                                        " order by rowid;");
    }
    // The last argument asks for removed links too. Without it, links()[0] after an unlink would
    // index an empty vector.
    std::vector<LinkRecord> links() { return store->listLinks("w", std::nullopt, std::nullopt, true); }
};

// ADD_FAILURE records the failure without leaving the function, so a loop over cases goes on to
// the next one. An exception of another type is not caught here and fails the test itself.
template <typename Body>
void expectStoreError(Body body, const SQLiteTaskStoreError& expected) {
    try {
        body();
        ADD_FAILURE() << "expected " << expected.describe();
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, expected) << error.describe();
    }
}

TEST_F(TaskNoteLinksTest, LinkUnlinkAndRelinkReuseOneRow) {
    gateway.linkTaskNote("tsk_1", "nte_1", "w");
    auto created = links();
    ASSERT_EQ(created.size(), 1u);
    // The id is kept because every later expectation uses it to show that unlinking and relinking
    // touch this same row.
    const std::string id = created[0].id;
    EXPECT_TRUE(std::regex_match(id, std::regex("lnk_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_EQ(created[0],
              (LinkRecord{id, "w", "task", "tsk_1", "note", "nte_1", "related", "2025-05-01T08:00:00Z", std::nullopt, 0}));
    // The payload is compared as exact text, so its alphabetical key order, the explicit null for
    // deleted_at and the starting revision 0 are all pinned.
    EXPECT_EQ(test::textColumn(db, "select payload_json from sync_outbox;"),
              std::vector<std::string>{"{\"created_at\":\"2025-05-01T08:00:00Z\",\"deleted_at\":null,\"from_id\":"
                                       "\"tsk_1\",\"from_type\":\"task\",\"id\":\"" +
                                       id +
                                       "\",\"relation_type\":\"related\",\"revision\":0,\"to_id\":\"nte_1\","
                                       "\"to_type\":\"note\",\"workspace_id\":\"w\"}"});

    gateway.linkTaskNote("tsk_1", "nte_1", "w");  // nothing more
    // The clock moves before each write that changes something, so a stored time tells which call
    // set it.
    clock->set("2025-05-02T08:00:00Z");
    gateway.unlinkTaskNote("tsk_1", "nte_1", "w");
    EXPECT_EQ(links()[0].deletedAt, std::optional<std::string>("2025-05-02T08:00:00Z"));
    gateway.unlinkTaskNote("tsk_1", "nte_1", "w");  // nothing more
    clock->set("2025-05-03T08:00:00Z");
    gateway.linkTaskNote("tsk_1", "nte_1", "w");

    // Revision 2 counts the real changes: 0 when created, 1 after the unlink, 2 after the relink.
    // The repeated link and unlink added nothing, and created_at is still that of the first link.
    auto revived = links();
    ASSERT_EQ(revived.size(), 1u);
    EXPECT_EQ(revived[0],
              (LinkRecord{id, "w", "task", "tsk_1", "note", "nte_1", "related", "2025-05-01T08:00:00Z", std::nullopt, 2}));
    // Five calls leave three records. The relink is recorded as an update, not a create, because
    // the row already existed.
    const std::vector<std::string> expected = {"link " + id + " create", "link " + id + " delete",
                                               "link " + id + " update"};
    EXPECT_EQ(rows("sync_outbox"), expected);
    EXPECT_EQ(rows("write_audit"), expected);
    EXPECT_EQ(test::textColumn(db, "select distinct actor from write_audit;"), std::vector<std::string>{"local_user"});
    EXPECT_EQ(store->linkedNotes("tsk_1", "w").size(), 1u);
}

TEST_F(TaskNoteLinksTest, UnlinkingAPairNeverLinkedWritesNothing) {
    gateway.unlinkTaskNote("tsk_1", "nte_1", "w");
    EXPECT_TRUE(links().empty());
    EXPECT_EQ(db.int64("select count(*) from sync_outbox;"), 0);
    // Another relation between the same pair is not this link.
    db.run("insert into links (id, workspace_id, from_type, from_id, to_type, to_id, relation_type, created_at) "
           "values ('lnk_ctx', 'w', 'task', 'tsk_1', 'note', 'nte_1', 'context-note', 't');");
    // The pair now has a live 'context-note' row, and the unlink must pass over it because it
    // looks for the 'related' relation.
    gateway.unlinkTaskNote("tsk_1", "nte_1", "w");
    EXPECT_FALSE(links()[0].deletedAt);
    // Linking adds a row of its own beside the other relation, hence two.
    gateway.linkTaskNote("tsk_1", "nte_1", "w");
    EXPECT_EQ(links().size(), 2u);
}

TEST_F(TaskNoteLinksTest, OnlyLiveLocalTasksAndNotesAreLinked) {
    task("tsk_calendar", "md-calendar");
    task("tsk_archived", "local", true);
    task("tsk_foreign", "local", false, "other");
    note("nte_obsidian", "obsidian");
    note("nte_archived", "local", true);
    struct Case {
        const char* task;
        const char* note;
        SQLiteTaskStoreError expected;
    };
    // A foreign source gives readOnlySource, while a missing, archived or other-workspace entity
    // gives invalidField("entity_id"). The last two rows have faults on both sides and so pin the
    // order of the checks.
    const Case cases[] = {
        {"tsk_calendar", "nte_1", SQLiteTaskStoreError::readOnlySource()},
        {"tsk_1", "nte_obsidian", SQLiteTaskStoreError::readOnlySource()},
        {"tsk_archived", "nte_1", SQLiteTaskStoreError::invalidField("entity_id")},
        {"tsk_foreign", "nte_1", SQLiteTaskStoreError::invalidField("entity_id")},
        {"tsk_1", "nte_archived", SQLiteTaskStoreError::invalidField("entity_id")},
        {"tsk_missing", "nte_missing", SQLiteTaskStoreError::invalidField("entity_id")},
        // The task is checked first: a missing task wins over a read-only note.
        {"tsk_missing", "nte_obsidian", SQLiteTaskStoreError::invalidField("entity_id")},
        {"tsk_calendar", "nte_missing", SQLiteTaskStoreError::readOnlySource()},
    };
    // Unlinking runs the same checks as linking, so both must fail alike, even though no link
    // exists to remove.
    for (const auto& c : cases) {
        expectStoreError([&] { gateway.linkTaskNote(c.task, c.note, "w"); }, c.expected);
        expectStoreError([&] { gateway.unlinkTaskNote(c.task, c.note, "w"); }, c.expected);
    }
    EXPECT_TRUE(links().empty());
    EXPECT_EQ(db.int64("select count(*) from sync_outbox;") + db.int64("select count(*) from write_audit;"), 0);
}

TEST_F(TaskNoteLinksTest, ALinkWhoseTaskWasArchivedCannotBeRemoved) {
    gateway.linkTaskNote("tsk_1", "nte_1", "w");
    // Archiving by SQL leaves the link row alone, so the unlink below meets a live link whose task
    // is no longer live.
    db.run("update tasks set deleted_at = 'x' where id = 'tsk_1';");
    expectStoreError([&] { gateway.unlinkTaskNote("tsk_1", "nte_1", "w"); },
                     SQLiteTaskStoreError::invalidField("entity_id"));
    EXPECT_FALSE(links()[0].deletedAt);
}

}  // namespace

namespace {

TEST_F(TaskNoteLinksTest, ArchivingTheNoteLeavesATaskLinkedOnlyByHand) {
    gateway.linkTaskNote("tsk_1", "nte_1", "w");
    // Archiving the note must not spread: the linked task stays live, and so does the link.
    gateway.archiveNote("nte_1", "w", 0);
    EXPECT_FALSE(store->task("tsk_1", "w").deletedAt);
    EXPECT_FALSE(links()[0].deletedAt);
}

}  // namespace
