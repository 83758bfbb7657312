// Measures the page's batch task edit: one "update_database_tasks" call of
// N title-only updates (default 1,000) over a workspace of T tasks (default
// 3,000) in a database file on disk, through the bridge's database channel
// as the page reaches it. Each update is the channel's whole work: the read
// of the stored task, the gateway's field write in its own transaction with
// its history, audit and outbox rows, and the reply row.
//
// Baseline, in the same run on a copy of the same file: the same N title
// changes as plain SQL UPDATEs, each in its own transaction, so both sides
// commit to the disk as often. The two take turns over R rounds (default 3);
// the figures are medians. Prints update_tasks_s=, baseline_s=, the target
// and, last, ratio=<ours/baseline>.
#include "BenchEngine.h"
#include "BenchFolder.h"
#include "BenchStats.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "core/base/Clock.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/StoreConnection.h"
#include "core/store/WriteGateway.h"
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace corvelane;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr double kTargetSeconds = 1.0;

struct Options {
    int tasks = 3000;
    int updates = 1000;
    int rounds = 3;
};

void usage(const char* program) {
    std::printf(
        "usage: %s [--tasks T] [--updates N] [--rounds R]\n"
        "  Seeds T tasks (default 3000) in a file database, then sends one\n"
        "  update_database_tasks call of N title-only updates (default 1000) through\n"
        "  the bridge's database channel, and makes the same N title changes as plain\n"
        "  SQL UPDATEs (one transaction each) on a copy of the file, taking turns for\n"
        "  R rounds (default 3). Prints the medians as update_tasks_s= and baseline_s=,\n"
        "  the target, and last ratio=<ours/baseline>.\n",
        program);
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(argv[0]);
            std::exit(0);
        }
        if ((arg == "--tasks" || arg == "--updates" || arg == "--rounds") && i + 1 < argc) {
            const int value = std::atoi(argv[++i]);
            if (value <= 0) return false;
            (arg == "--tasks" ? options.tasks : arg == "--updates" ? options.updates : options.rounds) = value;
            continue;
        }
        return false;
    }
    return options.updates <= options.tasks;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        usage(argv[0]);
        return 2;
    }
    const auto scratch = bench::scratchFolder("update-tasks");
    if (!scratch) return 1;
    const fs::path folder = *scratch;
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    const std::string workspace = "wsp_bench";
    const fs::path oursPath = folder / "ours.sqlite3";
    const fs::path plainPath = folder / "plain.sqlite3";
    const auto clock = std::make_shared<SystemClock>();
    const auto engine = bench::benchEngine();

    std::vector<std::string> ids;
    {
        auto seed = std::make_shared<SQLiteTaskStore>(oursPath.string());
        WriteGateway gateway(seed, clock, standardNoteWriteHooks(*engine));
        seed->transaction([&] {
            for (int i = 0; i < options.tasks; ++i) {
                ids.push_back(gateway.createTask("Seeded task " + std::to_string(i), workspace, "local").id);
            }
        });
        StoreConnection::of(*seed).execute("pragma wal_checkpoint(truncate);");
    }
    fs::copy_file(oursPath, plainPath);

    int status = 0;
    std::vector<double> ours, plain;
    {
        auto store = std::make_shared<SQLiteTaskStore>(oursPath.string());
        WriteGateway gateway(store, clock, standardNoteWriteHooks(*engine));
        UserDefaults defaults = UserDefaults::standard(BundleInfo::main().identifierOrRelease(), unixSecondsOf(clock));
        BridgeStoreContext context{*store, gateway, workspace, defaults, BundleInfo::main(), *engine};
        SQLiteTaskStore plainStore(plainPath.string());
        SQLiteDatabase& plainDb = StoreConnection::of(plainStore);

        // Every third task, spread over the list, so the updates do not all
        // meet the first rows.
        const int stride = options.tasks / options.updates;
        for (int round = 0; round < options.rounds; ++round) {
            std::vector<std::string> titles;
            Json inputs = Json::array();
            for (int k = 0; k < options.updates; ++k) {
                titles.push_back("Round " + std::to_string(round) + " title " + std::to_string(k));
                inputs.push_back({{"id", ids[static_cast<std::size_t>(k * stride)]}, {"title", titles.back()}});
            }
            const Json payload = {{"inputs", std::move(inputs)}};

            auto start = std::chrono::steady_clock::now();
            const Json rows = handleDatabaseChannel(context, "update_database_tasks", payload);
            ours.push_back(bench::secondsSince(start));
            if (!rows.is_array() || rows.size() != static_cast<std::size_t>(options.updates) ||
                rows.back().value("title", "") != titles.back()) {
                std::fprintf(stderr, "the channel did not reply the updated rows\n");
                status = 1;
            }

            start = std::chrono::steady_clock::now();
            for (int k = 0; k < options.updates; ++k) {
                plainDb.execute("begin immediate;");
                plainDb.run(
                    "update tasks set title = ?, revision = revision + 1, updated_at = ? where id = ? and "
                    "workspace_id = ?;",
                    {titles[static_cast<std::size_t>(k)], "2025-01-01T00:00:00Z",
                     ids[static_cast<std::size_t>(k * stride)], workspace});
                plainDb.execute("commit;");
            }
            plain.push_back(bench::secondsSince(start));
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    const double oursSeconds = bench::median(ours);
    const double plainSeconds = bench::median(plain);
    std::printf("tasks=%d updates=%d rounds=%d\n", options.tasks, options.updates, options.rounds);
    std::printf("update_tasks_s=%.3f\n", oursSeconds);
    std::printf("baseline_s=%.3f (plain SQL UPDATEs, one transaction each)\n", plainSeconds);
    std::printf("target_s=%.1f %s\n", kTargetSeconds, oursSeconds < kTargetSeconds ? "met" : "not met");
    std::printf("ratio=%.2f\n", oursSeconds / plainSeconds);
    return status;
}
