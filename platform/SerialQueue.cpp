#include "platform/SerialQueue.h"

#include <pthread.h>

#include <stdexcept>

namespace corvelane {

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
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr failure;
    enqueue([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Notify while holding the lock: the waiter's stack frame (and with
        // it the condition variable) may vanish as soon as it sees `done`.
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    if (failure) std::rethrow_exception(failure);
}

void SerialQueue::enqueue(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void SerialQueue::workerLoop() {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
            if (pending_.empty()) return;  // stopping, and everything queued has run
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        next();
    }
}

}  // namespace corvelane
