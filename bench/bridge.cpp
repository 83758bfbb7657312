// Measures the bridge's spine: a message through the intake, the database
// queue, the reply's serialisation and the hop back to a pumped main queue,
// until the reply script reaches the view.
//
// 1. 10,000 round trips of a database handler that returns [] (the spine
//    alone): spine_median_us=<median µs>.
// 2. 2,000 round trips of "list_database_tasks" over 100 tasks of a file
//    database, against the same channel called directly on this thread
//    through the dispatcher, alternating, in the same run:
//    ratio=<bridge/direct> of the medians.
// Targets: spine median under 100 µs, ratio at most 1.5.
#include "BenchEngine.h"
#include "BenchFolder.h"
#include "BenchStats.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/ReactNativeBridge.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "fakes/FakeWebView.h"
#include "fakes/ManualMainQueue.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace corvelane;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main() {
    const auto scratch = bench::scratchFolder("bridge");
    if (!scratch) return 1;
    const fs::path folder = *scratch;
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);

    // The benchmark's own engine and database queue, as the program's root
    // makes them; they go after the bridge.
    const std::shared_ptr<CoreEngine> engine = bench::benchEngine();
    auto databaseQueue = std::make_shared<SerialQueue>(ReactNativeBridge::kDatabaseQueueLabel);
    const auto clock = std::make_shared<SystemClock>();
    auto defaults = std::make_shared<UserDefaults>(
        UserDefaults::standard(BundleInfo::main().identifierOrRelease(), unixSecondsOf(clock)));
    auto store = std::make_shared<SQLiteTaskStore>((folder / "bench.sqlite3").string());
    {
        WriteGateway gateway(store, clock, standardNoteWriteHooks(*engine));
        store->transaction([&] {
            for (int i = 0; i < 100; ++i) gateway.createTask("Prepare the quarterly report " + std::to_string(i), "bench", "local");
        });
    }
    auto directStore = std::make_shared<SQLiteTaskStore>((folder / "bench.sqlite3").string());
    WriteGateway directGateway(directStore, clock, standardNoteWriteHooks(*engine));
    const std::string benchWorkspace = "bench";
    const BundleInfo bundle = BundleInfo::main();
    BridgeStoreContext directContext{*directStore, directGateway, benchWorkspace, *defaults, bundle, *engine};

    auto queue = std::make_shared<test::ManualMainQueue>();
    auto view = std::make_shared<test::FakeWebView>();
    std::size_t delivered = 0;
    std::size_t replyBytes = 0;
    view->setSink([&](const std::string& script) {
        ++delivered;
        replyBytes = script.size();
    });
    BridgeServices services;
    services.mainQueue = queue;
    services.databaseQueue = databaseQueue;
    services.engine = engine;
    services.defaults = defaults;
    services.clock = clock;
    services.databaseChannels = [](BridgeStoreContext& context, const std::string& channel,
                                   const nlohmann::json&) -> nlohmann::json {
        if (channel == "bench_empty") return nlohmann::json::array();
        return handleDatabaseChannel(context, channel, nlohmann::json::object());
    };
    auto bridge = ReactNativeBridge::create(store, "bench", services);

    // Short replies are awaited by polling (without the lock, with pause
    // hints); long ones by blocking, so the waiting main thread leaves the
    // worker's core alone.
    auto roundTrip = [&](const std::string& text, bool block = false) {
        const std::size_t before = delivered;
        const auto start = Clock::now();
        bridge->receive(text, view);
        while (delivered == before) {
            if (block) {
                queue->waitForWork();
            } else {
                while (!queue->hasWork()) __builtin_ia32_pause();
            }
            queue->pump();
        }
        return microsecondsSince(start);
    };

    const auto started = Clock::now();
    const std::string spineMessage = R"({"id":"b1","channel":"bench_empty","payload":{}})";
    for (int i = 0; i < 500; ++i) roundTrip(spineMessage);  // warm-up
    std::vector<double> spine;
    spine.reserve(10000);
    for (int i = 0; i < 10000; ++i) spine.push_back(roundTrip(spineMessage));

    const std::string listMessage = R"({"id":"b2","channel":"list_database_tasks","payload":{}})";
    std::vector<double> throughBridge, direct;
    std::size_t directBytes = 0;
    for (int i = 0; i < 100; ++i) roundTrip(listMessage, true);
    for (int i = 0; i < 2000; ++i) {
        throughBridge.push_back(roundTrip(listMessage, true));
        const auto start = Clock::now();
        {
            // The result is dropped inside the timing, as the bridge drops its own.
            nlohmann::json rows = handleDatabaseChannel(directContext, "list_database_tasks", nlohmann::json::object());
            directBytes = rows.size();
        }
        direct.push_back(microsecondsSince(start));
    }
    const double spineMedian = bench::median(spine);
    const double bridgeMedian = bench::median(throughBridge);
    const double directMedian = bench::median(direct);

    bridge.reset();
    databaseQueue->sync([] {});
    queue->pump();
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    std::printf("round_trips=%zu list_round_trips=%zu tasks_listed=%zu reply_bytes=%zu\n", spine.size(),
                throughBridge.size(), directBytes, replyBytes);
    std::printf("list_handler=list_database_tasks\n");
    std::printf("list_direct_median_us=%.1f\n", directMedian);
    std::printf("list_bridge_median_us=%.1f\n", bridgeMedian);
    std::printf("elapsed_s=%.2f\n", bench::secondsSince(started));
    std::printf("spine_median_us=%.1f\n", spineMedian);
    std::printf("ratio=%.3f\n", bridgeMedian / directMedian);
    return 0;
}
