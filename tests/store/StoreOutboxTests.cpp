/*
 * Follows outbox rows from pending to pushed or failed and back, and checks the sync cursor kept
 * for each workspace. Changes go in through enqueueOutbox; markOutboxPushed and failOutbox settle
 * pending rows of the workspace they are given, and retryFailedOutbox makes failed rows pending
 * again. The fixture reads the results with plain queries on the store's own connection, so rows
 * that are no longer pending can be seen too. Nearly every case adds a row of a second workspace
 * or one already settled, to show that a call leaves it alone.
 */
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreConnection.h"
#include "core/base/TimeText.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

using namespace corvelane;

namespace {

// The columns that a delivery attempt changes, compared as a whole so that a case cannot overlook
// one. An empty optional stands for SQL null and differs from empty text.
struct OutboxRowState {
    std::string status;
    std::optional<std::string> attemptedAt;
    std::optional<std::string> errorMessage;
    bool operator==(const OutboxRowState&) const = default;
};

class StoreOutboxTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    // A reference to the store's own connection, not a second one, so queries here see the store's
    // work without any locking between them. It must be declared after the store it is taken from.
    SQLiteDatabase& db = StoreConnection::of(store);

    void SetUp() override {
        // The times are the plain text 't', which no clock produces, so a later check can tell
        // whether a call touched the workspace row.
        db.run("insert into workspaces (id, name, created_at, updated_at) values "
               "('w', 'W', 't', 't'), ('other', 'O', 't', 't');");
    }

    // Writes one change and returns the id the store gave it. The id is read back as the newest
    // rowid, which is right because nothing else writes between the two steps.
    std::string enqueue(const std::string& workspaceId, const std::string& entityId) {
        store.transaction([&] {
            store.enqueueOutbox(workspaceId, "tag", entityId, "update", {{"id", entityId}}, "2026-03-01T08:00:00Z");
        });
        return test::textColumn(db, "select id from sync_outbox order by rowid desc limit 1;").front();
    }

    OutboxRowState state(const std::string& id) {
        auto statement = db.prepare("select status, attempted_at, error_message from sync_outbox where id = ?;", {id});
        EXPECT_TRUE(statement.step()) << id;
        return {statement.text(0), statement.optionalText(1), statement.optionalText(2)};
    }

    std::vector<std::string> pendingIds(const std::string& workspaceId) {
        std::vector<std::string> ids;
        for (const auto& item : store.pendingOutboxItems(workspaceId)) ids.push_back(item.id);
        return ids;
    }

    // A trigger that makes any status change of `id` fail mid-call.
    void failUpdatesOf(const std::string& id) {
        // The id is joined into the text because SQLite does not allow bound values inside a
        // trigger. Its abort undoes only the statement that fired it; earlier updates of the same
        // call stay until their transaction is rolled back, and that is what the cases using it
        // look for.
        db.execute("create trigger refuse_update before update on sync_outbox when old.id = '" + id +
                   "' begin select raise(abort, 'refused by trigger'); end;");
    }
};

// Accepts only whole seconds in UTC with a closing Z, and refuses a missing time. With this fixed
// width, comparing two times as text also compares them in time.
bool isStoreTime(const std::optional<std::string>& text) {
    return text && std::regex_match(*text, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)"));
}

TEST_F(StoreOutboxTest, PendingRowsOfOneWorkspaceComeInWriteOrder) {
    EXPECT_TRUE(store.pendingOutboxItems("w").empty());
    std::vector<std::string> written;
    // The entity ids are out of alphabetical order, so a list sorted by entity instead of by time
    // of writing would fail.
    for (const char* entity : {"e3", "e1", "e2", "e4"}) written.push_back(enqueue("w", entity));
    std::string foreign = enqueue("other", "e5");
    // Settles the last of the four rows, which leaves three pending. The row of the other
    // workspace must not be counted among them.
    store.markOutboxPushed({written[3]}, "w", {});

    auto items = store.pendingOutboxItems("w");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (SyncOutboxItem{written[0], "w", "tag", "e3", "update", R"({"id":"e3"})", "pending",
                                        "2026-03-01T08:00:00Z"}));
    EXPECT_EQ(pendingIds("w"), (std::vector<std::string>{written[0], written[1], written[2]}));
    EXPECT_EQ(pendingIds("other"), (std::vector<std::string>{foreign}));
    EXPECT_TRUE(store.pendingOutboxItems("nobody").empty());
}

