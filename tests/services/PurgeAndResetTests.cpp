/*
 * Checks the services that purge archived rows, drop a workspace's ics tasks and empty the whole
 * database, against a real SQLite file in a temporary directory. The fixture seeds two workspaces
 * with tasks, notes and the rows that hang off them; the tests call a service and then count rows
 * through the store's own connection. The services differ in the trace they leave: a purge keeps
 * the row and records an update in the outbox and the audit table, while removal of the ics tasks
 * deletes rows and records nothing.
 */
#include "core/services/PurgeAndReset.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace corvelane;

namespace {

// Members are built in declaration order and destroyed in reverse, so the directory exists before
// the database file is opened and outlives the store.
class PurgeTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Held by pointer so that the reset test can close the store early and open the same file
    // again.
    std::unique_ptr<SQLiteTaskStore> owned = std::make_unique<SQLiteTaskStore>(dir.file("store.sqlite"));
    // This reference and the connection below belong to the object in owned and dangle once owned
    // is reset.
    SQLiteTaskStore& store = *owned;
    SQLiteDatabase& db = StoreConnection::of(store);

    void SetUp() override {
        // A deleted_at of 'd' marks a row as archived. In workspace w only t-arch and n-arch are
        // both archived and local; the other rows each miss one of those conditions. The atom
        // references pair owners with different source notes, so that a match by owner can be told
        // from a match by source note.
        db.execute(R"SQL(
insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't'), ('other', 'O', 't', 't');
insert into tasks (id, workspace_id, title, source, created_at, updated_at, deleted_at) values
  ('t-arch', 'w', 'a', 'local', 't', 't', 'd'),
  ('t-live', 'w', 'b', 'local', 't', 't', null),
  ('t-ics-arch', 'w', 'c', 'ics', 't', 't', 'd'),
  ('t-ics', 'w', 'c2', 'ics', 't', 't', null),
  ('t-other-ics', 'other', 'c3', 'ics', 't', 't', null),
  ('t-apple', 'w', 'd', 'apple-reminders', 't', 't', 'd');
insert into notes (id, workspace_id, title, source, created_at, updated_at, deleted_at) values
  ('n-arch', 'w', 'n', 'local', 't', 't', 'd'),
  ('n-live', 'w', 'n2', 'local', 't', 't', null),
  ('n-other', 'other', 'n3', 'local', 't', 't', null);
insert into smart_lists (id, workspace_id, name, filters_json, created_at, updated_at) values ('s', 'w', 'S', '{}', 't', 't');
insert into smart_list_members (smart_list_id, task_id, workspace_id) values ('s', 't-arch', 'w'), ('s', 't-ics', 'w');
insert into note_task_items (id, workspace_id, note_id, task_id, position, title, created_at, updated_at) values
  ('i1', 'w', 'n-live', 't-arch', 0, 'a', 't', 't'), ('i2', 'w', 'n-live', 't-ics', 1, 'c2', 't', 't');
insert into smart_list_note_members (list_id, note_id, created_at) values ('s', 'n-arch', 't');
insert into smart_list_atom_refs (list_id, owner_type, owner_id, source_note_id, created_at) values
  ('s', 'task', 't-arch', 'n-live', 't'), ('s', 'task', 'x', 'n-arch', 't'),
  ('s', 'task', 't-ics', 'n-live', 't'), ('s', 'task', 't-ics', 'n-other', 't');
insert into links (id, workspace_id, from_type, from_id, to_type, to_id, relation_type, created_at) values
  ('l1', 'w', 'note', 'n-live', 'task', 't-arch', 'related-to', 't'),
  ('l2', 'w', 'task', 't-arch', 'customer', 'c', 'assigned-customer', 't'),
  ('l3', 'w', 'task', 't-ics', 'note', 'n-live', 'context-note', 't');
insert into task_quadrants (task_id, workspace_id, quadrant, created_at, updated_at) values
  ('t-arch', 'w', 'q1', 't', 't'), ('t-ics', 'w', 'q2', 't', 't');
insert into tags (id, workspace_id, name, created_at, updated_at) values ('g', 'w', 'tag', 't', 't');
insert into entity_tags (id, workspace_id, entity_type, entity_id, tag_id, created_at) values
  ('e1', 'w', 'task', 't-arch', 'g', 't'), ('e2', 'w', 'task', 't-ics', 'g', 't');
)SQL");
    }
    std::int64_t count(const std::string& sql) { return db.int64(sql); }
    // Passes only when the body throws a store error equal to invalidField("id"). A body that
    // returns normally is recorded as a failure without stopping the test, and an exception of
    // another type leaves this helper and fails the test.
    void expectInvalidId(const std::function<void()>& body) {
        try {
            body();
            ADD_FAILURE() << "expected invalidField(id)";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, SQLiteTaskStoreError::invalidField("id")) << error.describe();
        }
    }
};

