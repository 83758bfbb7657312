/*
 * An accepting thread waits on the listening socket and hands each connection to a thread of its
 * own, which parses requests, asks `answer` for a reply and writes it out. `answer` picks the
 * reply from routes, scripts and the in-memory sync logic while holding `mutex_`; the socket work
 * happens after that lock is released. `connectionsMutex_` guards the connection list and its
 * `finished` flags, and `stopMutex_` guards `stopping_`. Shutdown depends on order: first wake and
 * join the acceptor, then shut the sockets, then join the connection threads.
 */
#include "support/FakeAccountService.h"

#include "core/base/CanonicalJSON.h"
#include "core/base/JSONText.h"
#include "core/sync/SyncV1Push.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace corvelane::test {

namespace {

constexpr const char* kPushPath = "/api/v1/sync/push";
constexpr const char* kPullPath = "/api/v1/sync/pull";
// A request head larger than this is refused; the tests send small ones.
constexpr std::size_t kMaxHead = 64 * 1024;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

// Text of blanks alone gives an empty string. Past that check the last search must succeed,
// because a non-blank character exists.
std::string trimmedSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "%" without two hex digits after it is kept as it stands: "%41" becomes "A", while "%4" and
// "%zz" come out unchanged.
std::string formDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
                   hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "a=1&b" gives ("a", "1") and ("b", ""). Only the first "=" splits an item, so "a=b=c" has the
// value "b=c". An empty query gives no items, but an empty piece between two "&" gives an item
// with an empty name.
std::vector<std::pair<std::string, std::string>> queryItems(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> items;
    std::size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(start, end - start);
        const auto equals = item.find('=');
        items.emplace_back(formDecoded(item.substr(0, equals)),
                           equals == std::string::npos ? std::string() : formDecoded(item.substr(equals + 1)));
        // At the last item `end` is the query's size, so this steps past it and ends the loop.
        start = end + 1;
    }
    return items;
}

const char* reasonOf(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// A send may take only part of the bytes, so the loop goes on from where the last one stopped.
// MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE could
// kill the whole test process.
bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

FakeReply jsonReply(const nlohmann::json& body) { return FakeReply::json(200, canonicalJSON(body)); }

// The head and body of an endless reply, then its filler until a send fails
// (the client hung up, or the service is stopping and shut the socket).
void sendEndless(int fd, const FakeReply& reply) {
    // Without an announced length the client can find the end of the body only by the connection
    // closing, hence the "Connection: close" below.
    std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) bytes += name + ": " + value + "\r\n";
    if (reply.announcedLength) bytes += "Content-Length: " + std::to_string(*reply.announcedLength) + "\r\n";
    bytes += "Connection: close\r\n\r\n" + reply.body;
    if (!sendAll(fd, bytes)) return;
    // The filler is repeated into a block of at least 256 KiB, so a one-character filler doesn't
    // cost one send per byte. The filler must not be empty or this loop would never end;
    // `serveRequests` checks that before calling.
    std::string chunk;
    while (chunk.size() < 256 * 1024) chunk += reply.endlessFiller;
    while (sendAll(fd, chunk)) {
    }
}

}  // namespace

// The pointer leads into this request's own `headers`, so it is good only while the request lives
// and its headers stay unchanged.
const std::string* RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return &value;
    }
    return nullptr;
}

// Unlike header names, item names are matched with their case, and after decoding.
std::optional<std::string> RecordedRequest::queryItem(const std::string& name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return value;
    }
    return std::nullopt;
}

