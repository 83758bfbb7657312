/*
 * Runs the maintenance scheduler against a store on disk, with a settable clock and hand-fired
 * timers in place of real time. A test seeds audit and outbox rows, causes a pass through a timer
 * tick or runOnce, and then reads the tables, the write-ahead log size or the collected failure
 * lines. Passes run on the scheduler's own queue, so results are read after a completion has been
 * called or the destructor has returned. The last test needs no seeded store and checks which
 * times the scheduler and the thread timer refuse.
 */
#include "core/services/MaintenanceScheduler.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStore.h"
#include "support/TempDir.h"
#include "core/services/RepeatingTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <stdexcept>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace corvelane;
using namespace std::chrono_literals;

namespace {

// Timers that fire only when the test says so.
class ManualTimers final : public RepeatingTimerFactory {
public:
    // What one startTimer call was given. The flag is shared with the Timer handed to the caller,
    // so a cancellation stays visible here after that Timer is destroyed.
    struct Started {
        Seconds firstDelay;
        Seconds interval;
        std::function<void()> fire;
        std::shared_ptr<bool> cancelled;
    };

    // Records the request and starts no thread. A timer's index is its position in started_, so
    // the first start is 0 and a start after a stop is 1. Entries are not removed on cancellation,
    // which keeps earlier indexes valid.
    std::unique_ptr<RepeatingTimer> startTimer(Seconds firstDelay, Seconds interval,
                                               std::function<void()> fire) override {
        std::lock_guard lock(mutex_);
        auto cancelled = std::make_shared<bool>(false);
        started_.push_back({firstDelay, interval, std::move(fire), cancelled});
        return std::make_unique<Timer>(cancelled, mutex_);
    }
    // Returns a copy, so a later start cannot invalidate what the test is looking at; the
    // cancelled pointers in the copy still lead to the shared flags.
    std::vector<Started> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    // A tick of timer `index`, as the real timer would deliver it: none
    // after the timer was cancelled.
    void tick(std::size_t index) {
        // The handler is copied under the lock and called after it is released. The mutex is not
        // recursive, so a handler that started or cancelled a timer would otherwise lock it twice.
        // An index that was never started makes at() throw std::out_of_range.
        std::function<void()> fire;
        {
            std::lock_guard lock(mutex_);
            if (*started_.at(index).cancelled) return;
            fire = started_.at(index).fire;
        }
        fire();
    }
    // The handler itself, called even after cancellation.
    void callHandler(std::size_t index) {
        std::function<void()> fire;
        {
            std::lock_guard lock(mutex_);
            fire = started_.at(index).fire;
        }
        fire();
    }
    bool cancelled(std::size_t index) {
        std::lock_guard lock(mutex_);
        return *started_.at(index).cancelled;
    }

private:
    // Has no destructor of its own, so destroying it does not set the flag: a test that sees the
    // timer cancelled knows that cancel() was called. It borrows the factory's mutex by reference,
    // and the factory must therefore outlive it.
    class Timer final : public RepeatingTimer {
    public:
        Timer(std::shared_ptr<bool> cancelled, std::mutex& mutex) : cancelled_(std::move(cancelled)), mutex_(mutex) {}
        void cancel() override {
            std::lock_guard lock(mutex_);
            *cancelled_ = true;
        }

    private:
        std::shared_ptr<bool> cancelled_;
        std::mutex& mutex_;
    };

    std::mutex mutex_;
    std::vector<Started> started_;
};

// Collects the reporter's lines. The lock is needed because a pass reports from the scheduler's
// queue while the test reads from its own thread.
class Reports {
public:
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The pruning limits follow from this instant: 30 days earlier is 2025-05-11T08:30:00Z and 7 days
// earlier is 2025-06-03T08:30:00Z.
constexpr const char* kNow = "2025-06-10T08:30:00Z";

class MaintenanceSchedulerTest : public ::testing::Test {
protected:
    // Declaration order matters from here on: path needs dir, store opens path, and db refers into
    // store. Destruction runs in reverse, so the store goes before its directory.
    test::TempDir dir;
    std::string path = dir.file("store.sqlite");
    SQLiteTaskStore store{path};
    SQLiteDatabase& db = StoreConnection::of(store);
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(kNow);
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();