// One call reports both outcomes. Accepted ids are handled before refusals, and each step changes
// only rows that are still pending in the given workspace.
TEST_F(StoreOutboxTest, PushOutcomeMarksPushedThenFailedOnlyForPendingRowsOfTheWorkspace) {
    std::string accepted1 = enqueue("w", "a1");
    std::string accepted2 = enqueue("w", "a2");
    std::string refused = enqueue("w", "r");
    std::string both = enqueue("w", "b");
    std::string earlierPushed = enqueue("w", "p");
    std::string foreign = enqueue("other", "f");
    store.markOutboxPushed({earlierPushed}, "w", {});
    OutboxRowState earlier = state(earlierPushed);

    // The times before and after the call bracket the stamp, so the case needs no fixed clock.
    std::string before = currentUTCTimeText();
    // The id in both lists is pushed first, so it is no longer pending when its refusal is
    // reached, and \"dup\" is never stored. An unknown id is passed over without an error, and
    // accepted2 comes after the ids to be skipped to show that they do not end the work.
    store.markOutboxPushed({accepted1, both, foreign, "out_missing", accepted2}, "w",
                           {{refused, "base too old"}, {both, "dup"}, {earlierPushed, "late"}, {foreign, "x"}});
    std::string after = currentUTCTimeText();

    OutboxRowState first = state(accepted1);
    ASSERT_TRUE(isStoreTime(first.attemptedAt));
    EXPECT_LE(before, *first.attemptedAt);
    EXPECT_GE(after, *first.attemptedAt);
    // One stamp is expected on every row of the call, pushed or failed, so the time is shared and
    // not taken anew for each row.
    const auto stamp = first.attemptedAt;
    EXPECT_EQ(first, (OutboxRowState{"pushed", stamp, std::nullopt}));
    EXPECT_EQ(state(accepted2), (OutboxRowState{"pushed", stamp, std::nullopt}));
    EXPECT_EQ(state(both), (OutboxRowState{"pushed", stamp, std::nullopt}));
    EXPECT_EQ(state(refused), (OutboxRowState{"failed", stamp, "base too old"}));
    EXPECT_EQ(state(earlierPushed), earlier);
    EXPECT_EQ(state(foreign), (OutboxRowState{"pending", std::nullopt, std::nullopt}));
}

TEST_F(StoreOutboxTest, EmptyOutcomesTouchNothingAndTakeNoWriteLock) {
    std::string id = enqueue("w", "a");
    // With no waiting time, a clash over the lock fails at once instead of holding up the test.
    db.execute("pragma busy_timeout = 0;");
    SQLiteDatabase otherConnection(store.databasePath());
    // Takes the write lock on the same file from a second connection and holds it until the
    // rollback below.
    otherConnection.execute("begin immediate;");

    EXPECT_NO_THROW(store.markOutboxPushed({}, "w", {}));
    EXPECT_NO_THROW(store.failOutbox({}, "w", "ignored"));
    // A call with work must wait for the lock, which shows the two above never asked for it.
    EXPECT_THROW(store.failOutbox({id}, "w", "m"), SQLiteTaskStoreError);
    otherConnection.execute("rollback;");
    EXPECT_EQ(state(id), (OutboxRowState{"pending", std::nullopt, std::nullopt}));
}

