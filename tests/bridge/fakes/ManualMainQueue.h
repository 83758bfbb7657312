// A main queue that tests pump by hand: work posted from any thread waits
// until the owning thread calls `pump`, which runs it in posting order.
// `post` is thread-safe; `pump` and `waitAndPump` run on the thread that
// plays the main thread.
#pragma once

#include "app/bridge/MainQueue.h"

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

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> work_;
};

}  // namespace corvelane::test
