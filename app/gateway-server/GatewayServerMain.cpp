// corvelane-gateway-server: the local tool gateway over HTTP without the
// desktop program, for tool authors and checks. It opens one database,
// serves one workspace on 127.0.0.1 and runs until SIGINT or SIGTERM. The
// store lives on its own serial queue; the server hands every gateway call
// to that queue.
#include "app/gateway-server/LocalGatewayHTTPServer.h"
#include "core/base/Clock.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/CoreResourceBundle.h"
#include "core/gateway/LocalToolGateway.h"
#include "core/store/SQLiteTaskStore.h"
#include "platform/SerialQueue.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

// Both strings start empty, which `parse` takes as not given; the port has a default and may be
// left out.
struct Options {
    std::string database;
    std::string workspace;
    std::uint16_t port = corvelane::LocalGatewayHTTPServer::kDefaultPort;
};

constexpr const char* kUsage = "usage: corvelane-gateway-server --database PATH --workspace ID [--port N]\n";

// Exits with 2 for a bad command line, while `main` returns 1 when the database or the port fails.
[[noreturn]] void usage(const char* why) {
    std::cerr << "corvelane-gateway-server: " << why << "\n" << kUsage;
    std::exit(2);
}

[[noreturn]] void help() {
    std::cout << kUsage
              << "\nServes the local tool gateway of the database PATH for the workspace ID on\n"
                 "127.0.0.1 (port 8794 unless given; 0 takes any free one) until SIGINT or SIGTERM.\n"
                 "It prints base_url=http://127.0.0.1:<port> once it listens. Tools reach it under\n"
                 "/api/local-gateway/v0/ once the database's gateway settings enable it.\n";
    std::exit(0);
}

// Reads flags and values in pairs, so the word after a flag is its value whatever it looks like:
// `--database --help` names a database "--help". A flag given twice keeps its last value.
Options parse(int argc, char** argv) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string flag = argv[index];
        if (flag == "--help" || flag == "-h") help();
        if (index + 1 >= argc) usage("missing value");
        const std::string value = argv[++index];
        if (flag == "--database") {
            options.database = value;
        } else if (flag == "--workspace") {
            options.workspace = value;
        } else if (flag == "--port") {
            char* end = nullptr;
            const long port = std::strtol(value.c_str(), &end, 10);
            // strtol stops at the first character it can't use, so "80x" leaves `end` on the x and
            // is refused. The range is checked before the cast, which would turn 65537 into 1.
            if (*end != '\0' || port < 0 || port > 65535) usage("bad port");
            options.port = static_cast<std::uint16_t>(port);
        } else {
            usage("unknown option");
        }
    }
    if (options.database.empty() || options.workspace.empty()) usage("--database and --workspace are required");
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvelane;
    const Options options = parse(argc, argv);

    // Blocked before any thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The program's engine outlives the store queue, whose gateway reads
    // note bodies with it.
    CoreEngine engine(coreResourceBundle());
    SerialQueue storeQueue("app.corvelane.gateway-store");
    std::optional<LocalToolGateway> gateway;
    try {
        // The gateway is built on the queue that later runs its calls. `sync` waits for the block,
        // so the block may use these locals by reference.
        storeQueue.sync([&] {
            auto store = std::make_shared<SQLiteTaskStore>(options.database);
            gateway.emplace(std::move(store), std::make_shared<SystemClock>(), engine);
        });
    } catch (const std::exception& error) {
        std::cerr << "corvelane-gateway-server: cannot open the database: " << error.what() << "\n";
        return 1;
    }

    LocalGatewayHTTPServer server(
        [&](LocalGatewayHTTPServer::GatewayCall call, std::function<void(HTTPAnswer)> done) {
            // The server's I/O thread only queues here; the call and its `done` both run on the
            // store queue.
            storeQueue.async([&gateway, call = std::move(call), done = std::move(done)] { done(call(*gateway)); });
        },
        options.workspace, options.port);
    server.start();
    // `start` doesn't throw when the port is taken, so a missing URL is the sign of that failure.
    const auto baseURL = server.baseURL();
    if (!baseURL) {
        std::cerr << "corvelane-gateway-server: cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    std::printf("base_url=%s\n", baseURL->c_str());
    // Into a pipe stdout is buffered, and `main` is about to block: without the flush a waiting
    // parent process wouldn't see the port.
    std::fflush(stdout);

    int received = 0;
    // A signal that came during startup is still pending and ends this wait at once.
    sigwait(&stopSignals, &received);
    // The server stops first: with its I/O thread joined, no new call can be queued behind the
    // reset below.
    server.stop();
    storeQueue.sync([&] { gateway.reset(); });
    return 0;
}
