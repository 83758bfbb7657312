// Measures the task list read against a plain prepared SELECT.
//
// Fills a file database with N tasks (default 100000; a few archived, some
// with a manual order, some with optional fields) and then, in turns, lists
// one workspace through SQLiteTaskStore::listTasks ("ours") and through the
// same SELECT text (same columns, filter and order) prepared on a connection
// of its own and read column by column into plain rows ("raw"). Each side's
// best time over the rounds counts. The last line is ratio=<ours/raw time>.
#include "BenchStats.h"
#include "core/store/StoreConnection.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvelane;
namespace fs = std::filesystem;

namespace {

using bench::secondsSince;

// An empty directory stands for a new folder under the system's temporary one.
struct Options {
    long count = 100000;
    int rounds = 5;
    std::string directory;
    bool keep = false;
};

void usage() {
    std::printf(
        "usage: store_list [--count N] [--rounds R] [--dir FOLDER] [--keep]\n"
        "  Fills N tasks (default 100000) into a file database and lists them R times\n"
        "  (default 5) through the store's task list and through a plain prepared\n"
        "  SELECT of the same columns read into plain rows. Prints the best time of\n"
        "  each; the last line is ratio=<ours/raw time>. --dir picks the folder\n"
        "  (default: a new one under the system's temporary folder), --keep leaves\n"
        "  the file there.\n");
}

// Ends the process itself for --help (status 0) and for bad arguments (status 2), so main gets
// options with a count and a number of rounds of at least 1.
Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            std::exit(0);
        } else if (arg == "--count" && i + 1 < argc) {
            // strtol gives 0 for text without digits, which the range check after the loop then
            // rejects.
            options.count = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--rounds" && i + 1 < argc) {
            options.rounds = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
        } else if (arg == "--dir" && i + 1 < argc) {
            options.directory = argv[++i];
        } else if (arg == "--keep") {
            options.keep = true;
        } else {
            // Also reached by an option that lacks its value, because the branches above require a
            // following argument.
            usage();
            std::exit(2);
        }
    }
    // With no rounds the best times would keep their starting value and the ratio would mean
    // nothing.
    if (options.count < 1 || options.rounds < 1) {
        std::fprintf(stderr, "--count and --rounds must be at least 1\n");
        std::exit(2);
    }
    return options;
}

// Builds every task from its index, so equal counts give equal data. The moduli spread the
// optional fields over the rows independently of each other.
void fill(SQLiteTaskStore& store, long count) {
    // One transaction for all rows; a commit for each of 100,000 inserts would dominate the fill.
    store.transaction([&] {
        store.ensureWorkspace("bench", "2024-01-01T00:00:00Z");
        for (long i = 0; i < count; ++i) {
            TaskRecord task;
            task.id = "tsk_" + std::to_string(1000000000 + i);
            task.workspaceId = "bench";
            task.title = (i % 3 == 0 ? "整理季度报告 " : "Follow up with the supplier ") + std::to_string(i);
            task.source = "local";
            task.sourceRef = "Corvelane macOS";
            // Days stay within 1 to 28, so they are valid in every month. For i = 100 the time is
            // 2024-05-17T08:01:40Z: month 100 % 12 + 1, day 100 % 28 + 1, minute 1, second 40.
            long day = i % 28 + 1, second = i % 60;
            char time[32];
            std::snprintf(time, sizeof time, "2024-%02ld-%02ldT08:%02ld:%02ldZ", i % 12 + 1, day, (i / 60) % 60, second);
            // Every tenth task stores its creation time in the unix: form, so the ordering by
            // created_at has to handle two notations. Task 100 gets unix:1700000100, while its
            // updatedAt keeps the calendar form.
            task.createdAt = i % 10 == 0 ? "unix:" + std::to_string(1700000000 + i) : std::string(time);
            task.updatedAt = time;
            if (i % 4 == 0) task.description = "Notes for task " + std::to_string(i) + ": call, then write it up.";
            if (i % 5 == 0) task.priority = "high";
            // Only even i get here, so the day runs from 10 to 28 and needs no zero padding.
            if (i % 2 == 0) task.dueAt = "2024-12-" + std::to_string(10 + i % 20);
            if (i % 7 == 0) {
                task.reminderEnabled = 1;
                task.reminderAnchor = "due";
                task.reminderOffsetMinutes = 30;
            }
            // Completed tasks stay in both lists, since the SELECT does not filter on status.
            if (i % 9 == 0) {
                task.status = TaskStatus::completed;
                task.completedAt = time;
            }
            store.insertTask(task);
        }
        // Some tasks ordered by hand, a few archived (left out of the list).
        StoreConnection::of(store).run("update tasks set manual_order = rowid * 0.5 where rowid % 8 = 0;");
        // With rowids 1 to 100000 this archives 2,000 tasks and leaves 98,000 to list. Some of
        // them, such as rowid 200, also have a manual order.
        StoreConnection::of(store).run("update tasks set deleted_at = '2024-06-01T00:00:00Z' where rowid % 50 = 0;");
    });
}

// What a hand-written reader keeps of a row: the values, copied out.
struct PlainRow {
    std::string text[19];
    sqlite3_int64 revision = 0, reminderEnabled = 0, reminderOffset = 0;
    double manualOrder = 0;
};

