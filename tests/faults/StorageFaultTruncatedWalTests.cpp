// A write-ahead log cut short, as a crash or a full disk can leave it: the
// files of a live store are copied while it runs (so nothing has been folded
// back into the database file), and the log of the copy is cut at points
// inside its header, inside a transaction's frames and on the boundaries
// between transactions. The copy must open as a store without error, keep
// every row that was already in the database file, keep exactly the
// transactions whose frames all survive (never part of one: each task with
// its audit, outbox and history rows, or nothing), be intact, and take new
// writes that survive a reopen.
#include "FaultFixture.h"
#include "core/store/StoreConnection.h"

#include <filesystem>

namespace corvelane::test {
namespace {

class StorageFaultTruncatedWalTest : public StoreFaultTest {};

TEST_F(StorageFaultTruncatedWalTest, cutLogKeepsTheDatabaseAndEveryWholeTransaction) {
    auto live = open();
    createTasks(live, {"in the file 1", "in the file 2"});
    StoreConnection::of(*live).execute("pragma wal_checkpoint(truncate);");
    ASSERT_EQ(SQLiteTaskStore::fileSize(path() + "-wal"), 0);

    // Each committed task and the log's size right after its commit.
    std::vector<std::string> logged;
    std::vector<std::int64_t> boundaries;
    for (int i = 0; i < 4; ++i) {
        logged.push_back("in the log " + std::to_string(i));
        createTasks(live, {logged.back()});
        boundaries.push_back(SQLiteTaskStore::fileSize(path() + "-wal"));
    }
    const std::string database = fileBytes(path());
    const std::string log = fileBytes(path() + "-wal");
    ASSERT_EQ(static_cast<std::int64_t>(log.size()), boundaries.back());
    ASSERT_GT(boundaries[0], 32) << "the first commit wrote no frames";

    struct Cut {
        const char* name;
        std::int64_t size;
    };
    const Cut cuts[] = {
        {"an empty log", 0},
        {"inside the log header", 16},
        {"the log header alone", 32},
        {"inside the first transaction", boundaries[0] - 100},
        {"after the first transaction", boundaries[0]},
        {"just inside the second transaction", boundaries[0] + 30},
        {"one byte short of the third", boundaries[2] - 1},
        {"after the third transaction", boundaries[2]},
        {"the whole log", boundaries[3]},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        TempDir copy;
        const std::string copied = copy.file("store.sqlite");
        writeBytes(copied, database);
        writeBytes(copied + "-wal", log.substr(0, static_cast<std::size_t>(cut.size)));

        std::set<std::string> expected{"in the file 1", "in the file 2"};
        for (std::size_t i = 0; i < boundaries.size(); ++i) {
            if (boundaries[i] <= cut.size) expected.insert(logged[i]);
        }
        {
            std::shared_ptr<SQLiteTaskStore> store;
            ASSERT_NO_THROW(store = std::make_shared<SQLiteTaskStore>(copied));
            EXPECT_EQ(taskTitles(*store), expected);
            expectWholeWrites(*store);
            EXPECT_EQ(integrity(*store), "ok");
            createTasks(store, {"after the cut"});
        }
        SQLiteTaskStore reopened(copied);
        expected.insert("after the cut");
        EXPECT_EQ(taskTitles(reopened), expected);
        expectWholeWrites(reopened);
    }
}

}  // namespace
}  // namespace corvelane::test