TEST_F(StoreOutboxTest, CallerChosenFailureKeepsPushedRowsAndOtherWorkspaces) {
    std::string a = enqueue("w", "a");
    std::string b = enqueue("w", "b");
    std::string pushed = enqueue("w", "p");
    std::string foreign = enqueue("other", "f");
    store.markOutboxPushed({pushed}, "w", {});
    OutboxRowState pushedState = state(pushed);

    store.failOutbox({a, b, pushed, foreign, "out_missing"}, "w", "payload too large");
    OutboxRowState failed = state(a);
    ASSERT_TRUE(isStoreTime(failed.attemptedAt));
    EXPECT_EQ(failed, (OutboxRowState{"failed", failed.attemptedAt, "payload too large"}));
    // Equality with the first row covers the time and the message, so both rows were failed with
    // one stamp.
    EXPECT_EQ(state(b), failed);
    EXPECT_EQ(state(pushed), pushedState);
    EXPECT_EQ(state(foreign).status, "pending");
}

// Work done before the failing row must be undone with it. In the first call one row is pushed and
// another failed before the trigger refuses the third; both must be pending again afterwards.
TEST_F(StoreOutboxTest, AFailureMidCallLeavesEveryRowOfTheCallUnchanged) {
    std::string a = enqueue("w", "a");
    std::string b = enqueue("w", "b");
    std::string c = enqueue("w", "c");
    failUpdatesOf(c);
    const OutboxRowState untouched{"pending", std::nullopt, std::nullopt};

    // Turns the thrown error into a value so that its exact text can be compared. If nothing is
    // thrown, \"no error\" is returned and the comparison fails.
    EXPECT_EQ(
        [&] {
            try {
                store.markOutboxPushed({a}, "w", {{b, "m"}, {c, "m"}});
            } catch (const SQLiteTaskStoreError& error) {
                return error;
            }
            return SQLiteTaskStoreError::sqlite("no error");
        }(),
        SQLiteTaskStoreError::sqlite("refused by trigger"));
    EXPECT_EQ(state(a), untouched);
    EXPECT_EQ(state(b), untouched);

    EXPECT_THROW(store.failOutbox({a, b, c}, "w", "m"), SQLiteTaskStoreError);
    EXPECT_EQ(state(a), untouched);
    EXPECT_EQ(state(b), untouched);
    // No transaction may stay open after the failures, and the call below shows that the store
    // still accepts work.
    EXPECT_EQ(store.transactionDepth(), 0);
    store.failOutbox({a}, "w", "m");
    EXPECT_EQ(state(a).status, "failed");
}

TEST_F(StoreOutboxTest, RetryPutsFailedRowsBackInTheirFirstOrderWithTheirLastAttempt) {
    std::string first = enqueue("w", "1");
    std::string second = enqueue("w", "2");
    std::string third = enqueue("w", "3");
    std::string pushed = enqueue("w", "p");
    std::string foreign = enqueue("other", "f");
    // The third row fails before the first one does, so a retry that queued rows in order of
    // failure would put them the wrong way round.
    store.markOutboxPushed({pushed}, "w", {{third, "third failed"}});
    store.failOutbox({first}, "w", "first failed");
    store.failOutbox({foreign}, "other", "foreign failed");
    OutboxRowState firstFailed = state(first);
    OutboxRowState thirdFailed = state(third);
    EXPECT_EQ(pendingIds("w"), (std::vector<std::string>{second}));

    store.retryFailedOutbox("w");
    EXPECT_EQ(pendingIds("w"), (std::vector<std::string>{first, second, third}));
    // A retry changes only the status. The time and message of the last attempt stay readable
    // while the row waits again.
    EXPECT_EQ(state(first), (OutboxRowState{"pending", firstFailed.attemptedAt, "first failed"}));
    EXPECT_EQ(state(third), (OutboxRowState{"pending", thirdFailed.attemptedAt, "third failed"}));
    EXPECT_EQ(state(pushed).status, "pushed");
    EXPECT_EQ(state(foreign).status, "failed");
}

