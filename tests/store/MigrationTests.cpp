/*
 * Checks that opening a store brings its file to schema version 16, whether the file is new, empty
 * or left at an earlier version, and that a file with unknown ledger rows is refused. Older files
 * are built through a plain database connection, which runs no migrations, and closed before the
 * store opens them. The results are read from the schema_migrations ledger, the table count and
 * the column lists. Adding a migration therefore means updating the expected version and possibly
 * the table count.
 */
#include "core/store/Schema.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace corvelane;
using corvelane::test::columnNames;
using corvelane::test::textColumn;

namespace {

// Builds a file whose ledger stops at `lastVersion`, as an older program left it.
void buildFileAtVersion(const std::string& path, std::int64_t lastVersion) {
    SQLiteDatabase db(path);
    db.execute("pragma foreign_keys = on;");
    db.execute(schemaVersion1Script());
    // The script and the steps below do not stand in for the ledger, so the rows are written by
    // hand. Each name has to match the known migration, because a differing name makes the store
    // refuse the file.
    db.run("insert into schema_migrations values (1, 'ios_v1_local_task_subset', '2024-01-01T00:00:00Z');");
    for (const auto& migration : knownMigrations()) {
        // Version 1 came from the script above. With lastVersion 12, steps 2 to 12 run and the
        // ledger ends with twelve rows.
        if (migration.version < 2 || migration.version > lastVersion) continue;
        applySchemaStep(db, migration.version);
        // The fixed old date lets tests tell these rows from the ones the store adds on opening.
        db.run("insert into schema_migrations values (?, ?, '2024-01-01T00:00:00Z');",
               {migration.version, migration.name});
    }
}

// Counts every table in the file, the ledger included, so a migration that creates a table changes
// the expected 27.
std::int64_t tableCount(SQLiteDatabase& db) {
    return db.int64("select count(*) from sqlite_master where type = 'table';");
}

class MigrationTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Built from dir, so it must stay declared after it. No file exists at this path until a test
    // opens or creates one.
    std::string path = dir.file("store.sqlite");
};

TEST_F(MigrationTest, NewFileGetsAllVersions) {
    SQLiteTaskStore store(dir.file("nested/folder/store.sqlite"));
    auto& db = StoreConnection::of(store);
    EXPECT_EQ(store.schemaVersion(), 16);
    EXPECT_EQ(tableCount(db), 27);
    EXPECT_EQ(db.int64("select count(*) from schema_migrations;"), 16);
    auto names = textColumn(db, "select name from schema_migrations order by version;");
    // Pairs ledger rows with known migrations by position, which holds only while that list is in
    // ascending version order.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], knownMigrations()[i].name);
    for (const auto& at : textColumn(db, "select applied_at from schema_migrations;")) {
        // Twenty characters is the length of a UTC time in whole seconds, such as
        // 2024-01-01T00:00:00Z.
        EXPECT_EQ(at.size(), 20u);
        EXPECT_EQ(at.back(), 'Z');
    }
    auto columns = columnNames(db, "tasks");
    auto location = std::find(columns.begin(), columns.end(), "location");
    auto source = std::find(columns.begin(), columns.end(), "source");
    // Must stop the test here, because the next check steps one past this iterator, which is not
    // allowed at the end.
    ASSERT_NE(location, columns.end());
    EXPECT_EQ(location + 1, source);
    EXPECT_EQ(columns.back(), "server_seq");
    // SQLite keeps foreign_keys and busy_timeout per connection, so they have to be set on every
    // open, whereas WAL mode is stored in the file.
    EXPECT_EQ(db.int64("pragma foreign_keys;"), 1);
    EXPECT_EQ(textColumn(db, "pragma journal_mode;").front(), "wal");
    EXPECT_EQ(db.int64("pragma busy_timeout;"), 5000);
}

TEST_F(MigrationTest, EmptyFileIsANewDatabase) {
    // SQLite accepts a file of zero bytes as an empty database, so the store must create the
    // schema here rather than refuse the file.
    std::ofstream(path).close();
    ASSERT_EQ(SQLiteTaskStore::fileSize(path), 0);
    SQLiteTaskStore store(path);
    EXPECT_EQ(store.schemaVersion(), 16);
    EXPECT_EQ(tableCount(StoreConnection::of(store)), 27);
}

TEST_F(MigrationTest, ReopeningChangesNothing) {
    { SQLiteTaskStore first(path); }
    std::vector<std::string> before;
    {
        SQLiteDatabase db(path);
        // Joins the three columns into one text per row, so a change to any of them shows up in
        // the comparison.
        before = textColumn(db, "select version || name || applied_at from schema_migrations order by version;");
    }
    SQLiteTaskStore again(path);
    EXPECT_EQ(textColumn(StoreConnection::of(again),
                         "select version || name || applied_at from schema_migrations order by version;"),
              before);
}

TEST_F(MigrationTest, LedgerOfTwelveGetsThirteenToSixteen) {
    buildFileAtVersion(path, 12);
    SQLiteTaskStore store(path);
    auto& db = StoreConnection::of(store);
    EXPECT_EQ(store.schemaVersion(), 16);
    // The twelve earlier rows keep their date, which shows they were not rewritten. The other 16 -
    // 12 = 4 rows are new.
    EXPECT_EQ(db.int64("select count(*) from schema_migrations where applied_at = '2024-01-01T00:00:00Z';"), 12);
    EXPECT_EQ(db.int64("select count(*) from schema_migrations where version > 12 and length(applied_at) = 20;"), 4);
    EXPECT_EQ(tableCount(db), 27);
    auto notes = columnNames(db, "notes");
    EXPECT_EQ(notes.back(), "server_seq");
    auto operations = columnNames(db, "gateway_operations");
    EXPECT_EQ(operations.back(), "conversation_name");
}

