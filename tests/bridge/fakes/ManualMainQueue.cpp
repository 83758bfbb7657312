/*
 * Keeps posted work in a list under a mutex until a thread pumps it, so a test decides when that
 * work runs. `post` adds at the back and wakes one waiter; `pump` takes from the front, so work
 * runs in posting order on the pumping thread. The waiting methods only decide when to look.
 */
#include "fakes/ManualMainQueue.h"

#include <thread>

namespace corvelane::test {

void ManualMainQueue::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
        queued_.store(work_.size(), std::memory_order_release);
    }
    posted_.notify_one();
}

std::size_t ManualMainQueue::pump() {
    std::size_t count = 0;
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (work_.empty()) return count;
            next = std::move(work_.front());
            work_.pop_front();
            queued_.store(work_.size(), std::memory_order_release);
        }
        // Run with the mutex released, so the work may itself post; such an item is run by this
        // same pump.
        next();
        ++count;
    }
}

std::size_t ManualMainQueue::waitAndPump(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A short spin first: a reply is usually a few microseconds away, and a
    // blocked thread takes far longer to wake.
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            if (!work_.empty()) break;
        }
        // In the last millisecond it yields instead of blocking, as a timed wait may wake late and
        // overrun the limit.
        if (std::chrono::steady_clock::now() + std::chrono::milliseconds(1) < deadline) {
            std::unique_lock lock(mutex_);
            posted_.wait_for(lock, std::chrono::microseconds(200), [&] { return !work_.empty(); });
        } else {
            std::this_thread::yield();
        }
    }
    return pump();
}

void ManualMainQueue::waitForWork() {
    std::unique_lock lock(mutex_);
    posted_.wait(lock, [&] { return !work_.empty(); });
}

std::size_t ManualMainQueue::pending() const {
    std::lock_guard lock(mutex_);
    return work_.size();
}

}  // namespace corvelane::test
