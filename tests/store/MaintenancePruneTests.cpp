/*
 * Runs the store's prune pass against a temporary database and checks what it deletes, what it
 * keeps and when it checkpoints the write-ahead log. Rows are seeded with raw SQL on the store's
 * own connection, the pass reads its time from a fixed clock, and the remaining ids are then
 * compared with hand-computed lists. The pass works in steps: audit rows by age, audit rows by
 * cap, outbox rows, then the log. Failures in the clock text, the lock and a later step are
 * covered too, because each leaves a different amount of work done.
 */
#include "core/base/Clock.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreMaintenance.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using namespace corvelane;

namespace {

// The cut-offs written out in the tests are worked out by hand from this instant: 30 days back is
// 2025-05-11T08:30:00Z and 7 days back is 2025-06-03T08:30:00Z. Changing it means recomputing
// them.
constexpr const char* kNow = "2025-06-10T08:30:00Z";
// A negative cap switches the row limit off. Zero is a real cap and empties the audit table.
constexpr std::int64_t kNoCap = -1;
// Used as the default log threshold, since no log can grow larger than this. Tests about deletion
// therefore never trigger a checkpoint as a side effect.
constexpr std::int64_t kHugeThreshold = std::numeric_limits<std::int64_t>::max();

// Member order matters: the store needs the directory's path, and db is a reference obtained from
// the store, so each must be declared after the one it depends on.
class MaintenancePruneTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);
    FixedClock clock{kNow};

    // Two workspaces exist so that the cap test can spread its rows over both.
    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't'), "
               "('v', 'V', 't', 't');");
    }
    // Only the id, the time and the workspace vary, because the audit steps are tested on age, on
    // id as a tie-breaker and on ignoring the workspace.
    void audit(const std::string& id, const std::string& createdAt, const std::string& workspace = "w") {
        db.run("insert into write_audit (id, workspace_id, entity_type, entity_id, operation, actor, payload_json, "
               "created_at) values (?, ?, 'task', 'tsk_1', 'update', 'local_user', '{}', ?);",
               {id, workspace, createdAt});
    }
    void outbox(const std::string& id, const std::string& status, const std::string& createdAt) {
        db.run("insert into sync_outbox (id, workspace_id, entity_type, entity_id, operation, payload_json, status, "
               "created_at) values (?, 'w', 'task', 'tsk_1', 'update', '{}', ?, ?);",
               {id, status, createdAt});
    }
    // Sorted by id, so expected lists must be in id order whatever the order of insertion or the
    // age of the rows.
    std::vector<std::string> auditIds() { return test::textColumn(db, "select id from write_audit order by id;"); }
    std::vector<std::string> outboxIds() { return test::textColumn(db, "select id from sync_outbox order by id;"); }
    StoreMaintenanceResult prune(std::int64_t auditDays, std::int64_t auditMaxRows, std::int64_t outboxDays,
                                 std::int64_t walThreshold = kHugeThreshold) {
        return store.maintenancePrune(clock, auditDays, auditMaxRows, outboxDays, walThreshold);
    }
};