TEST_F(StoreOutboxTest, CursorIsOneRowPerWorkspaceHoldingTheLastWrite) {
    EXPECT_EQ(store.syncCursor("w"), std::nullopt);
    store.setSyncCursor("c1", "w");
    store.setSyncCursor("c2", "w");
    store.setSyncCursor("o1", "other");
    EXPECT_EQ(store.syncCursor("w"), "c2");
    EXPECT_EQ(store.syncCursor("other"), "o1");
    // The second write replaced the first cursor instead of adding a row beside it.
    EXPECT_EQ(db.int64("select count(*) from sync_state where workspace_id = 'w';"), 1);
    // Still the text from SetUp, so saving a cursor does not count as a change to the workspace.
    EXPECT_EQ(test::textColumn(db, "select updated_at from workspaces where id = 'w';"),
              std::vector<std::string>{"t"});

    // A row whose cursor is null reads just like a workspace with no row at all.
    db.run("update sync_state set cursor = null where workspace_id = 'other';");
    EXPECT_EQ(store.syncCursor("other"), std::nullopt);
}

// SetUp does not add this workspace, so the row found afterwards was made by saving the cursor,
// with default values and one time for both of its dates.
TEST_F(StoreOutboxTest, CursorOfAWorkspaceWithoutItsRowCreatesTheRowFirst) {
    store.setSyncCursor("fresh-cursor", "ws_new");
    EXPECT_EQ(store.syncCursor("ws_new"), "fresh-cursor");
    auto row = db.prepare("select name, region, created_at, updated_at, revision from workspaces where id = 'ws_new';");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "Corvelane");
    EXPECT_EQ(row.text(1), "cn");
    EXPECT_TRUE(isStoreTime(row.text(2)));
    EXPECT_EQ(row.text(3), row.text(2));
    EXPECT_EQ(row.int64(4), 0);
}

}  // namespace

namespace {

// The sync side dates its own writes with the clock the store was given, so
// a store opened with a fixed clock (as the two-device tests do) writes
// reproducible delivery times; without one it reads the system clock.
TEST(StoreSyncClock, DeliveryTimesComeFromTheStoresSyncClock) {
    test::TempDir dir;
    // The fixed time differs from the 2026 time given to the queued rows, so a delivery time
    // copied from the row would be noticed.
    SQLiteTaskStore fixed(dir.file("fixed.sqlite"), std::make_shared<FixedClock>("2031-07-04T12:00:00Z"));
    SQLiteDatabase& db = StoreConnection::of(fixed);
    db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');");
    fixed.transaction([&] { fixed.enqueueOutbox("w", "tag", "a", "update", {{"id", "a"}}, "2026-03-01T08:00:00Z"); });
    fixed.transaction([&] { fixed.enqueueOutbox("w", "tag", "b", "update", {{"id", "b"}}, "2026-03-01T08:00:00Z"); });
    const auto ids = test::textColumn(db, "select id from sync_outbox order by rowid;");
    // One row goes through each call that stamps a delivery time, so both must read the store's
    // clock.
    fixed.markOutboxPushed({ids[0]}, "w", {});
    fixed.failOutbox({ids[1]}, "w", "refused");
    EXPECT_EQ(test::textColumn(db, "select attempted_at from sync_outbox order by rowid;"),
              (std::vector<std::string>{"2031-07-04T12:00:00Z", "2031-07-04T12:00:00Z"}));
    EXPECT_EQ(fixed.syncClock().nowISO8601(), "2031-07-04T12:00:00Z");

    SQLiteTaskStore system(dir.file("system.sqlite"));
    EXPECT_TRUE(isStoreTime(system.syncClock().nowISO8601()));
    EXPECT_NE(system.syncClock().nowISO8601(), "2031-07-04T12:00:00Z");
}

}  // namespace