TEST_F(MigrationTest, PresentColumnIsNotAddedAgain) {
    buildFileAtVersion(path, 8);
    {
        SQLiteDatabase db(path);
        // The ledger stops at 8 while the reminder columns already exist. SQLite rejects a
        // duplicate column name, so the open succeeds only if the additions are left out.
        db.execute("alter table tasks add column reminder_enabled integer;"
                   "alter table tasks add column reminder_anchor text;"
                   "alter table tasks add column reminder_offset_minutes text;");
    }
    SQLiteTaskStore store(path);
    EXPECT_EQ(store.schemaVersion(), 16);
    auto columns = columnNames(StoreConnection::of(store), "tasks");
    EXPECT_EQ(std::count(columns.begin(), columns.end(), "reminder_enabled"), 1);
}

TEST_F(MigrationTest, UnknownLedgerRowsRefuseTheFileAndLeaveItUnchanged) {
    struct Case {
        const char* label;
        const char* sql;
    };
    const Case cases[] = {
        {"version above 16", "insert into schema_migrations values (17, 'future', '2024-01-01T00:00:00Z');"},
        {"known version, other name", "update schema_migrations set name = 'renamed' where version = 5;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir local;
        std::string file = local.file("store.sqlite");
        // Stopping at 10 leaves versions 11 to 16 pending. Had the store started on them before
        // checking the ledger, the comparisons below could show it.
        buildFileAtVersion(file, 10);
        {
            SQLiteDatabase db(file);
            db.execute(c.sql);
        }
        std::vector<std::string> before;
        std::int64_t tablesBefore;
        {
            SQLiteDatabase db(file);
            before = textColumn(db, "select version || name from schema_migrations order by version;");
            tablesBefore = tableCount(db);
        }
        // Opening must throw from the constructor. The file is then read through a plain
        // connection, since the store would refuse it again.
        try {
            SQLiteTaskStore store(file);
            FAIL() << "opened";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error.describe(),
                      "sqlite(\"Unsupported database schema; use a separate Corvelane Native database.\")");
        }
        SQLiteDatabase db(file);
        EXPECT_EQ(textColumn(db, "select version || name from schema_migrations order by version;"), before);
        EXPECT_EQ(tableCount(db), tablesBefore);
    }
}

TEST_F(MigrationTest, FailureInALaterVersionRollsBackTheWholeOpenAndRetries) {
    buildFileAtVersion(path, 8);
    {
        // A stray column makes version 9's second addition fail.
        SQLiteDatabase db(path);
        db.execute("alter table tasks add column reminder_anchor text;");
    }
    EXPECT_THROW(SQLiteTaskStore store(path), SQLiteTaskStoreError);
    {
        SQLiteDatabase db(path);
        // Schema changes in SQLite are transactional, so nothing from the failed open may remain:
        // the ledger still ends at 8, and neither the reminder_enabled column nor the app_settings
        // table exists.
        EXPECT_EQ(db.int64("select max(version) from schema_migrations;"), 8);
        auto columns = columnNames(db, "tasks");
        EXPECT_EQ(std::count(columns.begin(), columns.end(), "reminder_enabled"), 0);
        EXPECT_EQ(db.int64("select count(*) from sqlite_master where name = 'app_settings';"), 0);
        // Removes the obstacle, and the same file then migrates fully, so a failed open leaves it
        // fit for another attempt.
        db.execute("alter table tasks drop column reminder_anchor;");
    }
    SQLiteTaskStore store(path);
    EXPECT_EQ(store.schemaVersion(), 16);
}

TEST_F(MigrationTest, SchemaConstraintsHold) {
    SQLiteTaskStore store(path);
    auto& db = StoreConnection::of(store);
    db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');");
    db.run("insert into tags (id, workspace_id, name, created_at, updated_at) values ('a', 'w', 'n', 't', 't');");
    // The id differs from the first tag's, so the refusal comes from the repeated name within the
    // workspace.
    EXPECT_THROW(
        db.run("insert into tags (id, workspace_id, name, created_at, updated_at) values ('b', 'w', 'n', 't', 't');"),
        SQLiteTaskStoreError);
    db.run("insert into tasks (id, workspace_id, title, created_at, updated_at) values ('t1', 'w', 'x', 't', 't');");
    // Same title as the first task, and accepted: titles may repeat where tag names may not.
    db.run("insert into tasks (id, workspace_id, title, created_at, updated_at) values ('t2', 'w', 'x', 't', 't');");
    // The task and workspace both exist, so it is the quadrant value that is refused.
    EXPECT_THROW(db.run("insert into task_quadrants (task_id, workspace_id, quadrant, created_at, updated_at) "
                        "values ('t1', 'w', 'q5', 't', 't');"),
                 SQLiteTaskStoreError);
    // No workspace has this id, so the insert fails only while foreign keys are enforced on the
    // connection.
    EXPECT_THROW(db.run("insert into tasks (id, workspace_id, title, created_at, updated_at) "
                        "values ('t3', 'nowhere', 'x', 't', 't');"),
                 SQLiteTaskStoreError);
}

// A missing file is reported as size zero rather than as an error, so callers cannot tell it from
// an empty one.
TEST(StoreFileSize, MissingFileIsZero) {
    EXPECT_EQ(SQLiteTaskStore::fileSize("/nonexistent/corvelane/file"), 0);
}

}  // namespace
