// The listener seam over standalone Asio: one io_context on one thread owns
// the acceptor and every connection; nothing here blocks that thread.
#include "app/gateway-server/LoopbackListener.h"

#include "app/gateway-server/GatewayHTTPMessage.h"

#include <asio.hpp>

#include <pthread.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace corvelane {
namespace {

using asio::ip::tcp;

// A peer that keeps sending after its answer is drained this far at most.
constexpr std::size_t kMaxDrainBytes = 1 << 20;
// Each read takes what has arrived, up to this.
constexpr std::size_t kReadChunk = 64 * 1024;

class AsioLoopbackListener;

// Lets answers from other threads reach the I/O thread while the listener
// is open, and drops them once it is closed.
struct AnswerGate {
    // Held by an answer across its whole post, and by close() while it clears `open`. An answer is
    // therefore either queued ahead of the shutdown or not posted.
    std::mutex mutex;
    bool open = true;
    // Not owned, and read only while `open` is true: answers share the gate and can outlive the
    // listener.
    AsioLoopbackListener* listener = nullptr;
};

// Shared by the map and by the handlers of its pending operations. Each handler holds a
// shared_ptr, so the buffers it works on stay alive after the map entry is erased.
struct Connection {
    // The timer is built from this->socket because the parameter of the same name has been moved
    // from. Members initialise in declaration order, so `socket` must stay declared before
    // `timer`.
    Connection(std::uint64_t id, tcp::socket socket)
        : id(id), socket(std::move(socket)), timer(this->socket.get_executor()) {}
    std::uint64_t id;
    tcp::socket socket;
    asio::steady_timer timer;
    std::string buffer;
    // Keeps the answer alive for the length of async_write, which refers to these bytes without
    // copying them.
    std::string outgoing;
    std::array<char, kReadChunk> chunk{};
    std::size_t drained = 0;
    bool isLoopback = false;
    // Set once the handler took the request; the request deadline then no longer closes the
    // connection.
    bool taken = false;
    bool closed = false;
};

class AsioLoopbackListener final : public LoopbackListener {
public:
    AsioLoopbackListener(const std::string& address, std::uint16_t port, ListenerLimits limits, Handler handler)
        : limits_(std::move(limits)), handler_(std::move(handler)), acceptor_(io_), acceptPause_(io_) {
        // The calls up to listen() throw on failure, so a text that is no IP address, or a port
        // already in use, surfaces as an exception before the thread exists.
        const tcp::endpoint endpoint(asio::ip::make_address(address), port);
        acceptor_.open(endpoint.protocol());
        // Lets a new listener take the port while old connections of a
        // closed one linger in TIME_WAIT; two live listeners still conflict.
        acceptor_.set_option(tcp::acceptor::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen(asio::socket_base::max_listen_connections);
        // Asked back from the socket because port 0 lets the system choose the number.
        port_ = acceptor_.local_endpoint().port();
        gate_ = std::make_shared<AnswerGate>();
        gate_->listener = this;
        accept();
        thread_ = std::thread([this] {
            // Linux allows thread names of 15 bytes plus the terminator and refuses a longer one
            // outright, hence the cut.
            pthread_setname_np(pthread_self(), limits_.threadName.substr(0, 15).c_str());
            // Without the guard run() would return as soon as no operation was pending; with it,
            // the loop lasts until close() stops it.
            auto guard = asio::make_work_guard(io_);
            io_.run();
        });
    }

    ~AsioLoopbackListener() override { close(); }

    std::uint16_t port() const override { return port_; }

    void close() override {
        // A second call, such as the destructor's after an explicit close(), finds the thread
        // joined and does nothing. Call it from another thread than the I/O thread, which cannot
        // join itself.
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(gate_->mutex);
            gate_->open = false;
        }
        // Posted rather than done here, so the acceptor and the connections are touched only by
        // the thread that owns them.
        asio::post(io_, [this] {
            asio::error_code ignored;
            acceptor_.close(ignored);
            acceptPause_.cancel();
            // Moved out first: closeConnection erases from connections_, which would invalidate
            // the iterator of a loop over it.
            auto open = std::move(connections_);
            for (auto& [id, connection] : open) closeConnection(connection);
            io_.stop();
        });
        thread_.join();
    }

    // Runs on the I/O thread. The connection may have closed since the request was taken, and then
    // its id finds nothing and the answer is dropped. Absent bytes mean closing without an answer.
    void deliver(std::uint64_t id, std::optional<std::string> bytes) {
        auto found = connections_.find(id);
        if (found == connections_.end()) return;
        std::shared_ptr<Connection> connection = found->second;
        if (!bytes) {
            closeConnection(connection);
            return;
        }
        connection->outgoing = std::move(*bytes);
        asio::async_write(connection->socket, asio::buffer(connection->outgoing),
                          [this, connection](const asio::error_code& error, std::size_t) {
                              if (connection->closed) return;
                              if (error) {
                                  closeConnection(connection);
                                  return;
                              }
                              drain(connection);
                          });
    }

private:
    void accept() {
        acceptor_.async_accept([this](const asio::error_code& error, tcp::socket socket) {
            // Closing the acceptor ends the pending accept with an error; this keeps its handler
            // from starting another.
            if (!acceptor_.is_open()) return;
            if (!error) {
                admit(std::move(socket));
                accept();
                return;
            }
            // Out of descriptors or memory: pause instead of spinning on
            // the same failure.
            acceptPause_.expires_after(std::chrono::milliseconds(50));
            acceptPause_.async_wait([this](const asio::error_code& waitError) {
                if (!waitError && acceptor_.is_open()) accept();
            });
        });
    }