TEST_F(MaintenancePruneTest, AuditRowsStrictlyOlderThanTheCutoffGo) {
    struct Case {
        std::int64_t retentionDays;
        const char* justBefore;  // one second before the cut-off
        const char* cutoff;
    };
    // Counted in days, this is far more than the calendar can hold, so subtracting it from the
    // current time has no valid date as its result.
    const std::int64_t hugeRetention = std::numeric_limits<std::int64_t>::max();
    const std::vector<Case> cases = {
        {30, "2025-05-11T08:29:59Z", "2025-05-11T08:30:00Z"},
        {1, "2025-06-09T08:29:59Z", "2025-06-09T08:30:00Z"},
        // Below one day the cut-off is the current time itself.
        {0, "2025-06-10T08:29:59Z", kNow},
        {-5, "2025-06-10T08:29:59Z", kNow},
        {std::numeric_limits<std::int64_t>::min(), "2025-06-10T08:29:59Z", kNow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.retentionDays);
        // Two rows survive each case under the same ids, so the table has to be emptied before the
        // next one.
        db.execute("delete from write_audit;");
        audit("a-before", c.justBefore);
        audit("b-at", c.cutoff);
        // One second after the clock's time, so it must survive even when the cut-off is the
        // current time.
        audit("c-after", "2025-06-10T08:30:01Z");
        const auto result = prune(c.retentionDays, kNoCap, 7);
        EXPECT_EQ(result.auditDeleted, 1);
        EXPECT_EQ(auditIds(), (std::vector<std::string>{"b-at", "c-after"}));
    }

    // A retention reaching past the calendar keeps everything instead of
    // overflowing into a cut-off in the future.
    db.execute("delete from write_audit;");
    // A cut-off that wrapped into the future would delete this row and the recent one alike.
    audit("ancient", "0001-01-01T00:00:00Z");
    audit("recent", "2025-06-01T00:00:00Z");
    EXPECT_EQ(prune(hugeRetention, kNoCap, hugeRetention).auditDeleted, 0);
    EXPECT_EQ(auditIds(), (std::vector<std::string>{"ancient", "recent"}));
}

TEST_F(MaintenancePruneTest, CapKeepsTheNewestRowsOfTheWholeTable) {
    // Equal times at the boundary: the larger id counts as newer.
    audit("k1", "2025-06-05T00:00:00Z");
    audit("k2", "2025-06-06T00:00:00Z", "v");
    audit("k3", "2025-06-06T00:00:00Z");
    audit("k4", "2025-06-07T00:00:00Z", "v");
    audit("old", "2025-01-01T00:00:00Z");

    struct Case {
        std::int64_t maxRows;
        std::int64_t deleted;  // age step (1, "old") plus cap step
        std::vector<std::string> survivors;
    };
    // With a cap of 2, the age step first removes "old", leaving four rows. The cap then keeps k4
    // and, of the equal-time pair k2 and k3, the one with the larger id, k3. That makes 1 + 2 = 3
    // deletions. The rows of workspaces w and v are counted together.
    const std::vector<Case> cases = {
        {kNoCap, 1, {"k1", "k2", "k3", "k4"}},
        {10, 1, {"k1", "k2", "k3", "k4"}},
        {3, 2, {"k2", "k3", "k4"}},
        {2, 3, {"k3", "k4"}},
        {0, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxRows);
        db.execute("delete from write_audit;");
        audit("k1", "2025-06-05T00:00:00Z");
        audit("k2", "2025-06-06T00:00:00Z", "v");
        audit("k3", "2025-06-06T00:00:00Z");
        audit("k4", "2025-06-07T00:00:00Z", "v");
        audit("old", "2025-01-01T00:00:00Z");
        EXPECT_EQ(prune(30, c.maxRows, 7).auditDeleted, c.deleted);
        EXPECT_EQ(auditIds(), c.survivors);
    }
}

TEST_F(MaintenancePruneTest, OnlyFinishedOutboxRowsPastTheCutoffGo) {
    const char* old = "2025-01-01T00:00:00Z";
    const char* cutoff = "2025-06-03T08:30:00Z";  // seven days before now
    const char* justBefore = "2025-06-03T08:29:59Z";
    // Each finished status gets three rows, of which the first two lie before the cut-off: 4 × 2 =
    // 8 deletions, with the four "at-" rows left.
    for (const char* status : {"pushed", "sent", "acked", "done"}) {
        outbox(std::string("old-") + status, status, old);
        outbox(std::string("edge-") + status, status, justBefore);
        outbox(std::string("at-") + status, status, cutoff);
    }
    // These rows are old enough to go, so only their status protects them. "PUSHED" shows that the
    // comparison is case-sensitive, and "delivered" that an unlisted status does not count as
    // finished.
    for (const char* status : {"pending", "failed", "PUSHED", "delivered"}) {
        outbox(std::string("keep-") + status, status, old);
    }

    const auto result = prune(30, kNoCap, 7);
    EXPECT_EQ(result.outboxDeleted, 8);
    // SQLite compares text by bytes here, so upper-case "keep-PUSHED" sorts before
    // "keep-delivered".
    EXPECT_EQ(outboxIds(), (std::vector<std::string>{"at-acked", "at-done", "at-pushed", "at-sent", "keep-PUSHED",
                                                     "keep-delivered", "keep-failed", "keep-pending"}));
    EXPECT_EQ(result.auditDeleted, 0);

    // A zero retention ends every finished row older than now.
    EXPECT_EQ(prune(30, kNoCap, 0).outboxDeleted, 4);
    EXPECT_EQ(outboxIds(), (std::vector<std::string>{"keep-PUSHED", "keep-delivered", "keep-failed",
                                                     "keep-pending"}));
}

