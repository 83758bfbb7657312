// A repeating timer and the factory that starts one: the scheduler's only
// contact with the passage of time, so tests can fire it by hand instead of
// waiting real seconds.
//
// A timer calls `fire` first after `firstDelay`, then every `interval`, until
// it is cancelled or destroyed. After `cancel` returns no further call of
// `fire` begins; a call already running on another thread has finished by
// then. `cancel` called from inside `fire` does not wait for itself (the
// timer's thread is then joined by the process's retirement thread,
// platform/ThreadRetirement.h, once `fire` returns; it is never detached). Ticks
// missed while `fire` ran long are skipped, not run in a burst.
//
// Threads: `fire` runs on a thread of the timer's own; `cancel` may be called
// from any thread (one caller at a time) and more than once. `interval` must
// be positive.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace corvelane {

class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    virtual void cancel() = 0;
};

class RepeatingTimerFactory {
public:
    using Seconds = std::chrono::duration<double>;
    virtual ~RepeatingTimerFactory() = default;
    virtual std::unique_ptr<RepeatingTimer> startTimer(Seconds firstDelay, Seconds interval,
                                                       std::function<void()> fire) = 0;
};

// Timers on the monotonic clock, one waiting thread per timer.
class ThreadTimerFactory final : public RepeatingTimerFactory {
public:
    std::unique_ptr<RepeatingTimer> startTimer(Seconds firstDelay, Seconds interval,
                                               std::function<void()> fire) override;
};

}  // namespace corvelane
