/*
 * Runs teardown closures one at a time on a single worker thread fed by a mutex-guarded queue.
 * retire() queues a closure and returns without waiting for it. At normal process exit the
 * static's destructor sets the stop flag, and the worker empties the queue before it is joined.
 */
#include "platform/ThreadRetirement.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace corvelane::ThreadRetirement {

namespace {

class Retirement {
public:
    Retirement() : worker_([this] { run(); }) {}

    ~Retirement() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }

    void add(std::function<void()> teardown) {
        {
            std::lock_guard lock(mutex_);
            pending_.push_back(std::move(teardown));
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (pending_.empty()) return;  // stopping, and everything handed over has run
            auto teardown = std::move(pending_.front());
            pending_.pop_front();
            // Released while the closure runs, so a teardown may itself call retire() without
            // deadlock.
            lock.unlock();
            try {
                teardown();
            } catch (...) {
                // Nobody to tell; the next teardown still runs.
            }
            // Destroys the closure's captures before the lock is taken again, since their
            // destructors may call retire() too.
            teardown = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> pending_;
    bool stopping_ = false;
    std::thread worker_;  // last: it starts once everything above exists
};

}  // namespace

void retire(std::function<void()> teardown) {
    static Retirement retirement;
    retirement.add(std::move(teardown));
}

}  // namespace corvelane::ThreadRetirement
