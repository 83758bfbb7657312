// The read-only view of a store's connection: every statement that could
// change the file is refused before it runs, reads work inside and outside
// the store's write transaction, and a refused statement leaves the
// transaction usable.
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreConnection.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace corvelane;

namespace {

class ReadViewTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    // An opened store already keeps a row of its own there.
    const std::int64_t settingsAtOpen = settings();

    std::int64_t settings() {
        return StoreConnection::of(store).int64("select count(*) from app_settings;");
    }
};

TEST_F(ReadViewTest, RefusesEveryStatementThatWrites) {
    const char* const writes[] = {
        "insert into app_settings(key, value_json, updated_at) values('k', '1', 't');",
        "INSERT OR REPLACE INTO app_settings(key, value_json, updated_at) values('k', '1', 't');",
        "replace into app_settings(key, value_json, updated_at) values('k', '1', 't');",
        "update app_settings set value_json = '2';",
        "delete from app_settings;",
        "with k(x) as (select 1) delete from app_settings where key in (select x from k);",
        "create table extra(x);",
        "drop table app_settings;",
        "pragma user_version = 7;",
        // Counted read-only by SQLite, yet they would end or change the
        // store's own transaction.
        "commit;",
        "  BEGIN immediate;",
        "savepoint corvelane_9;",
        "release corvelane_1;",
        "rollback;",
        "end;",
        "attach database ':memory:' as other;",
    };
    for (const char* sql : writes) {
        for (bool inTransaction : {false, true}) {
            auto attempt = [&] {
                try {
                    store.reads().prepare(sql);
                    ADD_FAILURE() << "accepted: " << sql;
                } catch (const SQLiteTaskStoreError& error) {
                    EXPECT_EQ(error.extendedCode(), SQLITE_READONLY) << sql << ": " << error.describe();
                }
                EXPECT_THROW(store.reads().int64(sql), SQLiteTaskStoreError) << sql;
            };
            if (inTransaction) {
                store.transaction(attempt);
            } else {
                attempt();
            }
        }
    }
    EXPECT_EQ(settings(), settingsAtOpen);
    EXPECT_EQ(StoreConnection::of(store).int64("pragma user_version;"), 0);
    EXPECT_EQ(StoreConnection::of(store).int64("select count(*) from sqlite_master where name = 'extra';"), 0);
}

TEST_F(ReadViewTest, ReadsSeeTheTransactionsOwnWrites) {
    store.transaction([&] {
        StoreConnection::of(store).run(
            "insert into app_settings(key, value_json, updated_at) values('k', '1', 't');");
        // A refused write in the middle leaves the transaction going.
        EXPECT_THROW(store.reads().prepare("delete from app_settings;"), SQLiteTaskStoreError);
        EXPECT_EQ(store.reads().int64("select count(*) from app_settings where key = ?;", {"k"}), 1);
        auto statement = store.reads().prepare("select value_json from app_settings where key = ?;", {"k"});
        ASSERT_TRUE(statement.step());
        EXPECT_EQ(statement.text(0), "1");
    });
    EXPECT_EQ(settings(), settingsAtOpen + 1);
    EXPECT_EQ(store.reads().int64("pragma user_version;"), 0) << "a pragma that only reads is a read";
}

}  // namespace