TEST_F(PurgeTest, PurgingATaskDetachesItAndRecordsOneUpdate) {
    auto row = purgeReactArchivedEntity(store, "tasks", "task", "t-arch", "w", SystemClock());
    EXPECT_FALSE(row["purged_at"].is_null());
    // The seed wrote 't' into updated_at, so equality shows that the purge stamped both columns
    // with one time.
    EXPECT_EQ(row["updated_at"], row["purged_at"]);
    EXPECT_EQ(row["revision"], 1);
    // No deleted_at condition here: smart list memberships and note items are physically gone,
    // whereas the links and atom references below survive as soft-deleted rows.
    EXPECT_EQ(count("select count(*) from smart_list_members where task_id = 't-arch';"), 0);
    EXPECT_EQ(count("select count(*) from note_task_items where task_id = 't-arch';"), 0);
    // The task is the target of l1 and the source of l2, so a count of 2 proves that links are
    // found from both ends.
    EXPECT_EQ(count("select count(*) from links where id in ('l1', 'l2') and deleted_at is not null and revision = 1;"), 2);
    EXPECT_EQ(count("select count(*) from smart_list_atom_refs where owner_id = 't-arch' and deleted_at is not null;"), 1);
    EXPECT_EQ(count("select count(*) from task_quadrants where task_id = 't-arch';"), 1) << "quadrants stay";
    EXPECT_EQ(count("select count(*) from entity_tags where entity_id = 't-arch' and deleted_at is null;"), 1);
    auto outbox = db.prepare("select operation, payload_json, status from sync_outbox;");
    // The query has no filter, so one successful step followed by the failing one below proves
    // that the outbox holds exactly one row. The assertion must come first because the text reads
    // need a current row.
    ASSERT_TRUE(outbox.step());
    EXPECT_EQ(outbox.text(0), "update");
    EXPECT_EQ(nlohmann::json::parse(outbox.text(1))["purged_at"], row["purged_at"]);
    EXPECT_EQ(outbox.text(2), "pending");
    EXPECT_FALSE(outbox.step());
    EXPECT_EQ(count("select count(*) from write_audit where operation = 'update' and entity_id = 't-arch';"), 1);
    // Workspace w has five tasks; with archived ones included, the purged t-arch drops out and
    // four remain.
    EXPECT_TRUE(store.listTasks("w", true).size() == 4u) << "a purged task is never listed";

    expectInvalidId([&] { purgeReactArchivedEntity(store, "tasks", "task", "t-arch", "w", SystemClock()); });
    EXPECT_EQ(count("select count(*) from sync_outbox;"), 1) << "a second purge is refused and writes nothing";
}

TEST_F(PurgeTest, RefusedPurges) {
    // The ids fail for different reasons: t-live is not archived, t-ics-arch and t-apple are
    // archived but not local, and the last does not exist.
    for (const char* id : {"t-live", "t-ics-arch", "t-apple", "missing"}) {
        expectInvalidId([&] { purgeReactArchivedEntity(store, "tasks", "task", id, "w", SystemClock()); });
    }
    // An unsupported table, a table and type that disagree, an empty id and the wrong workspace
    // are all reported as the same invalid id.
    expectInvalidId([&] { purgeReactArchivedEntity(store, "tags", "tag", "g", "w", SystemClock()); });
    expectInvalidId([&] { purgeReactArchivedEntity(store, "tasks", "note", "t-arch", "w", SystemClock()); });
    expectInvalidId([&] { purgeReactArchivedEntity(store, "tasks", "task", "", "w", SystemClock()); });
    expectInvalidId([&] { purgeReactArchivedEntity(store, "tasks", "task", "t-arch", "other", SystemClock()); });
    // Counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(count("select count(*) from sync_outbox;") + count("select count(*) from write_audit;"), 0);
    EXPECT_EQ(count("select count(*) from tasks where purged_at is not null;"), 0);
}

