// The socket side of the gateway's HTTP server, kept behind this seam so
// the HTTP rules stay plain code: a TCP listener on one loopback address,
// its own I/O thread, and per connection the bytes read so far.
//
// Per connection the listener reads and, after every read, offers all the
// bytes so far to the handler. Once the handler takes the request it answers
// exactly once through its Answer, from any thread, now or later; reading
// stops meanwhile, while other connections, deadlines and the connection cap
// go on. An answer is written, the sending side shut, the peer's remainder
// drained for a bounded time, then the connection closed; an absent answer
// closes at once. Bounds: at most `maxConnections` open (more are closed on
// accept), each request whole within `requestDeadline` of accept or closed
// unanswered; a peer that ends before the handler takes its request is
// closed unanswered, never re-read.
//
// Threads: `listen`, `port` and `close` from any thread but the listener's
// own; the handler runs on the listener's thread; Answer from any thread.
// `close` (and the destructor) closes the listener and every connection and
// joins the thread before it returns, so the port is free at once; answers
// given after that are dropped.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

struct ListenerLimits {
    std::size_t maxConnections = 64;
    std::chrono::milliseconds requestDeadline{15000};
    std::chrono::milliseconds drainDeadline{1000};
    std::string threadName = "app.corvelane.local-gateway";
};

class LoopbackListener {
public:
    // The bytes to send, or none to close unanswered.
    using Answer = std::function<void(std::optional<std::string> bytes)>;
    // Called after each read with all bytes so far; returns true when it
    // takes the request (and will call `answer`), false to read on.
    using Handler = std::function<bool(std::string_view bytes, bool peerEnded, bool isLoopback, Answer answer)>;

    virtual ~LoopbackListener() = default;
    // The bound port (the chosen one when 0 was asked for).
    virtual std::uint16_t port() const = 0;
    virtual void close() = 0;

    // Binds `address` (an IP text) and `port` and starts serving; throws
    // std::system_error when the address cannot be bound.
    static std::unique_ptr<LoopbackListener> listen(const std::string& address, std::uint16_t port,
                                                    ListenerLimits limits, Handler handler);
};

}  // namespace corvelane
