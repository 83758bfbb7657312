// A child process creates tasks in a loop and is killed with SIGKILL at a
// random moment, several rounds on the same file. After each kill the file
// must open, pass SQLite's integrity check, hold every task the child
// reported with its audit, history and outbox rows, and hold no row of a
// creation that did not commit whole.
#include "support/StoreFixture.h"
#include "core/store/StoreConnection.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>

extern char** environ;

using namespace corvelane;

namespace {

// Rounds are bounded for CI; CORVELANE_CRASH_ROUNDS asks for more by hand.
int rounds() {
    const char* text = std::getenv("CORVELANE_CRASH_ROUNDS");
    int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : 6;
}

class ChildWriter {
public:
    ChildWriter(const std::string& database, const std::string& workspace) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string program = CORVELANE_TASK_WRITER_CHILD;
        char* argv[] = {program.data(), const_cast<char*>(database.c_str()), const_cast<char*>(workspace.c_str()),
                        nullptr};
        int result = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        readEnd_ = fds[0];
        if (result != 0) {
            ::close(readEnd_);
            throw std::runtime_error("cannot start " + program);
        }
    }
    ~ChildWriter() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (readEnd_ >= 0) ::close(readEnd_);
    }

    // Reads reported ids until `count` have come in total, the child ends or
    // the time runs out; false when the child stopped or stalled.
    bool readUntil(std::size_t count, std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (reported.size() < count) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    // Kills the child and collects every id it wrote before dying.
    int killAndDrain() {
        ::kill(pid_, SIGKILL);
        while (readSome(10000)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    std::vector<std::string> reported;

private:
    bool readSome(int timeoutMs) {
        pollfd fd{readEnd_, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        ssize_t n = ::read(readEnd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending_.find('\n')) != std::string::npos) {
            reported.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
        return true;
    }

    pid_t pid_ = -1;
    int readEnd_ = -1;
    std::string pending_;
};

std::int64_t count(SQLiteDatabase& db, const std::string& sql, const SQLiteValues& values = {}) {
    return db.int64(sql, values);
}

void expectConsistent(const std::string& path, const std::vector<std::string>& reported) {
    SQLiteTaskStore store(path);
    SQLiteDatabase& db = StoreConnection::of(store);
    EXPECT_EQ(test::textColumn(db, "pragma integrity_check;"), std::vector<std::string>({"ok"}));
    EXPECT_EQ(test::textColumn(db, "pragma foreign_key_check;"), std::vector<std::string>());

    for (const std::string& id : reported) {
        SCOPED_TRACE(id);
        EXPECT_EQ(count(db, "select count(*) from tasks where id = ?;", {id}), 1);
        EXPECT_EQ(count(db, "select count(*) from write_audit where entity_id = ? and operation = 'create';", {id}), 1);
        EXPECT_EQ(count(db, "select count(*) from task_history_events where task_id = ? and event_type = 'created';", {id}),
                  1);
        EXPECT_EQ(count(db, "select count(*) from sync_outbox where entity_id = ? and operation = 'create' and "
                            "status = 'pending';",
                        {id}),
                  1);
    }

    // Every row of every creation, reported or not: each task has all three
    // companions and no companion lacks its task.
    EXPECT_EQ(count(db, "select count(*) from tasks t where (select count(*) from write_audit a where a.entity_id = t.id) "
                        "<> 1 or (select count(*) from task_history_events h where h.task_id = t.id) <> 1 or "
                        "(select count(*) from sync_outbox o where o.entity_id = t.id) <> 1;"),
              0);
    EXPECT_EQ(count(db, "select count(*) from write_audit where entity_id not in (select id from tasks);"), 0);
    EXPECT_EQ(count(db, "select count(*) from task_history_events where task_id not in (select id from tasks);"), 0);
    EXPECT_EQ(count(db, "select count(*) from sync_outbox where entity_id not in (select id from tasks);"), 0);
    // The outbox payload is whole JSON naming its task.
    EXPECT_EQ(count(db, "select count(*) from sync_outbox where json_valid(payload_json) = 0 or "
                        "json_extract(payload_json, '$.id') <> entity_id;"),
              0);
}

TEST(TaskCrash, KilledWritersLeaveOnlyWholeCreations) {
    test::TempDir dir;
    const std::string path = dir.file("crash.sqlite");
    std::mt19937 random(std::random_device{}());
    std::set<std::string> allReported;
    std::int64_t killedMidway = 0;

    for (int round = 0; round < rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ChildWriter child(path, "w");
        // Some rounds are killed before the first task (while the file opens
        // or migrates), the others after a random number of creations and a
        // random extra moment.
        std::size_t target = std::uniform_int_distribution<std::size_t>(0, 40)(random);
        if (target > 0) {
            ASSERT_TRUE(child.readUntil(target, std::chrono::seconds(60))) << "the child stopped writing";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
        int status = child.killAndDrain();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
        if (WIFSIGNALED(status)) ++killedMidway;
        allReported.insert(child.reported.begin(), child.reported.end());
        expectConsistent(path, {allReported.begin(), allReported.end()});
    }
    EXPECT_EQ(killedMidway, rounds());
}

}  // namespace
