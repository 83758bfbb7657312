// The retirement thread: teardown handed over runs in order on a thread of
// its own, and a thread that cannot join itself is joined there.
#include "platform/ThreadRetirement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvelane {
namespace {

TEST(ThreadRetirement, RunsTeardownInOrderOffTheCallersThread) {
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread::id> ranOn;
    std::promise<void> done;
    for (int i = 0; i < 5; ++i) {
        ThreadRetirement::retire([&, i] {
            std::lock_guard guard(lock);
            order.push_back(i);
            ranOn.push_back(std::this_thread::get_id());
        });
    }
    ThreadRetirement::retire([&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (const auto& id : ranOn) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, ranOn.front()) << "one retirement thread";
    }
}

TEST(ThreadRetirement, AThreadHandsItsOwnJoinOverAndIsJoined) {
    auto worker = std::make_shared<std::thread>();
    std::promise<bool> joined;
    std::promise<void> started;
    *worker = std::thread([&, worker] {
        started.get_future().wait();
        // The worker's own object cannot join it; the retirement thread can.
        ThreadRetirement::retire([&, worker] {
            worker->join();
            joined.set_value(!worker->joinable());
        });
    });
    started.set_value();
    auto result = joined.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(result.get());
}

}  // namespace
}  // namespace corvelane
