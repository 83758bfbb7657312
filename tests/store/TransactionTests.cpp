/*
 * Runs nested calls of the store's `transaction` against a real database file and checks what
 * survives. The test bodies insert rows through the store's own connection, so those writes join
 * whatever transaction the store has open at that moment. Progress is judged from three sides: the
 * store's depth counter, SQLite's own autocommit state, and the rows that remain. The later tests
 * make the commit and the begin themselves fail, then write again to show that the store still
 * works.
 */
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreConnection.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stdexcept>

using namespace corvelane;

namespace {

class TransactionTest : public ::testing::Test {
protected:
    // Declaration order matters: the store opens a file inside `dir`, and `db` refers to a
    // connection of `store`, so each must be constructed after the one it needs.
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    // Supplies the workspace row 'w' that every `insertTask` refers to.
    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');");
    }
    // Opens no transaction itself, so a call outside `store.transaction` would commit at once.
    void insertTask(const std::string& id) {
        db.run("insert into tasks (id, workspace_id, title, created_at, updated_at) values (?, 'w', 'x', 't', 't');",
               {id});
    }
    std::int64_t taskCount() { return db.int64("select count(*) from tasks;"); }
    // SQLite turns autocommit off between BEGIN and the closing COMMIT or ROLLBACK, so 0 means a
    // transaction is open. This checks the database independently of `transactionDepth`.
    bool inSQLiteTransaction() { return sqlite3_get_autocommit(db.handle()) == 0; }
};

TEST_F(TransactionTest, NestedLevelsCommitOnceAtTheEnd) {
    SQLiteDatabase other(store.databasePath());
    int result = store.transaction([&] {
        insertTask("a");
        EXPECT_EQ(store.transactionDepth(), 1);
        store.transaction([&] {
            EXPECT_EQ(store.transactionDepth(), 2);
            insertTask("b");
        });
        EXPECT_EQ(store.transactionDepth(), 1);
        EXPECT_TRUE(inSQLiteTransaction()) << "the nested level must not commit";
        EXPECT_EQ(other.int64("select count(*) from tasks;"), 0) << "another connection sees nothing yet";
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(store.transactionDepth(), 0);
    EXPECT_FALSE(inSQLiteTransaction());
    EXPECT_EQ(other.int64("select count(*) from tasks;"), 2);
}

TEST_F(TransactionTest, NestedErrorRollsBackTheOuterWrite) {
    EXPECT_THROW(store.transaction([&] {
        insertTask("a");
        store.transaction([&] {
            insertTask("b");
            throw std::runtime_error("inner");
        });
    }),
                 std::runtime_error);
    EXPECT_EQ(store.transactionDepth(), 0);
    EXPECT_FALSE(inSQLiteTransaction());
    EXPECT_EQ(taskCount(), 0);
}

TEST_F(TransactionTest, CaughtNestedErrorKeepsLaterWritesInsideTheTransaction) {
    store.transaction([&] {
        try {
            // The inner level fails before writing anything; catching the error outside it lets
            // the outer level go on and commit "a".
            store.transaction([&] { throw SQLiteTaskStoreError::invalidTaskTitle(); });
        } catch (const SQLiteTaskStoreError&) {
        }
        EXPECT_EQ(store.transactionDepth(), 1);
        insertTask("a");
    });
    EXPECT_EQ(store.transactionDepth(), 0);
    // A later write must begin its own transaction again.
    EXPECT_THROW(store.transaction([&] {
        insertTask("b");
        throw std::runtime_error("fail");
    }),
                 std::runtime_error);
    // Only "a" from the first transaction counts. Had "b" been written outside a transaction of
    // its own, the throw could not have removed it and the count would be 2.
    EXPECT_EQ(taskCount(), 1);
}

TEST_F(TransactionTest, ACaughtInnerFailureTakesBackOnlyItsOwnWrites) {
    store.transaction([&] {
        insertTask("outer_before");
        try {
            store.transaction([&] {
                insertTask("inner");
                // This level returns normally, yet its row goes too, because the level around it
                // throws afterwards.
                store.transaction([&] { insertTask("innermost"); });
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
        // A deeper level that fails inside a level that succeeds.
        store.transaction([&] {
            insertTask("sibling");
            try {
                store.transaction([&] {
                    insertTask("sibling_child");
                    throw SQLiteTaskStoreError::invalidTaskTitle();
                });
            } catch (const SQLiteTaskStoreError&) {
            }
        });
        insertTask("outer_after");
        EXPECT_TRUE(inSQLiteTransaction());
    });
    EXPECT_FALSE(inSQLiteTransaction());
    // Of six inserted rows three remain: "inner" and "innermost" fall with the first caught error,
    // "sibling_child" with the second. "outer_after" sorts before "outer_before".
    EXPECT_EQ(test::textColumn(db, "select id from tasks order by id;"),
              (std::vector<std::string>{"outer_after", "outer_before", "sibling"}));
}

TEST_F(TransactionTest, FailedCommitIsRolledBackAndTheStoreStaysUsable) {
    EXPECT_THROW(store.transaction([&] {
        db.execute("pragma defer_foreign_keys = on;");
        db.run("insert into tasks (id, workspace_id, title, created_at, updated_at) "
               "values ('orphan', 'missing', 'x', 't', 't');");
    }),
                 SQLiteTaskStoreError);
    EXPECT_EQ(store.transactionDepth(), 0);
    EXPECT_FALSE(inSQLiteTransaction());
    EXPECT_EQ(taskCount(), 0);
    store.transaction([&] { insertTask("next"); });
    EXPECT_EQ(taskCount(), 1);
}

TEST_F(TransactionTest, BeginFailsWhenAnotherConnectionHoldsTheWriteLock) {
    SQLiteDatabase other(store.databasePath());
    other.execute("pragma busy_timeout = 0;");
    // A short wait for the lock keeps the expected failure quick.
    db.execute("pragma busy_timeout = 50;");
    // Takes the write lock immediately, without needing a write first.
    other.execute("begin immediate;");
    bool ran = false;
    EXPECT_THROW(store.transaction([&] { ran = true; }), SQLiteTaskStoreError);
    // The body never ran, so the error came from opening the transaction and not from a statement
    // in it.
    EXPECT_FALSE(ran);
    EXPECT_EQ(store.transactionDepth(), 0);
    other.execute("rollback;");
    store.transaction([&] { insertTask("a"); });
    EXPECT_EQ(taskCount(), 1);
}

}  // namespace
