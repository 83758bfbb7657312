// bridge-replay: drives a bridge made from the environment, as the program
// makes it, with message lines from standard input, and prints every reply
// script it delivers on a line of its own, nothing else.
//
//   bridge-replay [--origin URI] [--gateway-port N] < messages
//
// The bridge has the program's channels but those that need GTK (windows,
// quick capture, hot keys, dialogs, updates, printing): the database
// channels, the gateway settings channels, "fetch_url" and the calendar
// pair over the calendar folder of the database. The messages come from a
// view on "corvelane://app/index.html" unless --origin names another page.
// Once the gateway settings enable it, the gateway's HTTP server listens on
// 127.0.0.1 while the program runs: on port 8794, or N (0: any free port).
// Each line is one message; after the last one the program waits until
// every reply has been delivered. Exit status 1 when the database cannot be
// opened, 2 for a bad argument.
#include "app/bridge/NativeIntegrationStore.h"
#include "app/bridge/ReactNativeBridge.h"
#include "app/shell/ProgramChannels.h"
#include "app/sources/channels/CalendarChannels.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/CoreResourceBundle.h"
#include "fakes/FakeWebView.h"
#include "fakes/ManualMainQueue.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

using namespace corvelane;

namespace {

std::optional<std::uint16_t> portNumber(const char* text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
    std::string origin = test::FakeWebView::kAppPage;
    ProgramChannelSources sources;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--origin") == 0 && i + 1 < argc) {
            origin = argv[++i];
        } else if (auto port = i + 1 < argc && std::strcmp(argv[i], "--gateway-port") == 0 ? portNumber(argv[i + 1])
                                                                                            : std::nullopt) {
            sources.gatewayPort = *port;
            ++i;
        } else {
            std::fprintf(stderr, "usage: %s [--origin URI] [--gateway-port N] < messages\n", argv[0]);
            return 2;
        }
    }
    // The program's own objects, as the desktop program makes them; they go
    // after the bridge, the calendar queue before the database queue its
    // work waits on, the engine last.
    auto engine = std::make_shared<CoreEngine>(coreResourceBundle());
    auto clock = std::make_shared<const SystemClock>();
    auto databaseQueue = std::make_shared<SerialQueue>(ReactNativeBridge::kDatabaseQueueLabel);
    auto calendarQueue = std::make_shared<SerialQueue>(kCalendarQueueLabel);
    auto queue = std::make_shared<test::ManualMainQueue>();
    auto view = std::make_shared<test::FakeWebView>(origin);
    std::size_t delivered = 0;
    view->setSink([&delivered](const std::string& script) {
        std::fwrite(script.data(), 1, script.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        ++delivered;
    });

    const auto environment = NativeIntegrationStore::processEnvironment();
    sources.calendarStores = programCalendarStores(environment, BundleInfo::main(), clock);
    sources.calendarQueue = calendarQueue;
    BridgeServices services;
    services.mainQueue = queue;
    services.databaseQueue = databaseQueue;
    services.engine = engine;
    services.clock = clock;
    addProgramChannels(services, sources);
    auto bridge = ReactNativeBridge::make(environment, services);
    if (!bridge) {
        std::fprintf(stderr, "bridge-replay: the database cannot be opened\n");
        return 1;
    }
    // Every well-formed message from the interface's page gets one reply;
    // the others none.
    const bool fromInterface = origin.rfind(ReactNativeBridge::kAppOrigin, 0) == 0;
    std::size_t expected = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto message = nlohmann::json::parse(line, nullptr, false);
        if (fromInterface && message.is_object() && message.contains("id") && message["id"].is_string() &&
            message.contains("channel") && message["channel"].is_string()) {
            ++expected;
        }
        bridge->receive(line, view);
        queue->pump();
    }
    // Task channels answer from threads of their own (a fetch may wait on
    // its server): wait for their replies, bounded by the fetch's limits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (delivered < expected && std::chrono::steady_clock::now() < deadline) {
        databaseQueue->sync([] {});
        queue->waitAndPump(std::chrono::milliseconds(50));
    }
    if (delivered < expected) {
        std::fprintf(stderr, "bridge-replay: %zu messages still unanswered\n", expected - delivered);
    }
    // Done when a pass over both queues finds nothing left to run.
    for (;;) {
        databaseQueue->sync([] {});
        if (queue->pump() == 0 && queue->pending() == 0) {
            databaseQueue->sync([] {});
            if (queue->pending() == 0) break;
        }
    }
    bridge.reset();
    calendarQueue->sync([] {});
    databaseQueue->sync([] {});
    queue->pump();
    return 0;
}