    void SetUp() override {
        // The audit and outbox helpers write their rows under this workspace id.
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');");
    }
    std::shared_ptr<StoreMaintenanceScheduler> makeScheduler(double interval = 86400, double firstRunDelay = 5) {
        // The lambda takes its own shared pointer instead of the fixture, so the report list lives
        // as long as a scheduler can still write to it.
        auto sink = reports;
        return StoreMaintenanceScheduler::create(store, interval, firstRunDelay,
                                                 {clock, timers, [sink](const std::string& line) { sink->add(line); }});
    }
    void audit(SQLiteDatabase& target, const std::string& id, const std::string& createdAt,
               const std::string& payload = "{}") {
        target.run("insert into write_audit (id, workspace_id, entity_type, entity_id, operation, actor, "
                   "payload_json, created_at) values (?, 'w', 'task', 'tsk_1', 'update', 'local_user', ?, ?);",
                   {id, payload, createdAt});
    }
    void outbox(const std::string& id, const std::string& status, const std::string& createdAt) {
        db.run("insert into sync_outbox (id, workspace_id, entity_type, entity_id, operation, payload_json, status, "
               "created_at) values (?, 'w', 'task', 'tsk_1', 'update', '{}', ?, ?);",
               {id, status, createdAt});
    }
    std::int64_t count(const std::string& sql) { return db.int64(sql); }
    bool exists(const std::string& table, const std::string& id) {
        // The table name is joined into the text because SQL parameters can stand for values but
        // not for identifiers; the id is bound.
        return db.int64("select count(*) from " + table + " where id = ?;", {id}) == 1;
    }
    // Waits until every pass queued so far has finished (the queue is FIFO).
    static void drain(StoreMaintenanceScheduler& scheduler) {
        // Waiting is done by queueing one more pass and blocking on its completion. A drain after
        // a tick therefore runs a further pass, and a drain alone is how several tests run a
        // single one. The completion is called for failed passes too, so this returns after them
        // as well.
        std::promise<void> done;
        scheduler.runOnce([&] { done.set_value(); });
        ASSERT_EQ(done.get_future().wait_for(60s), std::future_status::ready);
    }
};

TEST_F(MaintenanceSchedulerTest, StartingTwiceKeepsOneTimerWithTheGivenTimes) {
    EXPECT_EQ(StoreMaintenanceScheduler::defaultInterval, 86400);
    EXPECT_EQ(StoreMaintenanceScheduler::defaultFirstRunDelay, 5);
    auto scheduler = makeScheduler(StoreMaintenanceScheduler::defaultInterval,
                                   StoreMaintenanceScheduler::defaultFirstRunDelay);
    EXPECT_EQ(scheduler->databasePath(), path);
    // Creating the scheduler starts no timer; that is left to start().
    EXPECT_TRUE(timers->started().empty());
    scheduler->start();
    scheduler->start();
    const auto started = timers->started();
    // The second start() must leave the running timer alone. A second entry would mean two timers,
    // each causing its own passes.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].firstDelay.count(), 5);
    EXPECT_EQ(started[0].interval.count(), 86400);
    EXPECT_FALSE(timers->cancelled(0));
}

TEST_F(MaintenanceSchedulerTest, StopIsIdempotentAndAllowsARestart) {
    auto scheduler = makeScheduler();
    scheduler->stop();  // before start: nothing to stop
    EXPECT_TRUE(timers->started().empty());
    scheduler->start();
    scheduler->stop();
    scheduler->stop();
    EXPECT_TRUE(timers->cancelled(0));
    scheduler->start();
    // A restart asks the factory for a new timer instead of reviving the cancelled one, so there
    // are now two entries and the live one has index 1.
    ASSERT_EQ(timers->started().size(), 2u);
    EXPECT_FALSE(timers->cancelled(1));
}

TEST_F(MaintenanceSchedulerTest, ATickPrunesWithTheApplicationBounds) {
    // Rows come in pairs around each limit. The age test is strict: 08:29:59 is older than the
    // limit and goes, while 08:30:00 is exactly on it and stays.
    audit(db, "audit-30d+", "2025-05-11T08:29:59Z");  // one second past 30 days
    audit(db, "audit-30d", "2025-05-11T08:30:00Z");
    outbox("pushed-7d+", "pushed", "2025-06-03T08:29:59Z");
    outbox("pushed-7d", "pushed", "2025-06-03T08:30:00Z");
    // Years past both limits, yet it must survive: an outbox row that is still pending has not
    // been delivered, so age alone may not remove it.
    outbox("pending-old", "pending", "2020-01-01T00:00:00Z");

    auto scheduler = makeScheduler();
    scheduler->start();
    timers->tick(0);
    drain(*scheduler);
    EXPECT_FALSE(exists("write_audit", "audit-30d+"));
    EXPECT_TRUE(exists("write_audit", "audit-30d"));
    EXPECT_FALSE(exists("sync_outbox", "pushed-7d+"));
    EXPECT_TRUE(exists("sync_outbox", "pushed-7d"));
    EXPECT_TRUE(exists("sync_outbox", "pending-old"));

    // 20,000 newer rows: the cap keeps exactly those.
    store.transaction([&] {
        // Adding 100000 gives every number six digits, from recent-100000 to recent-119999, so the
        // ids sort as text in the order they were written. One transaction spares 20,000 separate
        // commits.
        for (int i = 0; i < 20000; ++i) audit(db, "recent-" + std::to_string(100000 + i), "2025-06-09T00:00:00Z");
    });
    timers->tick(0);
    drain(*scheduler);
    // The table held 20,001 rows: these and audit-30d, which the age limit had spared. The cap of
    // 20,000 removes the oldest, so exactly that row goes.
    EXPECT_EQ(count("select count(*) from write_audit;"), 20000);
    EXPECT_FALSE(exists("write_audit", "audit-30d"));
    EXPECT_TRUE(reports->lines().empty());
}

TEST_F(MaintenanceSchedulerTest, APassTruncatesALogLargerThanFourMebibytes) {
    const std::string walPath = path + "-wal";
    auto scheduler = makeScheduler();

    audit(db, "small", "2025-06-09T00:00:00Z");
    const auto smallLog = SQLiteTaskStore::fileSize(walPath);
    ASSERT_GT(smallLog, 0);
    drain(*scheduler);
    // Below the threshold the pass must leave the log file at its size. It may grow, since the
    // pass can write as well, hence the comparison with "at least".
    EXPECT_GE(SQLiteTaskStore::fileSize(walPath), smallLog);

    // One transaction of about 5 MB cannot be checkpointed in parts, so the
    // log grows past the threshold.
    const std::string payload(1000, 'x');
    store.transaction([&] {
        for (int i = 0; i < 5000; ++i) audit(db, "big-" + std::to_string(i), "2025-06-09T00:00:00Z", payload);
    });
    // 5000 payloads of 1000 bytes are 5,000,000 bytes before any overhead, against a limit of
    // 4,194,304. Asserting it first shows that the later zero comes from the pass and not from a
    // log that was small anyway.
    ASSERT_GT(SQLiteTaskStore::fileSize(walPath), SQLiteTaskStore::defaultWALCheckpointThresholdBytes);
    drain(*scheduler);
    EXPECT_EQ(SQLiteTaskStore::fileSize(walPath), 0);
    // The 5000 large rows and the small one are all still there: truncating the log moved its
    // content into the database file. They are a day old and below the row cap, so pruning does
    // not touch them.
    EXPECT_EQ(count("select count(*) from write_audit;"), 5001);
    EXPECT_TRUE(reports->lines().empty());
}

TEST_F(MaintenanceSchedulerTest, AFailedPassIsReportedOnOneLineAndStillCompletes) {
    audit(db, "old", "2020-01-01T00:00:00Z");
    // The fraction of a second makes the pass refuse the clock's time. It must fail before
    // pruning, or the row from 2020 would be gone.
    clock->set("2025-06-10T08:30:00.5Z");
    auto scheduler = makeScheduler();
    drain(*scheduler);
    EXPECT_TRUE(exists("write_audit", "old"));
    auto lines = reports->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("invalidField(\"clock\")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];

    // A file that cannot be opened as a store: reported, completion called.
    auto broken = StoreMaintenanceScheduler::create(dir.path().string(), 86400, 5,
                                                    {clock, timers, [sink = reports](const std::string& line) {
                                                         sink->add(line);
                                                     }});
    // Creation accepted a directory as the path; the failure appears once a pass tries to open it.
    // The drain returning shows that the completion was still called.
    drain(*broken);
    lines = reports->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].find('\n'), std::string::npos);
    EXPECT_NE(lines[1].find("Store maintenance failed"), std::string::npos) << lines[1];
}

TEST_F(MaintenanceSchedulerTest, WithoutAReporterTheFailureGoesToStandardError) {
    clock->set("not a time");
    // The empty braces leave the reporter unset, which selects standard error as the destination.
    auto scheduler = StoreMaintenanceScheduler::create(store, 86400, 5, {clock, timers, {}});
    testing::internal::CaptureStderr();
    drain(*scheduler);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("invalidField(\"clock\")"), std::string::npos) << output;
    // Must come before the next check: with an empty string, size() - 1 wraps round to the value
    // of npos, and a find without a match would compare equal to it.
    ASSERT_FALSE(output.empty());
    // The first line break is also the last character, so the report is a single, terminated line.
    EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

TEST_F(MaintenanceSchedulerTest, APassWaitsForAnotherConnectionsWriteTransaction) {
    audit(db, "old", "2020-01-01T00:00:00Z");
    // Takes the write lock at once, where a plain begin would wait for the first write. The row
    // added next belongs to this open transaction.
    db.execute("begin immediate;");
    audit(db, "written-meanwhile", "2025-06-10T08:00:00Z");

    auto scheduler = makeScheduler();
    std::promise<void> done;
    auto finished = done.get_future();
    scheduler->runOnce([&] { done.set_value(); });
    // The pass cannot finish while the write lock is held: it can only wait
    // (for up to the busy time-out of 5 s), never run beside the writer.
    EXPECT_EQ(finished.wait_for(200ms), std::future_status::timeout);
    // Releases the lock well within the busy time-out, so the waiting pass goes on instead of
    // failing.
    db.execute("commit;");
    ASSERT_EQ(finished.wait_for(60s), std::future_status::ready);

    // The pass used the state after the commit: it removed the old row and kept the one written 30
    // minutes before the clock's time.
    EXPECT_FALSE(exists("write_audit", "old"));
    EXPECT_TRUE(exists("write_audit", "written-meanwhile"));
    EXPECT_TRUE(reports->lines().empty());
}

TEST_F(MaintenanceSchedulerTest, DroppingTheLastReferenceCancelsTheTimer) {
    audit(db, "old", "2020-01-01T00:00:00Z");
    auto scheduler = makeScheduler();
    scheduler->start();
    std::weak_ptr<StoreMaintenanceScheduler> weak = scheduler;
    scheduler.reset();
    // The timer's handler does not keep the scheduler alive.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(timers->cancelled(0));
    // A handler that still fires afterwards starts no pass.
    timers->callHandler(0);
    // The handler was called directly, past the cancelled flag, so what stops the pass is that its
    // scheduler no longer exists.
    EXPECT_TRUE(exists("write_audit", "old"));
}

TEST_F(MaintenanceSchedulerTest, AQueuedPassStillRunsAfterStopAndDestruction) {
    audit(db, "old", "2020-01-01T00:00:00Z");
    // A plain bool is enough here, because the destructor waits for the queue and the read comes
    // after it.
    bool completed = false;
    {
        auto scheduler = makeScheduler();
        scheduler->start();
        scheduler->runOnce([&] { completed = true; });
        // Cancels the timer but leaves the queue alone, so the pass requested a line earlier is
        // not withdrawn.
        scheduler->stop();
    }  // destruction waits for the queued pass
    EXPECT_TRUE(completed);
    EXPECT_FALSE(exists("write_audit", "old"));
}

// The hand-over to the retirement thread races with the rest of the
// destructor on the queue's own worker, so the case runs many times.
TEST_F(MaintenanceSchedulerTest, ACompletionMayDropTheLastReference) {
    for (std::size_t round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        auto scheduler = makeScheduler();
        scheduler->start();
        std::weak_ptr<StoreMaintenanceScheduler> weak = scheduler;
        std::promise<void> released;
        // A shared future can be copied, as std::function requires of whatever its callable
        // captures.
        auto wasReleased = released.get_future().share();
        std::promise<void> done;
        auto finished = done.get_future();
        // Waiting inside the completion fixes the order: the test gives up its reference first,
        // then the completion gives up its own. Without the wait the test could hold the last one,
        // and the destructor would run on the test's thread. The lambda is mutable so that it can
        // reset its captured pointer.
        scheduler->runOnce([keep = scheduler, wasReleased, &done]() mutable {
            wasReleased.wait();
            keep.reset();  // the last reference: the scheduler is destroyed on its own queue
            done.set_value();
        });
        scheduler.reset();
        released.set_value();
        ASSERT_EQ(finished.wait_for(60s), std::future_status::ready);
        EXPECT_TRUE(weak.expired());
        // The timers are shared by all rounds and each round starts one, so the round number is
        // also the timer's index.
        EXPECT_TRUE(timers->cancelled(round));
    }
}

}  // namespace

