/*
 * Answers HTTP requests for the gateway without touching its store. The listener calls `handle` on
 * its I/O thread with the bytes read so far; incomplete, broken and refused requests end there,
 * and the rest go to the runner as a call that does the routing on the store's owner. `port_` is
 * the state shared between threads, while `listener_` belongs to the thread that starts and stops
 * the server.
 */
#include "app/gateway-server/LocalGatewayHTTPServer.h"

#include "app/gateway-server/GatewayHTTPRoute.h"

#include <system_error>

namespace corvelane {

LocalGatewayHTTPServer::LocalGatewayHTTPServer(StoreRunner runner, std::string workspaceId, std::uint16_t port,
                                               ListenerLimits limits)
    : runner_(std::move(runner)), workspaceId_(std::move(workspaceId)), requestedPort_(port),
      limits_(std::move(limits)) {
    // Replaces the name in the caller's limits, whatever it was.
    limits_.threadName = kQueueLabel;
}

LocalGatewayHTTPServer::~LocalGatewayHTTPServer() { stop(); }

void LocalGatewayHTTPServer::start() {
    // A second `start` while running does nothing; after a failed bind or a `stop` it tries again.
    if (listener_) return;
    try {
        listener_ = LoopbackListener::listen(
            "127.0.0.1", requestedPort_, limits_,
            [this](std::string_view bytes, bool peerEnded, bool isLoopback, LoopbackListener::Answer answer) {
                return handle(bytes, peerEnded, isLoopback, answer);
            });
        port_.store(listener_->port());
    } catch (const std::system_error&) {
        // The port is taken or the address unusable: stay stopped.
        listener_.reset();
        port_.store(0);
    }
}

void LocalGatewayHTTPServer::stop() {
    // Cleared before the close, so other threads stop seeing a URL before the port is given up.
    port_.store(0);
    if (!listener_) return;
    listener_->close();
    listener_.reset();
}

std::optional<std::string> LocalGatewayHTTPServer::baseURL() const {
    const std::uint16_t port = port_.load();
    if (port == 0) return std::nullopt;
    return "http://127.0.0.1:" + std::to_string(port);
}

// Returns false only to read on; each true means the answer was given here or is left to the
// runner.
bool LocalGatewayHTTPServer::handle(std::string_view bytes, bool peerEnded, bool isLoopback,
                                    const LoopbackListener::Answer& answer) {
    GatewayFrame frame = GatewayHTTP::frame(bytes, peerEnded);
    switch (frame.kind) {
        case GatewayFrame::Kind::readMore: return false;
        case GatewayFrame::Kind::closeUnanswered: answer(std::nullopt); return true;
        case GatewayFrame::Kind::answer: answer(GatewayHTTP::answerBytes(frame.answer)); return true;
        case GatewayFrame::Kind::request: break;
    }
    // A request can beat `start` to storing the bound port only for a fixed port.
    const std::uint16_t port = port_.load() != 0 ? port_.load() : requestedPort_;
    if (auto refused = GatewayHTTP::refusal(frame.request, port)) {
        answer(GatewayHTTP::answerBytes(*refused));
        return true;
    }
    // The call owns the request and a copy of the workspace id, since it may run long after
    // `bytes` and this frame are gone.
    auto call = [request = std::move(frame.request), workspaceId = workspaceId_, isLoopback](LocalToolGateway& gateway) {
        return GatewayHTTP::route(gateway, request, workspaceId, isLoopback);
    };
    try {
        runner_(std::move(call), [answer](HTTPAnswer result) { answer(GatewayHTTP::answerBytes(result)); });
    } catch (...) {
        // Reached when the handing over itself throws; a failure in work that runs later doesn't
        // pass through here.
        answer(GatewayHTTP::answerBytes(GatewayHTTP::errorAnswer(std::current_exception())));
    }
    return true;
}

}  // namespace corvelane
