#include "core/services/RepeatingTimer.h"

#include "platform/ThreadRetirement.h"

#include <stdexcept>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvelane {

namespace {

using Clock = std::chrono::steady_clock;

// Shared with the waiting thread, which may outlive the timer object when the
// timer is cancelled from inside its own `fire`.
struct TimerState {
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
};

class ThreadTimer final : public RepeatingTimer {
public:
    ThreadTimer(RepeatingTimerFactory::Seconds firstDelay, RepeatingTimerFactory::Seconds interval,
                std::function<void()> fire)
        : state_(std::make_shared<TimerState>()) {
        const auto period = std::chrono::ceil<Clock::duration>(interval);
        const auto start = Clock::now() + std::chrono::ceil<Clock::duration>(firstDelay);
        thread_ = std::thread([state = state_, fire = std::move(fire), period, start] {
            auto deadline = start;
            for (;;) {
                {
                    std::unique_lock lock(state->mutex);
                    if (state->wake.wait_until(lock, deadline, [&] { return state->cancelled; })) return;
                }
                fire();
                deadline += period;
                const auto now = Clock::now();
                if (deadline <= now) deadline += ((now - deadline) / period + 1) * period;
            }
        });
    }

    ~ThreadTimer() override { cancel(); }

    void cancel() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->cancelled = true;
        }
        state_->wake.notify_all();
        if (!thread_.joinable()) return;
        if (thread_.get_id() == std::this_thread::get_id()) {
            // Cancelled from inside `fire`: the thread ends by itself once
            // `fire` returns and only touches the shared state until then;
            // the retirement thread joins it.
            auto finishing = std::make_shared<std::thread>(std::move(thread_));
            ThreadRetirement::retire([finishing] { finishing->join(); });
        } else {
            thread_.join();
        }
    }

private:
    std::shared_ptr<TimerState> state_;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<RepeatingTimer> ThreadTimerFactory::startTimer(Seconds firstDelay, Seconds interval,
                                                               std::function<void()> fire) {
    if (!(interval.count() > 0)) throw std::invalid_argument("a repeating timer needs a positive interval");
    return std::make_unique<ThreadTimer>(firstDelay, interval, std::move(fire));
}

}  // namespace corvelane
