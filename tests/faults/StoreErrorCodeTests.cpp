// The store's error keeps SQLite's result codes, so a caller can tell the
// failures it must treat differently (wait and retry on a busy file, tell
// the user the disk is full, refuse to write a read-only file, give up on a
// file that is no database) without matching SQLite's message texts. Each
// fault is made the way the store meets it; the text form stays SQLite's
// message and equality ignores the code.
#include "FaultFixture.h"
#include "core/store/StoreConnection.h"

#include "core/store/SQLiteDatabase.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <sqlite3.h>

#include <functional>
#include <optional>

namespace corvelane::test {
namespace {

class StoreErrorCodeTest : public StoreFaultTest {
protected:
    // The store error `action` throws; a failure when it throws none.
    static SQLiteTaskStoreError errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const SQLiteTaskStoreError& error) {
            return error;
        }
        ADD_FAILURE() << "no store error was thrown";
        return SQLiteTaskStoreError::invalidField("none");
    }
};

TEST_F(StoreErrorCodeTest, faultsKeepTheirPrimaryAndExtendedCodes) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        int resultCode;
        std::optional<int> extendedCode;  // absent: any extended code of that primary
        const char* message;
    };
    const Case cases[] = {
        {"another connection holds the write lock",
         [this] {
             auto store = open();
             SQLiteDatabase other(path());
             other.execute("begin immediate;");
             StoreConnection::of(*store).execute("pragma busy_timeout = 0;");
             createTasks(store, {"waits"});
         },
         SQLITE_BUSY, SQLITE_BUSY, "database is locked"},
        {"the disk is full",
         [this] {
             auto store = open();
             DiskFull full(folder());
             createTasks(store, {"no room"});
         },
         SQLITE_FULL, SQLITE_FULL, "database or disk is full"},
        {"the connection refuses writes",
         [this] {
             auto store = open();
             StoreConnection::of(*store).execute("pragma query_only = 1;");
             createTasks(store, {"refused"});
         },
         SQLITE_READONLY, SQLITE_READONLY, "attempt to write a readonly database"},
        {"the file cannot be written",
         [this] {
             createTasks(open(), {"kept"});
             ReadOnlyFile readOnly(path());
             open();
         },
         SQLITE_READONLY, std::nullopt, "attempt to write a readonly database"},
        {"the file is not a database",
         [this] {
             writeBytes(path(), std::string(8192, 'a'));
             open();
         },
         SQLITE_NOTADB, SQLITE_NOTADB, "file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path());
        std::filesystem::remove(path() + "-wal");
        std::filesystem::remove(path() + "-shm");
        const SQLiteTaskStoreError error = errorOf(c.fault);
        EXPECT_EQ(error.errorCase(), SQLiteTaskStoreError::Case::sqlite);
        EXPECT_EQ(error.resultCode(), c.resultCode);
        EXPECT_EQ(error.resultCode(), error.extendedCode() & 0xff);
        if (c.extendedCode) {
            EXPECT_EQ(error.extendedCode(), *c.extendedCode);
        }
        EXPECT_EQ(error.describe(), SQLiteTaskStoreError::sqlite(c.message).describe());
        EXPECT_EQ(error, SQLiteTaskStoreError::sqlite(c.message)) << "equality looks at the code";
    }
}

TEST_F(StoreErrorCodeTest, failuresTheStoreFindsItselfCarryNoCode) {
    auto store = open();
    const struct Case {
        const char* name;
        SQLiteTaskStoreError error;
        const char* caseName;
    } cases[] = {
        {"a missing task", errorOf([&] { store->task("tsk_missing", kFaultWorkspace); }), "taskNotFound"},
        {"a store-made sqlite case", SQLiteTaskStoreError::sqlite("Unknown task status."), "sqlite"},
        {"a case without payload", SQLiteTaskStoreError::readOnlySource(), "readOnlySource"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.resultCode(), 0);
        EXPECT_EQ(c.error.extendedCode(), 0);
        EXPECT_EQ(c.error.caseName(), c.caseName);
        const CorvelaneError& base = c.error;
        EXPECT_EQ(base.describe(), c.error.what());
        EXPECT_EQ(base.caseName(), c.caseName);
    }
    EXPECT_EQ(SQLiteTaskStoreError::invalidField("x").extendedCode(), 0);
    EXPECT_EQ(SQLiteTaskStoreError(SQLiteTaskStoreError::Case::invalidField, "x", SQLITE_BUSY).extendedCode(), 0)
        << "only the sqlite case keeps a code";
}

}  // namespace
}  // namespace corvelane::test