// `workspaceId_` is declared before `sync_`, so it takes its copy before the argument is moved
// away. Swapping the two members in the class would leave it copying a moved-from string.
FakeAccountService::FakeAccountService(std::string workspaceId)
    : workspaceId_(workspaceId), sync_(std::move(workspaceId)) {
    addRoute("POST", kPushPath, true, [this](const RecordedRequest& r) { return syncPush(r); });
    addRoute("GET", kPullPath, true, [this](const RecordedRequest& r) { return syncPull(r); });

    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (listenFd_ < 0 || wakeFd_ < 0) throw std::runtime_error("fake account service: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; `getsockname` below writes the chosen one back
    // into `address`.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // A constructor that throws gets no destructor call, so both descriptors are closed here by
    // hand.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 64) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listenFd_);
        ::close(wakeFd_);
        throw std::runtime_error("fake account service: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last because it uses the descriptors and, through its connections, the
    // routes set up above.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FakeAccountService::~FakeAccountService() {
    {
        std::lock_guard lock(stopMutex_);
        // Set under the lock so that a thread in `waitFor` can't check the flag, miss the
        // notification and then sleep out its whole delay.
        stopping_ = true;
    }
    stopWake_.notify_all();
    const std::uint64_t one = 1;
    // The notification reaches only delayed replies; this write makes the eventfd readable and so
    // ends the acceptor's `poll`.
    [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
    // Once the acceptor is joined no connection can be added, so the list taken below is complete.
    acceptor_.join();
    std::list<Connection> connections;
    {
        std::lock_guard lock(connectionsMutex_);
        // Shutting a socket makes a blocked `recv` or `send` return, which lets its thread reach
        // its end.
        for (auto& connection : connections_) ::shutdown(connection.fd, SHUT_RDWR);
        // The threads are joined outside the lock because each takes `connectionsMutex_` to mark
        // itself finished; joining under it would deadlock. Splicing moves the list nodes without
        // relocating them, so the `Connection` pointers the threads hold stay valid.
        connections.splice(connections.end(), connections_);
    }
    for (auto& connection : connections) {
        connection.thread.join();
        ::close(connection.fd);
    }
    ::close(listenFd_);
    ::close(wakeFd_);
}

std::string FakeAccountService::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeAccountService::addRoute(std::string method, std::string pathPrefix, bool needsBearer, Handler handler) {
    std::lock_guard lock(mutex_);
    // Removing the old entry first keeps method and prefix unique, so two routes matching one
    // request can't tie on length. This also lets a suite replace the sync routes the constructor
    // adds.
    std::erase_if(routes_, [&](const Route& r) { return r.method == method && r.prefix == pathPrefix; });
    routes_.push_back({std::move(method), std::move(pathPrefix), needsBearer, std::move(handler)});
}

void FakeAccountService::scriptNext(const std::string& path, FakeReply reply) {
    std::lock_guard lock(mutex_);
    scripted_[path].push_back(std::move(reply));
}

void FakeAccountService::loseNextAnswers(const std::string& path, int count) {
    std::lock_guard lock(mutex_);
    // Counts add up: a call with 2 and then one with 1 lose the next three handled answers.
    answersToLose_[path] += count;
}

void FakeAccountService::setSyncScript(SyncScript script) {
    std::lock_guard lock(mutex_);
    // The whole script is replaced, not merged, so `extraChanges` not yet served from the earlier
    // one are gone.
    script_ = std::move(script);
}

// Returns a copy, which the caller can read while connection threads go on recording.
std::vector<RecordedRequest> FakeAccountService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> FakeAccountService::requestsTo(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<RecordedRequest> matching;
    for (const auto& request : requests_) {
        // The whole path must match, without its query; this is no prefix test as in routing.
        if (request.path == path) matching.push_back(request);
    }
    return matching;
}

void FakeAccountService::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

bool FakeAccountService::waitFor(std::chrono::milliseconds delay) {
    std::unique_lock lock(stopMutex_);
    // `wait_for` returns the value of `stopping_` when it ends, so a delay that runs out gives
    // true.
    return !stopWake_.wait_for(lock, delay, [this] { return stopping_; });
}

void FakeAccountService::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The eventfd is never read, so it stays readable once written, and stopping goes ahead of
        // a waiting client.
        if (fds[1].revents != 0) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++acceptedConnections_;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // The lock is held until the new thread is stored below. A very short connection therefore
        // can't be marked finished, and joined, before it has a thread.
        std::lock_guard lock(connectionsMutex_);
        // Threads of closed connections are joined here, so a long suite
        // does not pile them up.
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->finished) {
                // Joining under the lock is fine here: a thread sets `finished` as its last use of
                // this mutex, so it has nothing left to wait for.
                it->thread.join();
                ::close(it->fd);
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        // A list keeps its elements in place as others come and go, which the pointer handed to
        // the thread relies on.
        auto& connection = connections_.emplace_back();
        connection.fd = fd;
        connection.thread = std::thread([this, c = &connection] { serve(c); });
    }
}

// An exception leaving a thread's function would terminate the process. A "Content-Length: abc",
// for one, makes `std::stoul` throw and ends up in the handler here.
void FakeAccountService::serve(Connection* connection) {
    try {
        serveRequests(connection);
    } catch (...) {
        // A request the fake cannot read ends its connection, not the test.
        ::shutdown(connection->fd, SHUT_RDWR);
        std::lock_guard lock(connectionsMutex_);
        connection->finished = true;
    }
}

void FakeAccountService::serveRequests(Connection* connection) {
    const int fd = connection->fd;
    std::string buffer;
    // The socket is shut but not closed. Its descriptor number stays reserved until the thread is
    // joined, so a later shutdown of it can't hit some other connection.
    auto finish = [&] {
        ::shutdown(fd, SHUT_RDWR);
        std::lock_guard lock(connectionsMutex_);
        connection->finished = true;
    };
    auto readMore = [&]() {
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
    };
    for (;;) {
        std::size_t headEnd;
        // `buffer` outlives a single request: bytes read beyond one request are the start of the
        // next and are looked at before any new `recv`.
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (buffer.size() > kMaxHead || !readMore()) return finish();
        }
        RecordedRequest request;
        const std::string head = buffer.substr(0, headEnd);
        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const auto firstSpace = requestLine.find(' ');
        const auto secondSpace = requestLine.find(' ', firstSpace + 1);
        // "GET /a?b=1 HTTP/1.1" gives the method "GET", the target "/a?b=1" and the path "/a". A
        // line with fewer than two spaces closes the connection unanswered.
        if (firstSpace == std::string::npos || secondSpace == std::string::npos) return finish();
        request.method = requestLine.substr(0, firstSpace);
        request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        const auto question = request.target.find('?');
        request.path = request.target.substr(0, question);
        if (question != std::string::npos) request.query = queryItems(request.target.substr(question + 1));
        std::size_t contentLength = 0;
        bool closeAfter = false;
        // `lineEnd` stands on the line break before the next header, so each line starts two
        // characters on. A head with no headers has no line break and skips the loop.
        while (lineEnd != std::string::npos && lineEnd < head.size()) {
            const std::size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            lineEnd = next;
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = trimmedSpaces(line.substr(0, colon));
            std::string value = trimmedSpaces(line.substr(colon + 1));
            if (sameName(name, "Content-Length")) contentLength = std::stoul(value);
            if (sameName(name, "Connection") && sameName(value, "close")) closeAfter = true;
            request.headers.emplace_back(std::move(name), std::move(value));
        }
        buffer.erase(0, headEnd + 4);
        // Part of the body may have arrived with the head; only the rest is read. Without a
        // Content-Length the body counts as empty.
        while (buffer.size() < contentLength) {
            if (!readMore()) return finish();
        }
        request.body = buffer.substr(0, contentLength);
        buffer.erase(0, contentLength);

        FakeReply reply = answer(std::move(request));
        if (reply.delay.count() > 0 && !waitFor(reply.delay)) return finish();
        if (reply.dropConnection) return finish();
        if (!reply.endlessFiller.empty()) {
            sendEndless(fd, reply);
            return finish();
        }
        std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) bytes += name + ": " + value + "\r\n";
        // HTTP allows no Content-Length on 1xx and 204 answers. Elsewhere a client that keeps the
        // connection needs it to tell where the body ends.
        if (reply.status != 204 && reply.status >= 200) {
            bytes += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        }
        bytes += closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        if (reply.status != 204) bytes += reply.body;
        if (!sendAll(fd, bytes) || closeAfter) return finish();
    }
}

