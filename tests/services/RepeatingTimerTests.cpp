/*
 * Runs real timer threads with delays of about a millisecond and checks when ticks stop. Each test
 * counts ticks in a shared counter, ends the timer by cancelling or destroying it, and then looks
 * for late ticks. The counter is declared before the timer, so it outlives the timer object whose
 * callback refers to it.
 */
#include "core/services/RepeatingTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace corvelane;
using namespace std::chrono_literals;

namespace {

// Counts the ticks of one timer and lets the test wait for a number of them.
struct TickCounter {
    std::mutex mutex;
    std::condition_variable changed;
    int ticks = 0;

    void tick() {
        std::lock_guard lock(mutex);
        ++ticks;
        changed.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock lock(mutex);
        // The predicate covers ticks that came before the wait as well as spurious wakeups. The
        // result is false if 30 seconds pass without enough ticks, so a stuck timer fails the test
        // instead of hanging it.
        return changed.wait_for(lock, 30s, [&] { return ticks >= count; });
    }
    int count() {
        std::lock_guard lock(mutex);
        return ticks;
    }
};

TEST(ThreadTimerTest, FiresRepeatedlyUntilCancelled) {
    ThreadTimerFactory factory;
    TickCounter counter;
    auto timer = factory.startTimer(1ms, 1ms, [&] { counter.tick(); });
    ASSERT_TRUE(counter.waitFor(3));
    timer->cancel();
    // Read straight after cancel returns, so a tick still running at that point could change the
    // count and fail the test.
    const int atCancel = counter.count();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(counter.count(), atCancel);
    timer->cancel();  // a second cancel changes nothing
    EXPECT_EQ(counter.count(), atCancel);
}

TEST(ThreadTimerTest, DestroyingTheTimerStopsIt) {
    ThreadTimerFactory factory;
    TickCounter counter;
    auto timer = factory.startTimer(1ms, 1ms, [&] { counter.tick(); });
    ASSERT_TRUE(counter.waitFor(1));
    timer.reset();
    const int atReset = counter.count();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(counter.count(), atReset);
}

TEST(ThreadTimerTest, ALongFirstDelayMeansNoTickBeforeCancel) {
    ThreadTimerFactory factory;
    TickCounter counter;
    auto timer = factory.startTimer(3600s, 1ms, [&] { counter.tick(); });
    // Cancelling wakes the waiting thread at once instead of after an hour.
    timer->cancel();
    EXPECT_EQ(counter.count(), 0);
}

TEST(ThreadTimerTest, ATickMayDestroyItsOwnTimer) {
    ThreadTimerFactory factory;
    TickCounter counter;
    std::mutex holderMutex;
    std::unique_ptr<RepeatingTimer> timer;
    {
        // The first tick may come before startTimer has returned. Holding the mutex over the
        // assignment makes that tick wait until timer is filled in; otherwise it could move out an
        // empty pointer.
        std::lock_guard lock(holderMutex);
        timer = factory.startTimer(1ms, 1ms, [&] {
            std::unique_ptr<RepeatingTimer> self;
            {
                std::lock_guard lock(holderMutex);
                self = std::move(timer);
            }
            self.reset();  // cancels from inside the tick: must not wait for itself
            counter.tick();
        });
    }
    ASSERT_TRUE(counter.waitFor(1));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(counter.count(), 1);
}

}  // namespace
