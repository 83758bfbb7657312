// bridge-replay: drives a bridge made from the environment, as the program
// makes it, with message lines from standard input, and prints every reply
// script it delivers on a line of its own, nothing else.
//
//   bridge-replay [--origin URI] < messages
//
// The messages come from a view on "corvelane://app/index.html" unless
// --origin names another page. Each line is one message; after the last
// one the program waits until every reply has been delivered. Exit status 1
// when the database cannot be opened, 2 for a bad argument.
#include "app/bridge/NativeIntegrationStore.h"
#include "app/bridge/ReactNativeBridge.h"
#include "fakes/FakeWebView.h"
#include "fakes/ManualMainQueue.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

using namespace corvelane;

int main(int argc, char** argv) {
    std::string origin = test::FakeWebView::kAppPage;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--origin") == 0 && i + 1 < argc) {
            origin = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--origin URI] < messages\n", argv[0]);
            return 2;
        }
    }
    auto queue = std::make_shared<test::ManualMainQueue>();
    auto view = std::make_shared<test::FakeWebView>(origin);
    view->setSink([](const std::string& script) {
        std::fwrite(script.data(), 1, script.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });

    BridgeServices services;
    services.mainQueue = queue;
    auto bridge = ReactNativeBridge::make(NativeIntegrationStore::processEnvironment(), services);
    if (!bridge) {
        std::fprintf(stderr, "bridge-replay: the database cannot be opened\n");
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        bridge->receive(line, view);
        queue->pump();
    }
    // Done when a pass over both queues finds nothing left to run.
    for (;;) {
        ReactNativeBridge::databaseQueue().sync([] {});
        if (queue->pump() == 0 && queue->pending() == 0) {
            ReactNativeBridge::databaseQueue().sync([] {});
            if (queue->pending() == 0) break;
        }
    }
    bridge.reset();
    ReactNativeBridge::databaseQueue().sync([] {});
    queue->pump();
    return 0;
}