FakeReply FakeAccountService::answer(RecordedRequest request) {
    // Held until the reply is chosen, handler included. The mutex is not recursive, so a handler
    // must not call `addRoute`, `scriptNext`, `requests`, `withSync` or other members that lock
    // it.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const Route* route = nullptr;
    for (const auto& candidate : routes_) {
        // `rfind` from position 0 tests only the start of the path. With the prefixes "/a" and
        // "/a/b", the path "/a/b/c" goes to the second.
        if (candidate.method == request.method && request.path.rfind(candidate.prefix, 0) == 0 &&
            (route == nullptr || candidate.prefix.size() > route->prefix.size())) {
            route = &candidate;
        }
    }
    if (route == nullptr) return FakeReply::json(404, R"({"error":"not_found"})");
    if (route->needsBearer) {
        const std::string* authorization = request.header("Authorization");
        // The scheme is matched with its case, and any token that isn't blank will do; "Bearer "
        // followed by spaces gets 401.
        if (authorization == nullptr || authorization->rfind("Bearer ", 0) != 0 ||
            trimmedSpaces(authorization->substr(7)).empty()) {
            return FakeReply::json(401, R"({"error":"unauthorized"})");
        }
    }
    // Reached only when a route matched, so a scripted reply for a path without one stays queued
    // behind the 404. The handler is skipped, and no answer to lose is used up.
    if (auto queued = scripted_.find(request.path); queued != scripted_.end() && !queued->second.empty()) {
        FakeReply reply = std::move(queued->second.front());
        queued->second.pop_front();
        return reply;
    }
    // The handler runs under the lock: the sync logic is not thread-safe.
    FakeReply reply;
    try {
        // A handler's exception becomes a 400 carrying its text, as when `syncPull` gets the limit
        // "abc".
        reply = route->handler(request);
    } catch (const std::exception& error) {
        reply = FakeReply::json(400, nlohmann::json{{"error", error.what()}}.dump());
    }
    if (auto lose = answersToLose_.find(request.path); lose != answersToLose_.end() && lose->second > 0) {
        --lose->second;
        reply.dropConnection = true;
    }
    return reply;
}

