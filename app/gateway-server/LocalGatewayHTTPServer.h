// LocalGatewayHTTPServer: the HTTP front of the local tool gateway, a small
// HTTP/1.1 server on 127.0.0.1 through which command-line and agent tools
// on this machine call the gateway. Every request gets one JSON answer and
// the connection is closed.
//
// The server never touches the gateway's store itself: it hands each
// gateway call to the store's owner through the StoreRunner, which runs it
// there later and reports the answer from that thread. Calls therefore run
// one at a time on the owner, while the I/O thread keeps reading other
// connections and enforcing their deadlines and the connection cap.
//
// States: stopped (port 0, no base URL) until `start` binds; running until
// `stop`. A failed bind (the port is taken) leaves it stopped and is not
// retried. `stop` frees the port before it returns.
//
// Threads: `start` and `stop` from one owning thread (the bridge's main
// thread, the program's main), never from the I/O thread or the store
// runner's work; `isRunning`, `port` and `baseURL` from any thread.
#pragma once

#include "app/gateway-server/GatewayHTTPMessage.h"
#include "app/gateway-server/LoopbackListener.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace corvelane {

class LocalToolGateway;

class LocalGatewayHTTPServer {
public:
    static constexpr std::uint16_t kDefaultPort = 8794;
    static constexpr const char* kQueueLabel = "app.corvelane.local-gateway";

    using GatewayCall = std::function<HTTPAnswer(LocalToolGateway& gateway)>;
    // Runs `call` on the store's owner and then `done` with its answer (on
    // that thread). Must not run `call` on the caller's thread: the caller
    // is the I/O thread. A runner that cannot run it any more calls `done`
    // with an answer of its own or drops both.
    using StoreRunner = std::function<void(GatewayCall call, std::function<void(HTTPAnswer)> done)>;

    // `port` 0 takes any free port (tests and the benchmark).
    LocalGatewayHTTPServer(StoreRunner runner, std::string workspaceId, std::uint16_t port = kDefaultPort,
                           ListenerLimits limits = {});
    ~LocalGatewayHTTPServer();
    LocalGatewayHTTPServer(const LocalGatewayHTTPServer&) = delete;
    LocalGatewayHTTPServer& operator=(const LocalGatewayHTTPServer&) = delete;

    void start();
    void stop();

    bool isRunning() const { return port_.load() != 0; }
    std::uint16_t port() const { return port_.load(); }
    // "http://127.0.0.1:<port>" while running.
    std::optional<std::string> baseURL() const;
    const std::string& workspaceId() const { return workspaceId_; }

private:
    bool handle(std::string_view bytes, bool peerEnded, bool isLoopback, const LoopbackListener::Answer& answer);

    StoreRunner runner_;
    std::string workspaceId_;
    std::uint16_t requestedPort_;
    ListenerLimits limits_;
    std::unique_ptr<LoopbackListener> listener_;
    // The bound port, 0 while stopped; one atomic so readers see one state.
    std::atomic<std::uint16_t> port_{0};
};

}  // namespace corvelane
