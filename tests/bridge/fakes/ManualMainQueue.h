// A main queue that tests pump by hand: work posted from any thread waits
// until the owning thread calls `pump`, which runs it in posting order.
// `post` is thread-safe; `pump` and `waitAndPump` run on the thread that
// plays the main thread.
#pragma once

#include "app/bridge/MainQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace corvelane::test {

class ManualMainQueue final : public MainQueue {
public:
    void post(std::function<void()> work) override;

    // Runs what is queued, including work posted while it runs; the number
    // of items run.
    std::size_t pump();
    // Blocks until something is queued (at most `limit`), then pumps.
    std::size_t waitAndPump(std::chrono::milliseconds limit);
    std::size_t pending() const;
    // Blocks until work is queued.
    void waitForWork();
    // Whether work is queued, read without the lock (for spinning waiters).
    bool hasWork() const { return queued_.load(std::memory_order_acquire) != 0; }

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> work_;
    std::atomic<std::size_t> queued_{0};
};

}  // namespace corvelane::test
