// The account service as the tests meet it over the wire: a small HTTP/1.1
// server of our own on 127.0.0.1 (a free port chosen by the system), serving
// the sync endpoints from the in-memory FakeSyncService and any further
// endpoints a suite adds with `addRoute`. It lives in the test process, runs
// its own accepting thread and one thread per connection (connections are
// kept alive, as a real client expects), and stops, closing every
// connection, when it is destroyed.
//
// Every request is recorded before it is answered, so a test can check what
// went onto the wire (method, target, headers, body). An endless reply
// (`FakeReply::endless`) streams until the client hangs up, for the caps of
// what a client reads. Routes that need a
// token answer 401 to a request without "Authorization: Bearer <token>".
// Scripted replies (`scriptNext`) answer the next requests to a path with any
// status, body, delay or a dropped connection; `SyncScript` bends the sync
// endpoints' own answers (unanswered rows, refusals, foreign workspaces,
// cursors, protocol version, extra raw changes).
//
// Thread safety: every member may be called from any thread; requests are
// served one at a time under one lock (delays are waited outside it).
#pragma once

#include "support/FakeSyncService.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvelane::test {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query exactly as sent
    std::string path;    // the target before "?"
    // The query's items in order, percent-decoded ("+" read as a space, as
    // form decoding does, so an unencoded "+" shows up as a fault).
    std::vector<std::pair<std::string, std::string>> query;
    FakeHeaders headers;
    std::string body;

    // The first header of that name (ASCII case ignored), or nullptr.
    const std::string* header(const std::string& name) const;
    // The first query item of that name, or absent.
    std::optional<std::string> queryItem(const std::string& name) const;
};

struct FakeReply {
    int status = 200;
    std::string body;
    FakeHeaders headers = {{"Content-Type", "application/json"}};
    // Waited before answering (or dropping).
    std::chrono::milliseconds delay{0};
    // Close the connection without answering.
    bool dropConnection = false;
    // When not empty, `body` is followed by this, again and again, until the
    // client stops reading: an answer without end, delimited by the closing
    // connection unless `announcedLength` gives a Content-Length for it.
    std::string endlessFiller;
    std::optional<std::uint64_t> announcedLength;

    static FakeReply withHeaders(int status, std::string body, FakeHeaders headers) {
        FakeReply reply;
        reply.status = status;
        reply.body = std::move(body);
        reply.headers = std::move(headers);
        return reply;
    }
    static FakeReply json(int status, std::string body) { return withBody(status, std::move(body), "application/json"); }
    static FakeReply text(int status, std::string body) { return withBody(status, std::move(body), "text/plain"); }
    static FakeReply dropped() {
        FakeReply reply;
        reply.status = 0;
        reply.headers.clear();
        reply.dropConnection = true;
        return reply;
    }
    static FakeReply endless(int status, std::string prefix, std::optional<std::uint64_t> announcedLength = std::nullopt) {
        FakeReply reply = json(status, std::move(prefix));
        reply.endlessFiller = "x";
        reply.announcedLength = announcedLength;
        return reply;
    }

private:
    static FakeReply withBody(int status, std::string body, const char* type) {
        return withHeaders(status, std::move(body), {{"Content-Type", type}});
    }
};

// How the sync endpoints bend their own answers; all off by default.
struct SyncScript {
    enum class Cursor { advance, none, repeatRequested };
    // Rows of these entities are named nowhere in the push answer.
    std::set<std::string> unansweredEntityIds;
    // Rows of these entities are refused with this code and message.
    std::map<std::string, std::pair<std::string, std::string>> refusedEntityIds;
    // Rows of these entities are always refused as "stale_base", with a
    // server copy older than any local edit (so the device requeues its row).
    std::set<std::string> alwaysStaleEntityIds;
    // Pull pages name this workspace instead of the service's.
    std::optional<std::string> pageWorkspaceId;
    Cursor cursor = Cursor::advance;
    std::int64_t protocolVersion = 1;
    // Raw change objects put at the front of the next pull page (once).
    std::vector<nlohmann::json> extraChanges;
};

class FakeAccountService {
public:
    using Handler = std::function<FakeReply(const RecordedRequest&)>;

    // Serves the sync endpoints of `workspaceId` under /api/v1/sync/.
    explicit FakeAccountService(std::string workspaceId);
    ~FakeAccountService();
    FakeAccountService(const FakeAccountService&) = delete;
    FakeAccountService& operator=(const FakeAccountService&) = delete;

    // "http://127.0.0.1:<port>".
    std::string baseURL() const;
    std::uint16_t port() const { return port_; }

    // Requests of `method` whose path starts with `pathPrefix` go to
    // `handler`; the longest matching prefix wins, and a later route with the
    // same method and prefix replaces the earlier one. With `needsBearer` a
    // request without a bearer token gets 401 before the handler runs.
    void addRoute(std::string method, std::string pathPrefix, bool needsBearer, Handler handler);

    // The next request to exactly `path` (after the token check) gets
    // `reply` instead of the route's answer; replies queue up in order.
    void scriptNext(const std::string& path, FakeReply reply);
    void setSyncScript(SyncScript script);
    // The next `count` requests to exactly `path` are handled as usual (the
    // service takes what they carry) but their answers are never sent: the
    // connection is closed instead, as when a reply is lost on the way.
    void loseNextAnswers(const std::string& path, int count);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    void clearRequests();
    // Connections accepted so far (kept-alive clients reuse theirs).
    int acceptedConnections() const { return acceptedConnections_.load(); }

    // Runs `work` on the in-memory sync logic under the service's lock.
    template <typename Work>
    auto withSync(Work&& work) {
        std::lock_guard lock(mutex_);
        return work(sync_);
    }

private:
    struct Route {
        std::string method;
        std::string prefix;
        bool needsBearer;
        Handler handler;
    };
    struct Connection {
        int fd = -1;
        std::thread thread;
        bool finished = false;
    };

    void acceptLoop();
    void serve(Connection* connection);
    void serveRequests(Connection* connection);
    // The reply to one request; records it first.
    FakeReply answer(RecordedRequest request);
    FakeReply syncPush(const RecordedRequest& request);
    FakeReply syncPull(const RecordedRequest& request);
    // Waits `delay` unless the service is stopping first; false when stopping.
    bool waitFor(std::chrono::milliseconds delay);

    std::string workspaceId_;
    mutable std::mutex mutex_;
    FakeSyncService sync_;
    SyncScript script_;
    std::vector<Route> routes_;
    std::map<std::string, std::deque<FakeReply>> scripted_;
    std::map<std::string, int> answersToLose_;
    std::vector<RecordedRequest> requests_;

    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::uint16_t port_ = 0;
    std::mutex connectionsMutex_;
    std::list<Connection> connections_;
    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stopping_ = false;
    std::atomic<int> acceptedConnections_{0};
    std::thread acceptor_;
};

}  // namespace corvelane::test