namespace {

// Times that cannot drive a timer are refused when the scheduler is made,
// before any timer or queue exists.
TEST(MaintenanceSchedulerTimes, IntervalsAndDelaysThatCannotDriveATimerAreRefused) {
    corvelane::test::TempDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // NaN needs its own rows because every ordered comparison with it is false, so a check such as
    // "interval <= 0" would let it through. Zero is refused as an interval but allowed as a first
    // delay, and half a second shows that fractions are accepted.
    const struct {
        double interval;
        double firstRunDelay;
        bool refused;
    } cases[] = {{0, 5, true},     {-60, 5, true},  {nan, 5, true},     {infinity, 5, true},
                 {86400, -1, true}, {86400, nan, true}, {0.5, 0, false}, {86400, 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.interval) + " / " + std::to_string(c.firstRunDelay));
        if (c.refused) {
            EXPECT_THROW(corvelane::StoreMaintenanceScheduler::create(dir.file("x.sqlite"), c.interval,
                                                                      c.firstRunDelay),
                         std::invalid_argument);
        } else {
            auto scheduler =
                corvelane::StoreMaintenanceScheduler::create(dir.file("x.sqlite"), c.interval, c.firstRunDelay);
            EXPECT_EQ(scheduler->interval(), c.interval);
        }
    }
    corvelane::ThreadTimerFactory timers;
    // The real timer factory refuses a zero interval by itself, so the rule also holds for callers
    // that do not go through the scheduler.
    EXPECT_THROW(timers.startTimer(corvelane::RepeatingTimerFactory::Seconds(0),
                                   corvelane::RepeatingTimerFactory::Seconds(0), [] {}),
                 std::invalid_argument);
}

}  // namespace
