// A gateway server on 127.0.0.1 (any port) over a fresh store that lives on
// its own serial queue, as in the headless program, plus raw-socket and
// libcurl clients. Setup work on the store goes through `onStore`.
#pragma once

#include "support/TestEngine.h"
#include "app/gateway-server/LocalGatewayHTTPServer.h"
#include "core/base/Clock.h"
#include "core/gateway/LocalToolGateway.h"
#include "core/store/SQLiteTaskStore.h"
#include "platform/SerialQueue.h"
#include "platform/net/CurlURLSession.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace corvelane::test {

// A client socket connected to 127.0.0.1:port; closed with the object.
class RawClient {
public:
    explicit RawClient(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    void send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    void endSending() { ::shutdown(fd_, SHUT_WR); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Everything until the server closes; absent when it has not closed
    // within `waitMs` (a guard against a hung test, not a measurement).
    std::optional<std::string> readToClose(int waitMs = 30000) {
        std::string received;
        char chunk[65536];
        while (true) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, waitMs) <= 0) return std::nullopt;
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return received;
            received.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

struct RawAnswer {
    int status = 0;
    std::string head;
    nlohmann::json body;
};

inline RawAnswer parseAnswer(const std::string& bytes) {
    RawAnswer answer;
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) return answer;
    answer.head = bytes.substr(0, end);
    if (answer.head.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::stoi(answer.head.substr(9, 3));
    answer.body = nlohmann::json::parse(bytes.substr(end + 4), nullptr, false);
    return answer;
}

class GatewayServerTest : public ::testing::Test {
protected:
    static constexpr const char* kWorkspace = "ws_http";

    TempDir dir;
    std::unique_ptr<SerialQueue> storeQueue = std::make_unique<SerialQueue>("test.gateway-store");
    std::optional<LocalToolGateway> gateway;
    std::atomic<int> calls{0};
    std::unique_ptr<LocalGatewayHTTPServer> server;

    void SetUp() override {
        storeQueue->sync([&] {
            gateway.emplace(std::make_shared<SQLiteTaskStore>(dir.file("gateway.sqlite")),
                            std::make_shared<SystemClock>(), *test::testEngine());
        });
    }
    void TearDown() override {
        server.reset();
        storeQueue->sync([&] { gateway.reset(); });
    }

    LocalGatewayHTTPServer::StoreRunner runner() {
        return [this](LocalGatewayHTTPServer::GatewayCall call, std::function<void(HTTPAnswer)> done) {
            storeQueue->async([this, call = std::move(call), done = std::move(done)] {
                ++calls;
                done(call(*gateway));
            });
        };
    }
    void startServer(ListenerLimits limits = {}, std::uint16_t port = 0) {
        server = std::make_unique<LocalGatewayHTTPServer>(runner(), kWorkspace, port, limits);
        server->start();
        ASSERT_TRUE(server->isRunning());
    }

    template <typename Work>
    auto onStore(Work work) {
        return storeQueue->sync([&] { return work(*gateway); });
    }
    // Gateway and cli on, every permission granted except those named.
    void openGateway(bool authRequired, std::set<std::string> withheld = {}) {
        onStore([&](LocalToolGateway& g) {
            LocalToolGatewaySettings settings;
            settings.enabled = true;
            settings.cliEnabled = true;
            settings.authRequired = authRequired;
            for (auto& [key, granted] : settings.permissions) granted = withheld.count(key) == 0;
            g.updateSettings(settings);
            return 0;
        });
    }
    std::string cliToken() {
        return onStore([](LocalToolGateway& g) { return g.createCredential("cli", kWorkspace, std::nullopt).token; });
    }

    std::string url(const std::string& path) const { return *server->baseURL() + path; }
    std::string healthRequest() const {
        return "GET /api/local-gateway/v0/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) +
               "\r\n\r\n";
    }
    RawAnswer raw(const std::string& bytes) {
        RawClient client(server->port());
        client.send(bytes);
        auto received = client.readToClose();
        EXPECT_TRUE(received.has_value()) << "server did not close";
        return parseAnswer(received.value_or(""));
    }
    platform::HTTPResponse curl(const std::string& method, const std::string& path, const std::string& body = "",
                                std::vector<platform::HTTPHeader> headers = {}) {
        platform::CurlURLSession session;
        platform::HTTPRequest request;
        request.method = method;
        request.url = url(path);
        request.body = body;
        request.headers = std::move(headers);
        request.timeout = std::chrono::milliseconds(30000);
        return session.data(request);
    }
};

}  // namespace corvelane::test