TEST_F(MaintenancePruneTest, ClockTextMustBeAnInternetDateTime) {
    audit("old", "2020-01-01T00:00:00Z");
    outbox("old", "pushed", "2020-01-01T00:00:00Z");
    // The texts include a fractional second, a missing offset, a space instead of T, a day that
    // does not exist, a one-digit offset hour and an offset hour of 24.
    for (const char* text : {"2025-06-10T08:30:00.250Z", "2025-06-10T08:30:00", "2025-06-10 08:30:00Z",
                             "2025-02-30T08:30:00Z", "2025-06-10T08:30:00+2:00", "2025-06-10T08:30:00+24:00",
                             "unix:1749544200", ""}) {
        SCOPED_TRACE(text);
        clock.set(text);
        try {
            // The harshest settings: a cap of zero and a threshold below any file size. Rows that
            // survive this show that the clock is checked before the first delete.
            prune(0, 0, 0, -1);
            ADD_FAILURE() << "the pass ran";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, SQLiteTaskStoreError::invalidField("clock"));
        }
        EXPECT_EQ(auditIds(), std::vector<std::string>{"old"});
        EXPECT_EQ(outboxIds(), std::vector<std::string>{"old"});
    }
}

TEST_F(MaintenancePruneTest, ClockOffsetsAreReadAsTheSameInstantInUTC) {
    // 10:30 at +02:00 is 08:30 UTC, so the one-day cut-off is 08:30 UTC a day earlier.
    clock.set("2025-06-10T10:30:00+02:00");
    // Reading 10:30 without its offset would put the cut-off at 10:30 and delete both rows.
    audit("a-before", "2025-06-09T08:29:59Z");
    audit("b-at", "2025-06-09T08:30:00Z");
    EXPECT_EQ(prune(1, kNoCap, 7).auditDeleted, 1);
    EXPECT_EQ(auditIds(), std::vector<std::string>{"b-at"});

    // 23:30 at -09:00 is 08:30 UTC on the next day.
    clock.set("2025-06-09T23:30:00-09:00");
    // The cut-off is again 2025-06-09T08:30:00Z, so "b-at" from the first half stays as well.
    // Without the conversion it would fall on the evening of 8 June and this row would be kept.
    audit("c-before", "2025-06-09T08:29:59Z");
    audit("d-at", "2025-06-09T08:30:00Z");
    EXPECT_EQ(prune(1, kNoCap, 7).auditDeleted, 1);
    EXPECT_EQ(auditIds(), (std::vector<std::string>{"b-at", "d-at"}));
}