// Sorts the batch by the script: unanswered rows vanish, refused and stale ones are collected, the
// rest go to `sync_`. An entity in several sets follows the first check that matches. Diverted
// rows never reach the log and get no sequence.
FakeReply FakeAccountService::syncPush(const RecordedRequest& request) {
    SyncV1PushBatch batch;
    try {
        batch = decodeJSONText<SyncV1PushBatch>(request.body);
    } catch (const std::exception& error) {
        return FakeReply::json(400, nlohmann::json{{"error", error.what()}}.dump());
    }
    std::vector<SyncV1PushItem> passed;
    std::vector<SyncV1Rejected> refused;
    for (const auto& item : batch.items) {
        if (script_.unansweredEntityIds.count(item.entityId)) continue;
        if (auto refusal = script_.refusedEntityIds.find(item.entityId); refusal != script_.refusedEntityIds.end()) {
            refused.push_back({item.outboxId, refusal->second.first, refusal->second.second, std::nullopt, std::nullopt});
            continue;
        }
        if (script_.alwaysStaleEntityIds.count(item.entityId)) {
            // The "server copy" is made from the row's own payload, not from what `sync_` holds,
            // so it works for an entity the service has never seen.
            JSONValue::Object copy = item.payload;
            copy.erase("base_server_seq");
            copy["updated_at"] = JSONValue::string("2000-01-01T00:00:00Z");
            refused.push_back({item.outboxId, "stale_base", "base is behind", copy, 1});
            continue;
        }
        passed.push_back(item);
    }
    // The remaining rows travel as a new batch because `FakeSyncService::push` expects the item
    // count to match the items. It is called even when no row is left.
    auto answer = nlohmann::json::parse(sync_.push(
        encodeJSONText(SyncV1PushBatch::withItems(batch.generatedAt, std::move(passed)))));
    for (const auto& entry : refused) answer["rejected"].push_back(entry.toJSON());
    answer["protocol_version"] = script_.protocolVersion;
    return jsonReply(answer);
}

FakeReply FakeAccountService::syncPull(const RecordedRequest& request) {
    std::optional<std::size_t> limit;
    if (auto text = request.queryItem("limit")) limit = std::stoul(*text);
    const auto cursor = request.queryItem("cursor");
    auto page = nlohmann::json::parse(sync_.pull(cursor, limit));
    if (script_.pageWorkspaceId) page["workspace_id"] = *script_.pageWorkspaceId;
    switch (script_.cursor) {
        case SyncScript::Cursor::advance: break;
        case SyncScript::Cursor::none: page.erase("remote_cursor"); break;
        // A request with cursor "5" gets "5" back whatever the page held, and one without a cursor
        // gets "0", so a client following it makes no progress.
        case SyncScript::Cursor::repeatRequested: page["remote_cursor"] = cursor.value_or("0"); break;
    }
    // The extra changes are not in the service's log, so neither the cursor nor the limit counts
    // them. They are used up even if this answer is then lost.
    if (!script_.extraChanges.empty()) {
        nlohmann::json changes = script_.extraChanges;
        for (auto& change : page["changes"]) changes.push_back(change);
        page["changes"] = std::move(changes);
        script_.extraChanges.clear();
    }
    page["protocol_version"] = script_.protocolVersion;
    return jsonReply(page);
}

}  // namespace corvelane::test