// The atom reference is reached through its source note; its owner 'x' has no task row, so the
// owner cannot be what selects it.
TEST_F(PurgeTest, PurgingANoteSoftDeletesItsMembershipAndAtomSources) {
    purgeReactArchivedEntity(store, "notes", "note", "n-arch", "w", SystemClock());
    EXPECT_EQ(count("select count(*) from smart_list_note_members where note_id = 'n-arch' and deleted_at is not null;"), 1);
    EXPECT_EQ(count("select count(*) from smart_list_atom_refs where source_note_id = 'n-arch' and deleted_at is not null;"), 1);
}

TEST_F(PurgeTest, PurgeAllPutsTasksFirstAndEmptyWorkspaceWritesNothing) {
    auto rows = purgeReactArchivedContent(store, "w", SystemClock());
    // The archived ics and apple-reminders tasks are left out, which leaves one task and one note.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["id"], "t-arch");
    EXPECT_EQ(rows[1]["id"], "n-arch");
    // One time is shared by the whole batch, across both tables.
    EXPECT_EQ(rows[0]["purged_at"], rows[1]["purged_at"]);
    std::int64_t before = count("select count(*) from sync_outbox;");
    EXPECT_TRUE(purgeReactArchivedContent(store, "other", SystemClock()).empty());
    // The first call already purged the eligible rows, so repeating it finds nothing and adds no
    // outbox row.
    EXPECT_TRUE(purgeReactArchivedContent(store, "w", SystemClock()).empty());
    EXPECT_EQ(count("select count(*) from sync_outbox;"), before);
}

TEST_F(PurgeTest, IcsProjectionRemovalDeletesDependentsWithoutRecords) {
    // Counts t-ics and t-ics-arch: archived tasks go as well as live ones.
    EXPECT_EQ(purgeReactIcsProjection(store, "w"), 2);
    EXPECT_EQ(count("select count(*) from tasks where source = 'ics';"), 1) << "other workspaces keep theirs";
    EXPECT_EQ(count("select count(*) from smart_list_members where task_id = 't-ics';"), 0);
    EXPECT_EQ(count("select count(*) from note_task_items where task_id = 't-ics';"), 0);
    EXPECT_EQ(count("select count(*) from task_quadrants where task_id = 't-ics';"), 0);
    EXPECT_EQ(count("select count(*) from entity_tags where entity_id = 't-ics';"), 0);
    EXPECT_EQ(count("select count(*) from links where id = 'l3';"), 0);
    // t-ics owns two atom references. The one from n-live, in w, is deleted; the one from n-other,
    // in the other workspace, stays.
    EXPECT_EQ(count("select count(*) from smart_list_atom_refs where owner_id = 't-ics';"), 1)
        << "an atom reference whose source note is elsewhere stays";
    EXPECT_EQ(count("select count(*) from entity_tags where entity_id = 't-arch';"), 1);
    EXPECT_EQ(count("select count(*) from sync_outbox;") + count("select count(*) from write_audit;"), 0);
    EXPECT_EQ(purgeReactIcsProjection(store, "w"), 0);
}

TEST_F(PurgeTest, ResetEmptiesEveryTableButTheLedgerAndTheStoreReopens) {
    std::int64_t rows = resetReactDatabase(store);
    // The seed alone inserts 29 rows, so this loose bound still holds if a few are taken out of
    // it.
    EXPECT_GT(rows, 20);
    {
        // The braces end this statement's lifetime before the second reset and before the store is
        // closed. SQLite's internal tables are skipped by their name prefix.
        auto tables = db.prepare("select name from sqlite_master where type = 'table' and name not like 'sqlite_%';");
        while (tables.step()) {
            std::string name = tables.text(0);
            // A table name cannot be a bound parameter, so it is quoted and joined into the text.
            std::int64_t n = db.int64("select count(*) from \"" + name + "\";");
            if (name == "schema_migrations") EXPECT_EQ(n, 16);
            else EXPECT_EQ(n, 0) << name;
        }
    }
    EXPECT_EQ(resetReactDatabase(store), 0);
    // Copied before the store is destroyed, because store refers to the object that owned is about
    // to delete.
    std::string path = store.databasePath();
    owned.reset();
    SQLiteTaskStore again(path);
    EXPECT_EQ(again.schemaVersion(), 16);
    // Shows that the reopened database accepts writes, using the same workspace id that the seed
    // used.
    StoreConnection::of(again).run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');");
}

}  // namespace
