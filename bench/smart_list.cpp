// Measures how long it takes to find the tasks of a smart list with three
// criteria (open, priority "high", due on or before a day) by asking the
// matcher about each of the workspace's tasks as the store's list read goes
// over them (listTasks with a test shown only the columns the matcher reads
// for these criteria), against a hand-written SQL WHERE clause of the same
// criteria that reads only the matching rows, on the same file in the same
// run. No channel of the program lists a smart list's tasks natively (the
// page is sent the lists with their criteria and the task list), so this is
// the store's one path for it. Both sides return full task records in the list order.
// Prints the medians and, last, ratio=<ours/sql>.
#include "BenchFolder.h"
#include "core/store/StoreConnection.h"
#include "BenchStats.h"
#include "core/services/SmartListMatcher.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace corvelane;

namespace {

using bench::median;

struct Options {
    int tasks = 100000;
    int rounds = 7;
};

void usage(const char* program) {
    std::printf(
        "usage: %s [--tasks N] [--rounds N]\n"
        "  Matches a smart list (status open, priority high, due on or before 2025-06-30)\n"
        "  over N tasks (default 100000) with the smart-list matcher and with a plain SQL\n"
        "  WHERE clause, each ROUNDS times (default 7), and prints the median times in\n"
        "  milliseconds and the ratio of the two, last, as ratio=<ours/sql>.\n",
        program);
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(argv[0]);
            std::exit(0);
        }
        if ((arg == "--tasks" || arg == "--rounds") && i + 1 < argc) {
            int value = std::atoi(argv[++i]);
            if (value <= 0) return false;
            (arg == "--tasks" ? options.tasks : options.rounds) = value;
            continue;
        }
        return false;
    }
    return true;
}

void fill(SQLiteTaskStore& store, int count) {
    static const char* const priorities[] = {"high", "medium", "low", nullptr};
    static const char* const sources[] = {"local", "local", "ics", "obsidian"};
    store.transaction([&] {
        SQLiteDatabase& db = StoreConnection::of(store);
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'Bench', 't', 't');");
        const std::string insert =
            "insert into tasks (id, workspace_id, title, description, status, priority, scheduled_at, due_at, "
            "source, created_at, updated_at, deleted_at) values (?, 'w', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
        for (int i = 0; i < count; ++i) {
            char id[32], created[32], due[32], scheduled[32];
            std::snprintf(id, sizeof id, "tsk_%08d", i);
            std::snprintf(created, sizeof created, "2025-01-%02dT%02d:%02d:00Z", 1 + i % 28, i / 60 % 24, i % 60);
            std::snprintf(due, sizeof due, "2025-%02d-%02d", 1 + i % 12, 1 + i % 28);
            std::snprintf(scheduled, sizeof scheduled, "2025-%02d-%02dT09:00", 1 + (i / 7) % 12, 1 + i % 27);
            const char* priority = priorities[i % 4];
            SQLiteValues values = {
                std::string(id),
                "Task number " + std::to_string(i) + " of the benchmark",
                i % 3 == 0 ? SQLiteValue("- [ ] first\n- [x] second") : SQLiteValue(),
                i % 5 == 0 ? "completed" : "open",
                priority ? SQLiteValue(priority) : SQLiteValue(),
                i % 2 == 0 ? SQLiteValue(scheduled) : SQLiteValue(),
                i % 6 == 0 ? SQLiteValue() : SQLiteValue(due),
                sources[i % 4],
                std::string(created),
                std::string(created),
                i % 50 == 0 ? SQLiteValue("2025-02-01T00:00:00Z") : SQLiteValue(),
            };
            db.run(insert, values);
        }
        db.run("insert into smart_lists (id, workspace_id, name, filters_json, operator, created_at, updated_at) "
               "values ('sml_bench', 'w', 'Urgent', "
               "'{\"status\":\"open\",\"dueBefore\":\"2025-06-30\",\"priority\":\"high\",\"excludeTaskIds\":[]}', "
               "'and', 't', 't');");
    });
}

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        usage(argv[0]);
        return 2;
    }

    const auto scratch = bench::scratchFolder("smart-list");
    if (!scratch) return 1;
    const std::filesystem::path folder = *scratch;
    int status = 0;
    {
        SQLiteTaskStore store((folder / "bench.sqlite").string());
        fill(store, options.tasks);
        const SmartListRecord list = store.listSmartLists("w", false).at(0);
        const std::set<std::string> noTags;

        const std::string sql =
            std::string("select ") + kTaskColumns +
            " from tasks where workspace_id = ? and deleted_at is null and purged_at is null and status = 'open' "
            "and coalesce(priority, 'none') = ? and coalesce(due_at, scheduled_at, '9999-99-99') <= ? order by "
            "manual_order is null, manual_order, " +
            SQLiteTaskStore::timestampOrder("created_at") + " asc;";

        std::vector<double> ours, plain, wholeList;
        std::size_t ourCount = 0, sqlCount = 0;
        for (int round = 0; round < options.rounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            std::vector<TaskRecord> matched =
                store.listTasks("w", false, SmartListMatcher::columnsRead(list.filters), [&](const TaskRecord& task) {
                    return SmartListMatcher::matches(task, list.filters, noTags, list.op);
                });
            auto done = std::chrono::steady_clock::now();
            ours.push_back(milliseconds(done - start));

            start = std::chrono::steady_clock::now();
            std::vector<TaskRecord> selected;
            auto statement = StoreConnection::of(store).prepare(sql, {"w", *list.filters.priority, *list.filters.dueBefore});
            while (statement.step()) selected.push_back(readTaskRecord(statement));
            plain.push_back(milliseconds(std::chrono::steady_clock::now() - start));

            start = std::chrono::steady_clock::now();
            store.listTasks("w", false);
            wholeList.push_back(milliseconds(std::chrono::steady_clock::now() - start));

            if (matched != selected) {
                std::fprintf(stderr, "the two sides disagree: %zu matched, %zu selected\n", matched.size(),
                             selected.size());
                status = 1;
            }
            ourCount = matched.size();
            sqlCount = selected.size();
        }
        const double oursMs = median(ours);
        const double sqlMs = median(plain);
        std::printf("tasks=%d rounds=%d matches=%zu sql_matches=%zu\n", options.tasks, options.rounds, ourCount,
                    sqlCount);
        // For scale: reading the whole list, as the matcher's caller did before
        // the test could run inside the list's query.
        std::printf("ours_ms=%.2f sql_ms=%.2f whole_list_ms=%.2f\n", oursMs, sqlMs, median(wholeList));
        std::printf("ratio=%.2f\n", oursMs / sqlMs);
    }
    std::filesystem::remove_all(folder);
    return status;
}
