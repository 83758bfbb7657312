// StoreMaintenanceScheduler: runs the store's maintenance pass (pruning of old
// audit and delivered outbox rows, and a checkpoint of a grown write-ahead
// log) in the background, shortly after start and then at a fixed interval.
//
// Every pass runs on the scheduler's own serial queue, never on the main
// thread or the bridge's database queue, and opens a connection of its own
// to the store's file for the length of the pass: the connections of other
// owners are never touched from this queue, and SQLite's busy time-out
// covers the overlap with their writes. A failed pass is reported as one
// line (standard error unless a reporter is given) and the next tick tries
// again; a pass's completion is called whether the pass succeeded or not.
//
// States: stopped (after creation and after `stop`) and started; `start` and
// `stop` are idempotent. The timer holds the scheduler weakly, so dropping
// the last reference stops it; a pass already queued still runs, since it
// holds only the file's path. Destruction waits for queued passes and joins
// the timer's thread and the queue's; dropped from inside a pass's
// completion, where the queue cannot join itself, the process's retirement
// thread (platform/ThreadRetirement.h) finishes the queue and joins it. No
// thread of the scheduler is ever detached.
//
// Threads: `start`, `stop` and `runOnce` may be called from any thread.
// Create it with `create`: the timer needs a weak reference to it.
#pragma once

#include "core/services/RepeatingTimer.h"
#include "core/base/Clock.h"
#include "platform/SerialQueue.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace corvelane {

class SQLiteTaskStore;

class StoreMaintenanceScheduler : public std::enable_shared_from_this<StoreMaintenanceScheduler> {
public:
    // What the application runs with: the first pass 5 s after start, then
    // one a day.
    static constexpr double defaultInterval = 86400;
    static constexpr double defaultFirstRunDelay = 5;

    // Replaceable collaborators; an empty member takes the real one (the
    // system clock, thread timers, one line on standard error).
    struct Seams {
        std::shared_ptr<const CorvelaneClock> clock;
        std::shared_ptr<RepeatingTimerFactory> timers;
        std::function<void(const std::string& line)> reportError;
    };

    // Maintains the file that `store` has open; the store itself is not kept.
    // `interval` must be a positive number of seconds and `firstRunDelay` a
    // non-negative one (std::invalid_argument otherwise).
    static std::shared_ptr<StoreMaintenanceScheduler> create(const SQLiteTaskStore& store, double interval,
                                                             double firstRunDelay, Seams seams = {});
    static std::shared_ptr<StoreMaintenanceScheduler> create(std::string databasePath, double interval,
                                                             double firstRunDelay, Seams seams = {});
    ~StoreMaintenanceScheduler();
    StoreMaintenanceScheduler(const StoreMaintenanceScheduler&) = delete;
    StoreMaintenanceScheduler& operator=(const StoreMaintenanceScheduler&) = delete;

    void start();
    void stop();
    // Queues one pass and returns at once; `completion` runs on the queue
    // after the pass, also when it failed.
    void runOnce(std::function<void()> completion = {});

    const std::string& databasePath() const { return databasePath_; }
    double interval() const { return interval_; }
    double firstRunDelay() const { return firstRunDelay_; }

private:
    StoreMaintenanceScheduler(std::string databasePath, double interval, double firstRunDelay, Seams seams);

    std::string databasePath_;
    double interval_;
    double firstRunDelay_;
    std::shared_ptr<const CorvelaneClock> clock_;
    std::shared_ptr<RepeatingTimerFactory> timers_;
    std::function<void(const std::string&)> reportError_;
    std::unique_ptr<SerialQueue> queue_;
    std::mutex lock_;                        // guards timer_
    std::unique_ptr<RepeatingTimer> timer_;  // present while started
};

}  // namespace corvelane