TEST_F(MaintenancePruneTest, WriteAheadLogIsCheckpointedOnlyAboveTheThreshold) {
    const std::string walPath = store.databasePath() + "-wal";
    for (int i = 0; i < 50; ++i) audit("r" + std::to_string(i), "2025-06-09T00:00:00Z");
    // Read while the store is still open, because SQLite normally removes the log when the last
    // connection closes.
    const auto walBytes = SQLiteTaskStore::fileSize(walPath);
    ASSERT_GT(walBytes, 0);

    // A pass that deletes nothing writes nothing to the log, so the size it
    // measures is the size seen here.
    auto atThreshold = prune(30, kNoCap, 7, walBytes);
    // A log exactly as large as the threshold is left alone; it has to be larger.
    EXPECT_EQ(atThreshold, (StoreMaintenanceResult{0, 0, walBytes, false}));
    EXPECT_EQ(SQLiteTaskStore::fileSize(walPath), walBytes);

    auto oneByteOver = prune(30, kNoCap, 7, walBytes - 1);
    // The reported size is the one measured before the checkpoint, which is why it is still
    // walBytes although the file is empty afterwards.
    EXPECT_EQ(oneByteOver, (StoreMaintenanceResult{0, 0, walBytes, true}));
    // Zero bytes means the log was truncated. A checkpoint that only copies pages back would leave
    // the file at its old size.
    EXPECT_EQ(SQLiteTaskStore::fileSize(walPath), 0);
    // The checkpoint moved the rows into the main file.
    EXPECT_EQ(db.int64("select count(*) from write_audit;"), 50);

    EXPECT_EQ(SQLiteTaskStore::defaultWALCheckpointThresholdBytes, 4194304);
}

TEST_F(MaintenancePruneTest, NoWriteAheadLogMeasuresZero) {
    // Leaving WAL mode removes the log file. The pass then measures 0, which is not above the
    // threshold of 0, so no checkpoint is reported.
    db.execute("pragma journal_mode = delete;");
    ASSERT_FALSE(std::filesystem::exists(store.databasePath() + "-wal"));
    EXPECT_EQ(prune(30, kNoCap, 7, 0), (StoreMaintenanceResult{0, 0, 0, false}));
}

TEST_F(MaintenancePruneTest, ABusyDatabaseFailsThePassAndLosesNoRows) {
    audit("old", "2020-01-01T00:00:00Z");
    SQLiteTaskStore other(store.databasePath());
    // An immediate transaction takes the write lock at once, and it stays held until the commit
    // below.
    StoreConnection::of(other).execute("begin immediate;");
    StoreConnection::of(other).run("insert into write_audit (id, workspace_id, entity_type, entity_id, operation, actor, "
                         "payload_json, created_at) values ('fresh', 'w', 'task', 't', 'create', 'local_user', "
                         "'{}', '2025-06-10T08:00:00Z');");
    // No waiting in this test: the busy case must surface as the store's error.
    db.execute("pragma busy_timeout = 0;");
    try {
        prune(30, kNoCap, 7);
        ADD_FAILURE() << "the pass ran under another connection's write lock";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error.errorCase(), SQLiteTaskStoreError::Case::sqlite);
        EXPECT_EQ(error.payload(), "database is locked");
    }
    StoreConnection::of(other).execute("commit;");

    // The failed pass deleted nothing, and the other connection's row is visible now that it is
    // committed.
    EXPECT_EQ(auditIds(), (std::vector<std::string>{"fresh", "old"}));
    // With the lock released, the same call succeeds. "fresh" is half an hour old, well inside the
    // 30 days.
    EXPECT_EQ(prune(30, kNoCap, 7).auditDeleted, 1);
    EXPECT_EQ(auditIds(), std::vector<std::string>{"fresh"});
}

TEST_F(MaintenancePruneTest, StepsThatRanStayDoneWhenALaterStepFails) {
    audit("old", "2020-01-01T00:00:00Z");
    outbox("old", "pushed", "2020-01-01T00:00:00Z");
    // The outbox step cannot run without its table; the audit steps before it
    // have already committed.
    db.execute("alter table sync_outbox rename to sync_outbox_aside;");
    EXPECT_THROW(prune(30, kNoCap, 7), SQLiteTaskStoreError);
    // The audit row is gone although the call threw, so the steps do not share one transaction and
    // a caller cannot read an exception as "nothing happened".
    EXPECT_TRUE(auditIds().empty());
    EXPECT_EQ(db.int64("select count(*) from sync_outbox_aside;"), 1);
}

}  // namespace
