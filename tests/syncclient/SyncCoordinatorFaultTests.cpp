// Storage faults during a sync run, through the fault-injecting VFS of the
// storage-fault suites, and the one rule that decides which refused remote
// changes hold the cursor back.
#include "FaultVfs.h"
#include "SyncFixture.h"

#include "core/services/RemoteChangeFailure.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/sync/JSONDecodingError.h"
#include "core/sync/JSONText.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace corvelane;
using namespace corvelane::test;

namespace {

// Decides what becomes of the sync cursor when a remote change cannot be stored. A table first
// sorts exceptions into those that stop the run before the cursor and those that skip one change;
// a full disk then takes the first path through a whole pull. Because the cursor stays put, the
// next run asks for the same page again and loses nothing. A skipped change, by contrast, lets the
// cursor pass it.
TEST(SyncCoordinatorChangeRule, OnlyStorageFailuresHoldTheCursor) {
    using Failure = RemoteChangeFailure;
    struct Case {
        const char* what;
        std::exception_ptr error;
        Failure expected;
    };
    // A full disk, a lock or an interrupt says nothing about the change, so trying again can help.
    // A bad field or broken constraint would fail the same way each time and hold up all later
    // changes. Extended codes must land with their primary code: SQLITE_IOERR_WRITE is 778, and
    // its low byte is 10, SQLITE_IOERR. SQLite errors without a code are skipped.
    const Case cases[] = {
        {"full disk", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("database or disk is full", SQLITE_FULL)),
         Failure::stopBeforeCursor},
        {"busy snapshot", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("busy", SQLITE_BUSY_SNAPSHOT)),
         Failure::stopBeforeCursor},
        {"locked", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("locked", SQLITE_LOCKED)),
         Failure::stopBeforeCursor},
        {"short write", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("io", SQLITE_IOERR_WRITE)),
         Failure::stopBeforeCursor},
        {"read-only file", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("ro", SQLITE_READONLY_DBMOVED)),
         Failure::stopBeforeCursor},
        {"cannot open", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("open", SQLITE_CANTOPEN)),
         Failure::stopBeforeCursor},
        {"interrupted", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("int", SQLITE_INTERRUPT)),
         Failure::stopBeforeCursor},
        {"out of memory", std::make_exception_ptr(std::bad_alloc()), Failure::stopBeforeCursor},
        {"constraint", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("fk", SQLITE_CONSTRAINT_FOREIGNKEY)),
         Failure::skipChange},
        {"not a database", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("nadb", SQLITE_NOTADB)),
         Failure::skipChange},
        {"malformed change", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("Malformed sync change.")),
         Failure::skipChange},
        {"workspace mismatch", std::make_exception_ptr(SQLiteTaskStoreError::sqlite("Workspace mismatch.")),
         Failure::skipChange},
        {"invalid field", std::make_exception_ptr(SQLiteTaskStoreError::invalidField("created_at")),
         Failure::skipChange},
        {"filters document", std::make_exception_ptr(JSONDecodingError::keyNotFound("filters")), Failure::skipChange},
        {"anything else", std::make_exception_ptr(std::runtime_error("odd")), Failure::skipChange},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyRemoteChangeFailure(c.error), c.expected) << c.what;
    }
}

// SetUp runs before the test body, so the fault VFS is in place before a device opens its store.
class SyncCoordinatorFaultTest : public ::testing::Test {
protected:
    void SetUp() override { FaultVfs::install(); }
    TempDir dir;
    FakeAccountService service{kSyncWorkspace};
};

TEST_F(SyncCoordinatorFaultTest, AFullDiskDuringAPullKeepsTheCursorAndTheNextRunAppliesThePage) {
    // Each push adds one change, so the tasks are numbered 1, 2 and 3 in this order; the final
    // cursor and server_seq rest on that.
    for (int i = 1; i <= 3; ++i) {
        const std::string id = "tsk_remote" + std::to_string(i);
        SyncV1PushItem item{"out_" + id, kSyncWorkspace, "task", id, "create", "2026-03-01T08:00:00Z",
                            JSONValue::decodeObject(remoteTaskChange(id, "remote " + std::to_string(i), 0)["payload"])};
        service.withSync([&](FakeSyncService& sync) {
            return sync.push(encodeJSONText(SyncV1PushBatch::withItems("2026-03-01T08:00:00Z", {item})));
        });
    }
    SyncDevice device(dir.file("full.sqlite"), service);
    device.onStore([&] { device.store->setSyncCursor("0", kSyncWorkspace); });

    // The count is static and may already hold refusals from elsewhere, so only its growth proves
    // anything.
    const long refusedBefore = FaultVfs::refusedWrites();
    {
        // The fault lasts for this block. The store is created and its cursor written beforehand,
        // because those writes need room too.
        DiskFull full(dir.path().string());
        EXPECT_EQ(device.sync(), SyncState::failed("同步失败，请检查网络后重试。"));
    }
    EXPECT_GT(FaultVfs::refusedWrites(), refusedBefore) << "the fault was never reached";
    EXPECT_EQ(device.cursor(), "0");
    EXPECT_EQ(device.count("select count(*) from tasks;"), 0);
    ASSERT_EQ(service.requestsTo("/api/v1/sync/pull").size(), 1u) << "the run stopped at the failing page";

    // Cursor 0 asks for the page from its start, so all three tasks arrive and the cursor ends at
    // 3, the number of the last.
    EXPECT_EQ(device.sync(), SyncState::succeeded());
    EXPECT_EQ(device.cursor(), "3");
    EXPECT_EQ(device.count("select count(*) from tasks;"), 3);
    EXPECT_EQ(device.row("tasks", "tsk_remote2")["title"], "remote 2");
    EXPECT_EQ(device.row("tasks", "tsk_remote2")["server_seq"], 2);
}

}  // namespace
