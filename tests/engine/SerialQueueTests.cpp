/*
 * Exercises SerialQueue, which runs submitted closures on one worker thread. The tests use sync
 * both to fetch results and as a barrier: once it returns, work queued earlier from the same
 * thread has finished. That lets them share plain variables with the worker without locks.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialQueue.h"

namespace corvelane {
namespace {

TEST(SerialQueue, SyncRunsOnTheWorkerAndReturnsItsResult) {
    SerialQueue queue("test.queue");
    const auto caller = std::this_thread::get_id();
    const auto worker = queue.sync([] { return std::this_thread::get_id(); });
    EXPECT_NE(worker, caller);
    EXPECT_EQ(queue.sync([] { return std::string("done"); }), "done");
    EXPECT_EQ(queue.sync([] { return std::this_thread::get_id(); }), worker);
}

TEST(SerialQueue, SyncRethrowsOnTheCaller) {
    SerialQueue queue("test.queue");
    // The exception has to cross from the worker to the calling thread; the next sync shows that
    // the worker can still take work.
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_EQ(queue.sync([] { return 3; }), 3);  // the worker survived
}

TEST(SerialQueue, WorkRunsOneAtATimeInSubmissionOrder) {
    SerialQueue queue("test.queue");
    std::vector<int> order;  // touched only on the worker
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            // fetch_add returns the previous value, so anything but 0 means another closure was
            // still running.
            if (running.fetch_add(1) != 0) overlapped = true;
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    // Waits for the 200 closures queued above; reading order before this would race with the
    // worker.
    queue.sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialQueue, CallersFromManyThreadsAreAllServed) {
    SerialQueue queue("test.queue");
    // Deliberately not atomic: closures that overlapped could lose increments and miss 8 * 250 =
    // 2000.
    int counter = 0;  // only the worker touches it
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 250; ++i) queue.sync([&] { ++counter; });
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(queue.sync([&] { return counter; }), 2000);
}

TEST(SerialQueue, SyncFromTheWorkerItselfIsRefusedInsteadOfHanging) {
    SerialQueue queue("test.queue");
    // The inner sync would wait for a worker that is busy running the outer closure. The error is
    // caught inside and handed back as a bool.
    const bool refused = queue.sync([&] {
        try {
            queue.sync([] {});
        } catch (const std::logic_error&) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(refused);
}

TEST(SerialQueue, AsyncFailuresDoNotStopTheWorker) {
    SerialQueue queue("test.queue");
    queue.async([] { throw std::runtime_error("nobody listens"); });
    EXPECT_EQ(queue.sync([] { return 7; }), 7);
}

// Linux limits a thread name to 15 bytes plus the terminating NUL, whereas label() keeps the full
// text.
TEST(SerialQueue, TheThreadIsNamedAfterTheLabelsFirstFifteenBytes) {
    SerialQueue queue("app.corvelane.core-engine");
    const std::string name = queue.sync([] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        return std::string(buffer);
    });
    EXPECT_EQ(name, "app.corvelane.c");
    EXPECT_EQ(queue.label(), "app.corvelane.core-engine");
}

TEST(SerialQueue, DestructionRunsWhatIsStillQueued) {
    // Declared outside the block so that it outlives the queue, whose destructor may still be
    // running closures that increment it.
    std::atomic<int> ran{0};
    {
        SerialQueue queue("test.queue");
        for (int i = 0; i < 50; ++i) queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 50);
}

}  // namespace
}  // namespace corvelane