// The yardstick: prepares the statement, copies each row out and returns the number of rows.
// Preparing, filling the vector and freeing it all happen inside the call and so fall into the
// time main takes.
std::size_t listRaw(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    // The literal lives as long as the program, so SQLite may use it without a copy.
    sqlite3_bind_text(statement, 1, "bench", -1, SQLITE_STATIC);
    // Fills the "? = 1" test: 0 makes the deleted_at condition count, which matches the false
    // given to listTasks.
    sqlite3_bind_int64(statement, 2, 0);
    std::vector<PlainRow> rows;
    // Column positions of the task select list that are not text.
    auto isText = [](int c) { return c != 7 && c != 19 && c != 21 && c != 22; };
    int result;
    // The last result is kept after the loop because it tells a finished read from one that broke
    // off with an error.
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        PlainRow& row = rows.emplace_back();
        int t = 0;
        for (int c = 0; c < 24; ++c) {
            if (isText(c)) {
                // A NULL column gives a null pointer here and leaves the string empty. The byte
                // count is asked for after the text, so it is the length of the UTF-8 form just
                // returned.
                const unsigned char* bytes = sqlite3_column_text(statement, c);
                if (bytes) row.text[t].assign(reinterpret_cast<const char*>(bytes), sqlite3_column_bytes(statement, c));
                ++t;
            }
        }
        // SQLite returns 0 for a NULL read as a number, so these fields do not tell NULL from
        // zero.
        row.revision = sqlite3_column_int64(statement, 7);
        row.reminderEnabled = sqlite3_column_int64(statement, 19);
        row.reminderOffset = sqlite3_column_int64(statement, 21);
        row.manualOrder = sqlite3_column_double(statement, 22);
    }
    // Finalized before the result is checked, so a failed read does not leave the statement open
    // when the exception is thrown.
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    return rows.size();
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    // Remembers who owns the folder: only one made here is removed at the end, while a folder
    // named with --dir stays.
    bool madeFolder = options.directory.empty();
    // The process id in the name keeps benches that run at the same time apart.
    fs::path folder = madeFolder ? fs::temp_directory_path() / ("corvelane-bench-list-" + std::to_string(::getpid()))
                                 : fs::path(options.directory);
    fs::create_directories(folder);
    const std::string path = (folder / "list.sqlite").string();
    int status = 0;
    try {
        SQLiteTaskStore store(path);
        auto fillStart = std::chrono::steady_clock::now();
        fill(store, options.count);
        std::printf("store_list: %ld tasks filled in %.2f s, %d rounds, file %s\n", options.count,
                    secondsSince(fillStart), options.rounds, path.c_str());

        // The store's own statement text, so both sides do the same SQL work.
        const std::string sql = std::string("select ") + kTaskColumns +
                                " from tasks where workspace_id = ? and (? = 1 or deleted_at is null) and purged_at "
                                "is null order by manual_order is null, manual_order, " +
                                SQLiteTaskStore::timestampOrder("created_at") + " asc;";
        sqlite3* raw = nullptr;
        // Opened without the create flag, so this fails if the store has not already made the
        // file.
        if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot open the raw connection");
        }
        // Foreign keys and the busy timeout belong to a connection, not to the file, so what the
        // store sets on its own connection does not reach this one.
        sqlite3_exec(raw, "pragma foreign_keys = on; pragma journal_mode = wal; pragma busy_timeout = 5000;", nullptr,
                     nullptr, nullptr);

        // Larger than any real time, so the first round replaces both.
        double bestOurs = 1e30, bestRaw = 1e30;
        std::size_t oursRows = 0, rawRows = 0;
        // Each round times both sides one after the other, so a slow spell of the machine is
        // shared. Keeping the minimum drops rounds slowed by a cold cache or by other work.
        for (int round = 0; round < options.rounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            // The returned list is a temporary and is freed within this statement, so its release
            // is timed, as it is in listRaw.
            oursRows = store.listTasks("bench", false).size();
            bestOurs = std::min(bestOurs, secondsSince(start));
            start = std::chrono::steady_clock::now();
            rawRows = listRaw(raw, sql);
            bestRaw = std::min(bestRaw, secondsSince(start));
        }
        sqlite3_close(raw);
        // Compares the lengths of the last round. If they differ, the bench fails before any ratio
        // is printed, as the two sides would not have done the same work.
        if (oursRows != rawRows) throw std::runtime_error("the two lists differ in length");
        std::printf("raw  (prepared SELECT into plain rows): %8.1f ms for %zu rows\n", bestRaw * 1e3, rawRows);
        std::printf("ours (SQLiteTaskStore::listTasks):      %8.1f ms for %zu rows\n", bestOurs * 1e3, oursRows);
        // Above 1 the store is slower than the plain read: 150 ms against 120 ms gives 1.250.
        std::printf("ratio=%.3f\n", bestOurs / bestRaw);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "store_list failed: %s\n", error.what());
        status = 1;
    }
    // The store was a local of the try block and is closed by now, so the database file is no
    // longer in use by it.
    if (madeFolder && !options.keep) fs::remove_all(folder);
    return status;
}
