#include "core/services/MaintenanceScheduler.h"

#include <cmath>
#include <stdexcept>

#include "core/store/SQLiteTaskStore.h"
#include "platform/ThreadRetirement.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace corvelane {

namespace {

// The bounds every pass applies.
constexpr std::int64_t kAuditRetentionDays = 30;
constexpr std::int64_t kAuditMaxRows = 20000;
constexpr std::int64_t kOutboxRetentionDays = 7;

const char* const kQueueLabel = "com.corvelane.store.maintenance";

void writeLineToStandardError(const std::string& line) {
    // One write per line, so lines of concurrent passes never interleave.
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Keeps a report on one line whatever the error's own text holds.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

void runPass(const std::string& databasePath, const CorvelaneClock& clock,
             const std::function<void(const std::string&)>& reportError) {
    std::string failure;
    try {
        // A connection of the pass's own, closed when the pass ends, so the
        // pass never shares a connection with another owner's thread.
        SQLiteTaskStore store(databasePath);
        store.maintenancePrune(clock, kAuditRetentionDays, kAuditMaxRows, kOutboxRetentionDays,
                               SQLiteTaskStore::defaultWALCheckpointThresholdBytes);
        return;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    try {
        reportError("Store maintenance failed for " + databasePath + ": " + oneLine(failure));
    } catch (...) {
        // A reporter that fails must not keep the completion from running.
    }
}

}  // namespace

std::shared_ptr<StoreMaintenanceScheduler> StoreMaintenanceScheduler::create(const SQLiteTaskStore& store,
                                                                             double interval, double firstRunDelay,
                                                                             Seams seams) {
    return create(store.databasePath(), interval, firstRunDelay, std::move(seams));
}

std::shared_ptr<StoreMaintenanceScheduler> StoreMaintenanceScheduler::create(std::string databasePath,
                                                                             double interval, double firstRunDelay,
                                                                             Seams seams) {
    // A zero interval would divide by zero in the timer's catch-up and a
    // negative one would fire without pause; both are caller errors.
    if (!std::isfinite(interval) || interval <= 0) {
        throw std::invalid_argument("maintenance interval must be a positive number of seconds");
    }
    if (!std::isfinite(firstRunDelay) || firstRunDelay < 0) {
        throw std::invalid_argument("maintenance first-run delay must be a non-negative number of seconds");
    }
    return std::shared_ptr<StoreMaintenanceScheduler>(
        new StoreMaintenanceScheduler(std::move(databasePath), interval, firstRunDelay, std::move(seams)));
}

StoreMaintenanceScheduler::StoreMaintenanceScheduler(std::string databasePath, double interval,
                                                     double firstRunDelay, Seams seams)
    : databasePath_(std::move(databasePath)),
      interval_(interval),
      firstRunDelay_(firstRunDelay),
      clock_(seams.clock ? std::move(seams.clock) : std::make_shared<SystemClock>()),
      timers_(seams.timers ? std::move(seams.timers) : std::make_shared<ThreadTimerFactory>()),
      reportError_(seams.reportError ? std::move(seams.reportError) : writeLineToStandardError),
      queue_(std::make_unique<SerialQueue>(kQueueLabel)) {}

StoreMaintenanceScheduler::~StoreMaintenanceScheduler() {
    stop();
    if (queue_->isCurrent()) {
        // Dropped from inside a pass's completion: the queue cannot wait for
        // its own worker, so the retirement thread lets it finish and joins it.
        // The queue moves into the teardown whole: were a copy of it left on
        // this thread, the retirement thread could finish first and leave
        // the last reference, and with it the join, to the worker itself.
        std::shared_ptr<SerialQueue> finishing(std::move(queue_));
        ThreadRetirement::retire([finishing = std::move(finishing)]() mutable { finishing.reset(); });
    }
    // Otherwise the queue's destructor runs what is still queued and joins.
}

void StoreMaintenanceScheduler::start() {
    std::lock_guard guard(lock_);
    if (timer_) return;
    std::weak_ptr<StoreMaintenanceScheduler> weak = weak_from_this();
    timer_ = timers_->startTimer(RepeatingTimerFactory::Seconds(firstRunDelay_),
                                 RepeatingTimerFactory::Seconds(interval_), [weak] {
                                     if (auto self = weak.lock()) self->runOnce();
                                 });
}

void StoreMaintenanceScheduler::stop() {
    std::unique_ptr<RepeatingTimer> timer;
    {
        std::lock_guard guard(lock_);
        timer = std::move(timer_);
    }
    // Cancelled outside the lock: a tick that is firing right now may still
    // call runOnce, which must not wait for this thread.
    if (timer) timer->cancel();
}

void StoreMaintenanceScheduler::runOnce(std::function<void()> completion) {
    queue_->async([path = databasePath_, clock = clock_, report = reportError_,
                   completion = std::move(completion)] {
        runPass(path, *clock, report);
        if (completion) completion();
    });
}

}  // namespace corvelane