    void admit(tcp::socket socket) {
        asio::error_code ignored;
        // Connections still waiting for an answer or draining count too. One over the limit is
        // accepted and closed at once, with no bytes sent.
        if (connections_.size() >= limits_.maxConnections) {
            socket.close(ignored);
            return;
        }
        auto connection = std::make_shared<Connection>(nextId_++, std::move(socket));
        asio::error_code error;
        const tcp::endpoint remote = connection->socket.remote_endpoint(error);
        // The lookup fails when the peer is already gone; such a connection counts as not
        // loopback.
        connection->isLoopback = !error && GatewayHTTP::isLoopbackAddress(remote.address().to_string());
        connections_.emplace(connection->id, connection);
        // One deadline for the whole request, not restarted by later reads, so sending a byte at a
        // time does not extend it.
        connection->timer.expires_after(limits_.requestDeadline);
        connection->timer.async_wait([this, connection](const asio::error_code& waitError) {
            // `taken` is tested as well because cancel() cannot call back a wait that has already
            // expired and whose handler is queued.
            if (waitError || connection->closed || connection->taken) return;
            closeConnection(connection);
        });
        read(connection);
    }

    void read(const std::shared_ptr<Connection>& connection) {
        connection->socket.async_read_some(
            asio::buffer(connection->chunk), [this, connection](const asio::error_code& error, std::size_t count) {
                if (connection->closed) return;
                // At the end of the stream count is 0, so the bytes gathered before are offered
                // once more, now with peerEnded set.
                connection->buffer.append(connection->chunk.data(), count);
                offer(connection, static_cast<bool>(error));
            });
    }

    // Shows the handler the whole buffer after each read. Refused bytes lead to another read, or
    // to closing when no more can come. An answer given inside the handler call is still posted,
    // so deliver() runs after this method has returned.
    void offer(const std::shared_ptr<Connection>& connection, bool peerEnded) {
        const bool took = handler_(connection->buffer, peerEnded, connection->isLoopback, answerFor(connection->id));
        if (took) {
            // The request is in; a slow answer is not the peer's fault.
            connection->taken = true;
            connection->timer.cancel();
            connection->buffer.clear();
            connection->buffer.shrink_to_fit();
        } else if (peerEnded) {
            closeConnection(connection);
        } else {
            read(connection);
        }
    }

    Answer answerFor(std::uint64_t id) {
        // Shared by all copies of the returned function, so the first call through any of them
        // wins and later ones are ignored.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        return [gate = gate_, id, answered](std::optional<std::string> bytes) {
            if (answered->exchange(true)) return;
            std::lock_guard<std::mutex> lock(gate->mutex);
            if (!gate->open) return;
            AsioLoopbackListener* listener = gate->listener;
            asio::post(listener->io_, [listener, id, bytes = std::move(bytes)]() mutable {
                listener->deliver(id, std::move(bytes));
            });
        };
    }

    // Half-closes after the answer and reads what the peer still sends, so
    // closing with unread bytes does not reset the answer away.
    void drain(const std::shared_ptr<Connection>& connection) {
        asio::error_code ignored;
        connection->socket.shutdown(tcp::socket::shutdown_send, ignored);
        // Resetting the expiry reuses the timer of the request deadline; the drain time starts
        // when the answer has been written.
        connection->timer.expires_after(limits_.drainDeadline);
        connection->timer.async_wait([this, connection](const asio::error_code& waitError) {
            if (waitError || connection->closed) return;
            closeConnection(connection);
        });
        drainRead(connection);
    }

    void drainRead(const std::shared_ptr<Connection>& connection) {
        connection->socket.async_read_some(
            asio::buffer(connection->chunk), [this, connection](const asio::error_code& error, std::size_t count) {
                if (connection->closed) return;
                connection->drained += count;
                // The limit is tested after each read. With full reads of 65536 bytes, 16 make
                // exactly 1048576 and go on; the 17th closes.
                if (error || connection->drained > kMaxDrainBytes) {
                    closeConnection(connection);
                    return;
                }
                drainRead(connection);
            });
    }

    void closeConnection(const std::shared_ptr<Connection>& connection) {
        // Several handlers can reach this for one connection; only the first does the work.
        // Closing ends the pending operations with an error, and their handlers stop at `closed`.
        if (connection->closed) return;
        connection->closed = true;
        asio::error_code ignored;
        connection->timer.cancel();
        connection->socket.close(ignored);
        // Callers pass a shared_ptr of their own, never a reference into connections_, so the
        // connection outlives this erase.
        connections_.erase(connection->id);
    }

    ListenerLimits limits_;
    Handler handler_;
    // Declared before the acceptor, the timer and the connections, which are built on it and must
    // be destroyed first.
    asio::io_context io_;
    tcp::acceptor acceptor_;
    asio::steady_timer acceptPause_;
    std::map<std::uint64_t, std::shared_ptr<Connection>> connections_;
    std::uint64_t nextId_ = 1;
    std::shared_ptr<AnswerGate> gate_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<LoopbackListener> LoopbackListener::listen(const std::string& address, std::uint16_t port,
                                                           ListenerLimits limits, Handler handler) {
    return std::make_unique<AsioLoopbackListener>(address, port, std::move(limits), std::move(handler));
}

}  // namespace corvelane
