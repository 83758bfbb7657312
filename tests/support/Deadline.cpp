/*
 * Runs a step on a second thread while the caller waits on a condition variable, then either hands
 * the step's exception back to the caller or ends the process.
 */
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace corvelane::test {

void withinDeadline(std::chrono::milliseconds limit, const std::string& what, const std::function<void()>& step) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    // Capturing `step` by reference works because this function does not return before the thread
    // is joined.
    std::thread runner([shared, &step] {
        std::exception_ptr error;
        try {
            step();
        } catch (...) {
            // An exception leaving a thread's function would call std::terminate, so it is carried
            // over instead.
            error = std::current_exception();
        }
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->error = error;
        shared->done.notify_all();
    });
    bool inTime;
    {
        std::unique_lock lock(shared->mutex);
        // The predicate covers a step that finished before the wait began, as well as spurious
        // wake-ups.
        inTime = shared->done.wait_for(lock, limit, [&] { return shared->finished; });
    }
    if (!inTime) {
        // The step still runs and may never end, so nothing can be unwound:
        // the failure is reported and the process ends here.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "%s: %s did not end within %lld ms\n", test ? test->name() : "test", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // Skips destructors; destroying the still joinable `runner` would call std::terminate.
        std::_Exit(1);
    }
    runner.join();
    if (shared->error) std::rethrow_exception(shared->error);
}

}  // namespace corvelane::test
