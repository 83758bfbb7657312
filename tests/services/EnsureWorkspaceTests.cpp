/*
 * Checks that ensureWorkspace inserts a workspace row with default values on first use, and that a
 * later call for the same id changes nothing but updated_at. It also checks that the call takes
 * part in a transaction opened by its caller and passes SQLite's own message on. The tests change
 * and read rows straight through the connection behind the store.
 */
#include "core/store/SQLiteTaskStore.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace corvelane;

namespace {

TEST(EnsureWorkspace, CreatesTheRowOnceAndThenOnlyRefreshesItsTime) {
    test::TempDir dir;
    SQLiteTaskStore store(dir.file("store.sqlite"));
    SQLiteDatabase& db = StoreConnection::of(store);
    store.ensureWorkspace("w", "2024-05-01T08:30:00Z");
    // Moves name and revision away from their insert defaults, so a second call that rewrote the
    // row would show up below.
    db.run("update workspaces set revision = 4, name = 'Mine' where id = 'w';");
    store.ensureWorkspace("w", "2024-06-01T00:00:00Z");

    auto row = db.prepare("select name, region, revision, created_at, updated_at, deleted_at from workspaces;");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "Mine");
    EXPECT_EQ(row.text(1), "cn");
    EXPECT_EQ(row.int64(2), 4);
    EXPECT_EQ(row.text(3), "2024-05-01T08:30:00Z");
    EXPECT_EQ(row.text(4), "2024-06-01T00:00:00Z");
    EXPECT_TRUE(row.isNull(5));
    EXPECT_FALSE(row.step());

    store.ensureWorkspace("second", "2024-07-01T00:00:00Z");
    // The first row is now named 'Mine' at revision 4, so the count of 1 comes from the new row
    // alone.
    EXPECT_EQ(db.int64("select count(*) from workspaces where name = 'Corvelane' and revision = 0;"), 1);
}

TEST(EnsureWorkspace, OpensNoTransactionAndReportsSQLiteFailures) {
    test::TempDir dir;
    SQLiteTaskStore store(dir.file("store.sqlite"));
    EXPECT_THROW(store.transaction([&] {
        store.ensureWorkspace("w", "now");
        throw std::runtime_error("undo");
    }),
                 std::runtime_error);
    // The exception rolled the insert back, which shows that ensureWorkspace did not commit by
    // itself.
    EXPECT_EQ(StoreConnection::of(store).int64("select count(*) from workspaces;"), 0);

    StoreConnection::of(store).execute(
        "create trigger refuse before insert on workspaces begin select raise(abort, 'no workspaces here'); end;");
    try {
        store.ensureWorkspace("w", "now");
        FAIL() << "expected the trigger's error";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::sqlite("no workspaces here"));
    }
}

}  // namespace
