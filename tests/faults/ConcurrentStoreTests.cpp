// Two store objects on one file, one per thread, as the bridge and the
// workspace model use it: both open the file at the same moment (the second
// waits for the first's migrations), then write tasks through their own
// write gateways and read each other's rows while the other writes. No
// write may be lost, each must come with its audit, outbox and history rows,
// and no "database is locked" may reach a caller while the other connection
// holds the lock for less than the busy time-out.
#include "support/TestEngine.h"
#include "FaultFixture.h"

#include "core/store/SQLiteTaskStoreError.h"
#include "core/services/StandardNoteWriteHooks.h"

#include <chrono>
#include <latch>
#include <mutex>
#include <thread>

namespace corvelane::test {
namespace {

class ConcurrentStoreTest : public StoreFaultTest {
protected:
    void recordFailure(const std::string& what) {
        std::lock_guard lock(failuresMutex_);
        failures_.push_back(what);
    }

    std::mutex failuresMutex_;
    std::vector<std::string> failures_;
};

constexpr int kWritesPerThread = 120;

TEST_F(ConcurrentStoreTest, twoConnectionsWritingAndReadingLoseNothing) {
    std::latch start(2);
    auto writer = [&](const std::string& label) {
        start.arrive_and_wait();
        std::shared_ptr<SQLiteTaskStore> store;
        try {
            store = open();  // both threads open (and migrate) the new file at once
        } catch (const std::exception& error) {
            recordFailure(label + " opening: " + error.what());
            return;
        }
        try {
            WriteGateway gateway(store, faultClock(), standardNoteWriteHooks(*test::testEngine()));
            std::set<std::string> mine;
            std::size_t seen = 0;
            for (int i = 0; i < kWritesPerThread; ++i) {
                const std::string title = label + " " + std::to_string(i);
                gateway.createTask(title, kFaultWorkspace, "local");
                mine.insert(title);
                if (i % 8 != 7) continue;
                // Reads between writes: everything this thread wrote, and
                // never fewer rows than the last read saw.
                // Both reads in one transaction, so the other thread's
                // writes cannot land between the count and the list.
                std::size_t listed = 0;
                const std::set<std::string> titles = store->transaction([&] {
                    listed = store->listTasks(kFaultWorkspace, false).size();
                    return taskTitles(*store);
                });
                for (const auto& own : mine) {
                    if (!titles.count(own)) recordFailure(label + " does not read its own " + own);
                }
                if (titles.size() < seen) recordFailure(label + " read fewer tasks than before");
                seen = titles.size();
                if (listed != titles.size()) {
                    recordFailure(label + " lists a different number of tasks than it counts");
                }
            }
        } catch (const std::exception& error) {
            recordFailure(label + " writing: " + error.what());
        }
    };
    std::thread first(writer, "first");
    std::thread second(writer, "second");
    first.join();
    second.join();
    EXPECT_TRUE(failures_.empty()) << ::testing::PrintToString(failures_);

    auto store = open();
    std::set<std::string> expected;
    for (const char* label : {"first", "second"}) {
        for (int i = 0; i < kWritesPerThread; ++i) expected.insert(std::string(label) + " " + std::to_string(i));
    }
    EXPECT_EQ(taskTitles(*store), expected);
    expectWholeWrites(*store);
    EXPECT_EQ(integrity(*store), "ok");
}

// While one connection holds the write lock, the other's write and a third
// connection's opening wait for it instead of failing.
TEST_F(ConcurrentStoreTest, heldWriteLockMakesOtherWritersAndOpenersWait) {
    auto holder = open();
    createTasks(holder, {"before"});
    std::latch locked(1);
    std::latch released(1);
    std::thread holding([&] {
        try {
            WriteGateway gateway(holder, faultClock(), standardNoteWriteHooks(*test::testEngine()));
            holder->transaction([&] {
                gateway.createTask("held", kFaultWorkspace, "local");
                locked.count_down();
                // Long enough for the others to be waiting on the lock, far
                // inside the 5000 ms busy time-out.
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            });
        } catch (const std::exception& error) {
            recordFailure(std::string("holder: ") + error.what());
            locked.count_down();
        }
        released.count_down();
    });
    locked.wait();
    std::thread writing([&] {
        try {
            auto store = open();
            createTasks(store, {"waited"});
        } catch (const std::exception& error) {
            recordFailure(std::string("waiting writer: ") + error.what());
        }
    });
    std::thread opening([&] {
        try {
            auto store = open();
            EXPECT_EQ(store->schemaVersion(), 16);
        } catch (const std::exception& error) {
            recordFailure(std::string("waiting opener: ") + error.what());
        }
    });
    holding.join();
    writing.join();
    opening.join();
    EXPECT_TRUE(failures_.empty()) << ::testing::PrintToString(failures_);
    EXPECT_EQ(taskTitles(*holder), (std::set<std::string>{"before", "held", "waited"}));
    expectWholeWrites(*holder);
}

}  // namespace
}  // namespace corvelane::test
