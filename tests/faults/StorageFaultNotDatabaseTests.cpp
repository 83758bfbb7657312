// A store path that holds a file which is not a database (another
// program's file, a partial download, a file overwritten by mistake).
// Opening must refuse it with SQLite's own reason, must not write a byte
// into it, and the same path opens as the store once the real file is back.
#include "FaultFixture.h"

#include "core/store/SQLiteTaskStoreError.h"

namespace corvelane::test {
namespace {

class StorageFaultNotDatabaseTest : public StoreFaultTest {};

std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 2463534242u;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

TEST_F(StorageFaultNotDatabaseTest, foreignFilesAreRefusedUntouchedAndTheStoreOpensOnceBack) {
    createTasks(open(), {"kept"});
    const std::string good = fileBytes(path());
    std::string header = good.substr(0, 100);
    const struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"a text file", std::string(8192, 'a') + "\nnot a database\n", "file is not a database"},
        {"binary noise", noise(4096 * 3), "file is not a database"},
        {"a database header over noise", header + noise(4096 * 3 - 100), "database disk image is malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(), c.bytes);
        try {
            open();
            ADD_FAILURE() << "a store opened on " << c.name;
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error.describe(), SQLiteTaskStoreError::sqlite(c.message).describe());
        }
        EXPECT_EQ(fileBytes(path()), c.bytes) << "the refused open wrote into the file";
        EXPECT_FALSE(std::filesystem::exists(path() + "-wal")) << "the refused open left a log beside the file";
    }

    writeBytes(path(), good);
    auto store = open();
    EXPECT_EQ(taskTitles(*store), std::set<std::string>{"kept"});
    createTasks(store, {"after"});
    EXPECT_EQ(taskTitles(*store), (std::set<std::string>{"kept", "after"}));
    expectWholeWrites(*store);
}

}  // namespace
}  // namespace corvelane::test
