// Measures the bridge's spine: a message through the intake, the database
// queue, the reply's serialisation and the hop back to a pumped main queue,
// until the reply script reaches the view.
//
// 1. 10,000 round trips of a database handler that returns [] (the spine
//    alone): spine_median_us=<median µs>.
// 2. 2,000 round trips of "list_database_tasks" over 100 tasks of a file
//    database, against, alternating in the same run on a second connection
//    on this thread: the same channel called directly through the
//    dispatcher for its value (list_direct_median_us), the dispatcher's
//    reply text of it, the work the bridge itself does
//    (list_written_median_us), and the store's read of the tasks alone
//    (store_read_median_us). ratio=<bridge/direct> and
//    written_ratio=<bridge/written> of the medians.
// Targets: spine median under 100 µs; the direct list under 300 µs, the
// list through the bridge under 400 µs, ratio at most 1.3.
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
    // As the program's root sets it beside the standard channels.
    services.databaseReplyWriter = writeDatabaseReply;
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
    std::vector<double> throughBridge, direct, written, storeRead;
    std::size_t directBytes = 0;
    std::size_t writtenBytes = 0;
    std::size_t readRows = 0;
    const nlohmann::json noPayload = nlohmann::json::object();
    for (int i = 0; i < 100; ++i) roundTrip(listMessage, true);
    for (int i = 0; i < 2000; ++i) {
        throughBridge.push_back(roundTrip(listMessage, true));
        auto start = Clock::now();
        {
            // The result is dropped inside the timing, as the bridge drops its own.
            nlohmann::json rows = handleDatabaseChannel(directContext, "list_database_tasks", noPayload);
            directBytes = rows.size();
        }
        direct.push_back(microsecondsSince(start));
        start = Clock::now();
        {
            std::string text;
            writeDatabaseReply(directContext, "list_database_tasks", noPayload, text);
            writtenBytes = text.size();
        }
        written.push_back(microsecondsSince(start));
        start = Clock::now();
        readRows = directStore->listTasks(benchWorkspace, false).size();
        storeRead.push_back(microsecondsSince(start));
    }
    const double spineMedian = bench::median(spine);
    const double bridgeMedian = bench::median(throughBridge);
    const double directMedian = bench::median(direct);
    const double writtenMedian = bench::median(written);
    const double storeReadMedian = bench::median(storeRead);

    bridge.reset();
    databaseQueue->sync([] {});
    queue->pump();
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    std::printf("round_trips=%zu list_round_trips=%zu tasks_listed=%zu tasks_read=%zu reply_bytes=%zu "
                "written_bytes=%zu\n",
                spine.size(), throughBridge.size(), directBytes, readRows, replyBytes, writtenBytes);
    std::printf("list_handler=list_database_tasks\n");
    std::printf("targets: list_direct_median_us < 300, list_bridge_median_us < 400, ratio <= 1.3\n");
    std::printf("store_read_median_us=%.1f\n", storeReadMedian);
    std::printf("list_written_median_us=%.1f\n", writtenMedian);
    std::printf("list_direct_median_us=%.1f\n", directMedian);
    std::printf("list_bridge_median_us=%.1f\n", bridgeMedian);
    std::printf("elapsed_s=%.2f\n", bench::secondsSince(started));
    std::printf("spine_median_us=%.1f\n", spineMedian);
    std::printf("written_ratio=%.3f\n", bridgeMedian / writtenMedian);
    std::printf("ratio=%.3f\n", bridgeMedian / directMedian);
    return 0;
}
