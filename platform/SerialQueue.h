// A serial work queue: one worker thread runs submitted work one item at a
// time, in submission order. It stands in for a labelled serial dispatch
// queue, so objects that own non-thread-safe state (a script context, a
// database connection) can confine that state to the worker and let any
// thread hand work to it.
//
// Invariants: work runs only on the worker thread, never two items at once,
// FIFO. `sync` waits for its work and hands back the result or rethrows the
// work's exception on the caller's thread. `sync` from the worker itself
// would wait for itself forever, so it throws std::logic_error instead.
// Work passed to `async` has nobody to report to: an exception it throws is
// dropped so that the worker keeps serving later work.
// The destructor runs what is still queued, then joins the worker.
// Latency: a hand-over between threads costs two wake-ups, and a woken
// thread often lands on a cold core. For back-to-back work both sides spin
// briefly (tens of microseconds, bounded) before they block, so a burst of
// short synchronous calls runs at the speed of the work itself.
// Thread safety: every member may be called from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace corvelane {

class SerialQueue {
public:
    // The label names the worker thread (its first 15 bytes, the limit of a
    // Linux thread name), which makes the queue visible in debuggers and top.
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // True when called from this queue's worker thread.
    bool isCurrent() const;

    void async(std::function<void()> work);

    template <typename Work>
    std::invoke_result_t<Work&> sync(Work&& work) {
        using Result = std::invoke_result_t<Work&>;
        if constexpr (std::is_void_v<Result>) {
            runAndWait([&] { work(); });
        } else {
            std::optional<Result> result;
            runAndWait([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

private:
    // Runs `work` on the worker, blocks until it has finished and rethrows
    // what it threw.
    void runAndWait(const std::function<void()>& work);
    void enqueue(std::function<void()> work);
    void workerLoop();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> pending_;
    std::atomic<std::size_t> queued_{0};  // pending_.size(), readable without the lock while spinning
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace corvelane
