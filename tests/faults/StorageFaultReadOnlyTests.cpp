// A database that cannot be written. Tests run as root, for whom a file's
// mode stops nothing, so the two ways a store meets such a file are made
// directly: the fault VFS turns the read-write open of the file into the
// read-only open the default VFS falls back to when the file's mode refuses
// writing; and SQLite's query_only switch refuses every write of an open
// connection. The store reports SQLite's "attempt to write a readonly
// database", changes nothing in the file and works again afterwards.
#include "support/TestEngine.h"
#include "FaultFixture.h"
#include "core/store/StoreConnection.h"

#include "core/store/SQLiteTaskStoreError.h"
#include "core/services/StandardNoteWriteHooks.h"

namespace corvelane::test {
namespace {

const SQLiteTaskStoreError kReadOnly = SQLiteTaskStoreError::sqlite("attempt to write a readonly database");

class StorageFaultReadOnlyTest : public StoreFaultTest {};

TEST_F(StorageFaultReadOnlyTest, readOnlyFileRefusesToOpenAndIsLeftAsItWas) {
    createTasks(open(), {"kept 1", "kept 2"});  // the last connection's close folds the log into the file
    const std::string before = fileBytes(path());
    ASSERT_FALSE(before.empty());
    {
        ReadOnlyFile readOnly(path());
        try {
            open();
            FAIL() << "a store opened on a file it cannot write";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error.describe(), kReadOnly.describe());
        }
    }
    EXPECT_EQ(fileBytes(path()), before) << "the refused open changed the file";

    auto store = open();
    EXPECT_EQ(taskTitles(*store), (std::set<std::string>{"kept 1", "kept 2"}));
    createTasks(store, {"after"});
    EXPECT_EQ(taskTitles(*store), (std::set<std::string>{"kept 1", "kept 2", "after"}));
    expectWholeWrites(*store);
}

TEST_F(StorageFaultReadOnlyTest, refusedWritesOfAnOpenStoreLeaveNothingAndResumeAfterwards) {
    auto store = open();
    createTasks(store, {"kept"});
    StoreConnection::of(*store).execute("pragma query_only = 1;");
    WriteGateway gateway(store, faultClock(), standardNoteWriteHooks(*test::testEngine()));
    try {
        gateway.createTask("lost", kFaultWorkspace, "local");
        FAIL() << "a write went through a read-only connection";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error.describe(), kReadOnly.describe());
    }
    EXPECT_EQ(store->transactionDepth(), 0);
    EXPECT_EQ(taskTitles(*store), std::set<std::string>{"kept"});
    EXPECT_EQ(store->listTasks(kFaultWorkspace, true).size(), 1u) << "reads stop working with writes";

    StoreConnection::of(*store).execute("pragma query_only = 0;");
    gateway.createTask("after", kFaultWorkspace, "local");
    EXPECT_EQ(taskTitles(*store), (std::set<std::string>{"kept", "after"}));
    expectWholeWrites(*store);
}

}  // namespace
}  // namespace corvelane::test
