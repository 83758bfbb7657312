// A full disk, injected two ways: the fault VFS refusing every write to the
// store's folder (SQLITE_FULL, as ENOSPC gives), which hits the write-ahead
// log when a transaction commits or spills its cache; and SQLite's own page
// limit (pragma max_page_count), which refuses the page a statement needs.
// Either way the write fails with SQLite's "database or disk is full", keeps
// every committed row, leaves no part of itself behind, and the same store
// writes again once there is room.
#include "support/TestEngine.h"
#include "FaultFixture.h"
#include "core/store/StoreConnection.h"

#include "core/store/SQLiteTaskStoreError.h"
#include "core/services/StandardNoteWriteHooks.h"

#include <optional>

namespace corvelane::test {
namespace {

const SQLiteTaskStoreError kDiskFull = SQLiteTaskStoreError::sqlite("database or disk is full");

class StorageFaultDiskFullTest : public StoreFaultTest {};

// Creates one task; the error it fails with, or none.
std::optional<SQLiteTaskStoreError> tryCreate(const std::shared_ptr<SQLiteTaskStore>& store, const std::string& title,
                                              const std::string& description = {}) {
    WriteGateway gateway(store, faultClock(), standardNoteWriteHooks(*test::testEngine()));
    TaskFields fields;
    fields.title = title;
    if (!description.empty()) fields.description = description;
    try {
        gateway.createTask(title, kFaultWorkspace, "local", std::nullopt, fields);
    } catch (const SQLiteTaskStoreError& error) {
        return error;
    }
    return std::nullopt;
}

TEST_F(StorageFaultDiskFullTest, refusedWritesFailTheTaskAndKeepEveryCommittedOne) {
    struct Case {
        const char* name;
        std::size_t descriptionBytes;  // large enough to spill SQLite's page cache before the commit
    };
    const Case cases[] = {{"the commit's log write", 0}, {"a cache spill inside the write", 6 * 1024 * 1024}};
    auto store = open();
    createTasks(store, {"kept 1", "kept 2"});
    std::set<std::string> expected{"kept 1", "kept 2"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long refusedBefore = FaultVfs::refusedWrites();
        std::optional<SQLiteTaskStoreError> error;
        {
            DiskFull full(folder());
            error = tryCreate(store, std::string("lost in ") + c.name, std::string(c.descriptionBytes, 'x'));
        }
        ASSERT_TRUE(error.has_value()) << "the write succeeded on a full disk";
        EXPECT_EQ(error->describe(), kDiskFull.describe());
        EXPECT_GT(FaultVfs::refusedWrites(), refusedBefore) << "the fault was never reached";
        EXPECT_EQ(store->transactionDepth(), 0);
        EXPECT_EQ(taskTitles(*store), expected);

        // Room again: the same store object writes without being reopened.
        const std::string after = std::string("after ") + c.name;
        EXPECT_FALSE(tryCreate(store, after, std::string(c.descriptionBytes, 'y')).has_value());
        expected.insert(after);
        EXPECT_EQ(taskTitles(*store), expected);
        expectWholeWrites(*store);
    }
    store.reset();
    auto reopened = open();
    EXPECT_EQ(taskTitles(*reopened), expected);
    EXPECT_EQ(integrity(*reopened), "ok");
    expectWholeWrites(*reopened);
}

TEST_F(StorageFaultDiskFullTest, pageLimitFailsTheStatementThatNeedsAPage) {
    auto store = open();
    createTasks(store, {"kept"});
    SQLiteDatabase& db = StoreConnection::of(*store);
    const std::int64_t pages = db.int64("pragma page_count;");
    db.int64("pragma max_page_count = " + std::to_string(pages) + ";");

    // A description larger than the free space of the file's pages.
    const auto error = tryCreate(store, "lost", std::string(256 * 1024, 'x'));
    ASSERT_TRUE(error.has_value()) << "the write grew the file past its page limit";
    EXPECT_EQ(error->describe(), kDiskFull.describe());
    EXPECT_EQ(store->transactionDepth(), 0);
    EXPECT_EQ(taskTitles(*store), std::set<std::string>{"kept"});

    db.int64("pragma max_page_count = 1073741823;");
    EXPECT_FALSE(tryCreate(store, "after", std::string(256 * 1024, 'y')).has_value());
    EXPECT_EQ(taskTitles(*store), (std::set<std::string>{"kept", "after"}));
    expectWholeWrites(*store);
    EXPECT_EQ(integrity(*store), "ok");
}

TEST_F(StorageFaultDiskFullTest, existingStoreOpensAndReadsOnAFullDisk) {
    createTasks(open(), {"kept"});
    std::shared_ptr<SQLiteTaskStore> store;
    {
        DiskFull full(folder());
        ASSERT_NO_THROW(store = open());
        EXPECT_EQ(taskTitles(*store), std::set<std::string>{"kept"});
        const auto error = tryCreate(store, "lost");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->describe(), kDiskFull.describe());
    }
    EXPECT_FALSE(tryCreate(store, "after").has_value());
    EXPECT_EQ(taskTitles(*store), (std::set<std::string>{"kept", "after"}));
    expectWholeWrites(*store);
}

TEST_F(StorageFaultDiskFullTest, newStoreOnAFullDiskFailsToOpenAndOpensOnceThereIsRoom) {
    {
        DiskFull full(folder());
        try {
            open();
            FAIL() << "a new store opened on a full disk";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error.describe(), kDiskFull.describe());
        }
    }
    auto store = open();
    EXPECT_EQ(store->schemaVersion(), 16);
    createTasks(store, {"first"});
    EXPECT_EQ(taskTitles(*store), std::set<std::string>{"first"});
    expectWholeWrites(*store);
}

}  // namespace
}  // namespace corvelane::test
