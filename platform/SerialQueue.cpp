#include "platform/SerialQueue.h"

#include <pthread.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace corvelane {

namespace {

using SpinClock = std::chrono::steady_clock;

// How long a waiting side keeps polling before it blocks.
constexpr auto kCallerSpin = std::chrono::microseconds(200);
constexpr auto kWorkerSpin = std::chrono::microseconds(100);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Polls `ready` for at most `limit`; true when it turned true.
template <typename Ready>
bool spinUntil(Ready&& ready, std::chrono::microseconds limit) {
    const auto deadline = SpinClock::now() + limit;
    for (unsigned round = 0;; ++round) {
        if (ready()) return true;
        relax();
        if ((round & 63) == 63 && SpinClock::now() >= deadline) return ready();
    }
}

// Shared by a waiting caller and the work it queued; heap-held so that
// neither side can outlive the other's use of it.
struct Completion {
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable signal;
    std::exception_ptr failure;
};

}  // namespace

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    worker_ = std::thread([this] {
        // Linux limits thread names to 15 bytes plus the terminator.
        pthread_setname_np(pthread_self(), label_.substr(0, 15).c_str());
        workerLoop();
    });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

bool SerialQueue::isCurrent() const {
    return std::this_thread::get_id() == worker_.get_id();
}

void SerialQueue::async(std::function<void()> work) {
    enqueue([work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // Nobody waits for asynchronous work; keep the worker alive.
        }
    });
}

void SerialQueue::runAndWait(const std::function<void()>& work) {
    if (isCurrent()) {
        throw std::logic_error("SerialQueue::sync called from its own worker (" + label_ + ")");
    }
    auto completion = std::make_shared<Completion>();
    // `work` lives on the caller's stack, which waits until `done` is set.
    enqueue([completion, &work] {
        try {
            work();
        } catch (...) {
            completion->failure = std::current_exception();
        }
        completion->done.store(true, std::memory_order_release);
        std::lock_guard lock(completion->mutex);
        completion->signal.notify_one();
    });
    const auto isDone = [&] { return completion->done.load(std::memory_order_acquire); };
    if (!spinUntil(isDone, kCallerSpin)) {
        std::unique_lock lock(completion->mutex);
        completion->signal.wait(lock, isDone);
    }
    if (completion->failure) std::rethrow_exception(completion->failure);
}

void SerialQueue::enqueue(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
        queued_.store(pending_.size(), std::memory_order_release);
    }
    wake_.notify_one();
}

void SerialQueue::workerLoop() {
    for (;;) {
        std::function<void()> next;
        // More work usually follows a burst of synchronous calls at once.
        spinUntil([&] { return queued_.load(std::memory_order_acquire) > 0; }, kWorkerSpin);
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
            if (pending_.empty()) return;  // stopping, and everything queued has run
            next = std::move(pending_.front());
            pending_.pop_front();
            queued_.store(pending_.size(), std::memory_order_release);
        }
        next();
    }
}

}  // namespace corvelane
