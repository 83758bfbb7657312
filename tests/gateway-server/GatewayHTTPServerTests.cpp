// The server over real loopback sockets: routes, the loopback defences, the
// bounds on slow and many connections, and its start and stop.
#include "GatewayServerFixture.h"

#include <set>
#include <thread>
#include <vector>

namespace corvelane::test {
namespace {

const std::string kPrefix = "/api/local-gateway/v0/";

class GatewayHTTPRoutes : public GatewayServerTest {};
class GatewayHTTPSecurity : public GatewayServerTest {};
class GatewayHTTPLifecycle : public GatewayServerTest {};

nlohmann::json bodyOf(const platform::HTTPResponse& response) {
    return nlohmann::json::parse(response.body, nullptr, false);
}

TEST_F(GatewayHTTPRoutes, healthReportsTheSwitchesEvenWhenDisabled) {
    startServer();
    auto response = curl("GET", kPrefix + "health?x=1");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"ok":true,"enabled":false,"cli_enabled":false,"mcp_enabled":false,)"
                             R"("auth_required":true,"auto_apply_enabled":false})");
    ASSERT_TRUE(response.header("connection"));
    EXPECT_EQ(*response.header("connection"), "close");
    EXPECT_EQ(*response.header("content-type"), "application/json; charset=utf-8");
    EXPECT_FALSE(response.header("access-control-allow-origin"));
    EXPECT_EQ(curl("POST", kPrefix + "tools/task.query", "{}").status, 503);  // gateway_disabled
}

TEST_F(GatewayHTTPRoutes, unknownEndpointsAre404WithTheReasonWord) {
    startServer();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server->port()) + "\r\n";
    for (const std::string line : {"get /api/local-gateway/v0/health", "GET /api/local-gateway/v0/health/",
                                   "GET /api/local-gateway/v0/operations/", "OPTIONS /api/local-gateway/v0/health",
                                   "GET /api/local-gateway/v0/operations"}) {
        RawAnswer answer = raw(line + " HTTP/1.1\r\n" + host + "\r\n");
        if (line == "GET /api/local-gateway/v0/operations/") {
            // The operation route with an empty id reaches the gateway, here off.
            EXPECT_EQ(answer.body["code"], "gateway_disabled") << line;
            continue;
        }
        EXPECT_EQ(answer.head.substr(0, 22), "HTTP/1.1 404 Corvelane") << line;
        EXPECT_EQ(answer.body, (nlohmann::json{{"code", "not_found"}, {"message", "Unknown gateway endpoint."}}))
            << line;
        EXPECT_EQ(answer.head.find("Access-Control"), std::string::npos);
    }
}

TEST_F(GatewayHTTPRoutes, operationsListNeedsATokenOnlyWhenAuthIsOn) {
    openGateway(true);
    startServer();
    EXPECT_EQ(curl("GET", kPrefix + "operations").status, 404);
    const std::string token = cliToken();
    auto listed = curl("GET", kPrefix + "operations", "", {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(listed.status, 200) << listed.body;
    // Another case of the scheme word is no token at all.
    EXPECT_EQ(curl("GET", kPrefix + "operations", "", {{"Authorization", "bearer " + token}}).status, 404);
    EXPECT_EQ(curl("POST", kPrefix + "tools/task.query", "{}", {{"Authorization", "bearer " + token}}).status, 401);

    openGateway(false);
    EXPECT_EQ(curl("GET", kPrefix + "operations").status, 200);
}

TEST_F(GatewayHTTPRoutes, toolsGetThePayloadTokenAndErrorsMapToCodes) {
    openGateway(true);
    startServer();
    const std::string token = cliToken();
    const std::vector<platform::HTTPHeader> auth = {{"Authorization", "Bearer " + token}};

    auto created = curl("POST", kPrefix + "tools/task.create", R"({"title":"Buy milk"})", auth);
    ASSERT_EQ(created.status, 200) << created.body;
    const std::string operationId = bodyOf(created)["operation_id"].get<std::string>();
    auto fetched = curl("GET", kPrefix + "operations/" + operationId, "", auth);
    EXPECT_EQ(fetched.status, 200) << fetched.body;

    auto unknown = curl("POST", kPrefix + "tools/", "{}", auth);
    EXPECT_EQ(unknown.status, 400) << unknown.body;
    EXPECT_EQ(bodyOf(unknown)["code"], "invalid_payload");

    auto dangerous = curl("POST", kPrefix + "tools/task.create", R"({"title":")" + std::string(600, 'x') + R"("})",
                          auth);
    EXPECT_EQ(bodyOf(dangerous)["ok"], false);
    EXPECT_EQ(bodyOf(dangerous)["code"], "payload_too_large");
    EXPECT_EQ(dangerous.status, 400);  // a field bound, not the body size
    EXPECT_TRUE(bodyOf(dangerous).contains("message"));

    auto repeated = curl("POST", kPrefix + "tools/task.create", R"({"title":"Same","request_id":"r1"})", auth);
    EXPECT_EQ(repeated.status, 200);
    auto again = curl("POST", kPrefix + "tools/task.create", R"({"title":"Other","request_id":"r1"})", auth);
    EXPECT_EQ(again.status, 409) << again.body;
    EXPECT_EQ(bodyOf(again), (nlohmann::json{{"ok", false}, {"code", "duplicate_request"}}));
}

TEST_F(GatewayHTTPRoutes, badBodiesAndFramingKeepTheServerServing) {
    openGateway(false);
    startServer();
    EXPECT_EQ(raw("X\r\n\r\n").body["message"], "Malformed request line.");
    {
        RawClient client(server->port());
        client.send("GET /api/local-gateway/v0/health HTTP/1.1\r\n");
        client.endSending();
        auto answer = parseAnswer(client.readToClose().value_or(""));
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body["message"], "Malformed HTTP request.");
    }
    const int before = calls.load();
    RawAnswer tooLarge = raw("POST " + kPrefix + "tools/task.query HTTP/1.1\r\nContent-Length: 65537\r\n\r\n" +
                             std::string(65537, ' '));
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(tooLarge.body, (nlohmann::json{{"ok", false},
                                            {"code", "payload_too_large"},
                                            {"message", "Request body exceeds 65536 bytes."}}));
    EXPECT_EQ(calls.load(), before);  // the gateway was not asked

    // An exact-limit body and a chunked body both reach the gateway, the
    // latter as an empty payload.
    auto exact = raw("POST " + kPrefix + "tools/task.query HTTP/1.1\r\nContent-Length: 65536\r\n\r\n" +
                     std::string(65536, ' '));
    EXPECT_EQ(exact.status, 200);
    auto chunked = raw("POST " + kPrefix + "tools/task.query HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "5\r\n{\"limit\":1}\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.status, 200);
    EXPECT_EQ(raw(healthRequest()).status, 200);
}

TEST_F(GatewayHTTPRoutes, requestSplitAcrossReadsIsAnsweredOnceWhole) {
    startServer();
    RawClient client(server->port());
    const std::string body = R"({"transport":"mcp"})";
    client.send("POST " + kPrefix + "tools/task.query HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body.substr(0, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.send(body.substr(5));
    RawAnswer answer = parseAnswer(client.readToClose().value_or(""));
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.body["code"], "gateway_disabled");
}

// The defences a local server needs against other local callers: pages in
// a browser, rebinding names, and peers that hold connections.
TEST_F(GatewayHTTPSecurity, refusalsAsTheTableSays) {
    openGateway(true, {"tasks:create"});
    startServer();
    const std::string port = std::to_string(server->port());
    const std::string token = cliToken();

    auto noToken = curl("POST", kPrefix + "tools/task.query", "{}");
    EXPECT_EQ(noToken.status, 401);
    EXPECT_EQ(bodyOf(noToken), (nlohmann::json{{"ok", false}, {"code", "unauthorized"}}));

    auto ungranted = curl("POST", kPrefix + "tools/task.create", R"({"title":"x"})",
                          {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(ungranted.status, 403);
    EXPECT_EQ(bodyOf(ungranted)["code"], "forbidden_scope");

    auto host = raw("GET " + kPrefix + "health HTTP/1.1\r\nHost: evil.example:" + port + "\r\n\r\n");
    EXPECT_EQ(host.status, 403);
    EXPECT_EQ(host.body["code"], "forbidden_host");

    auto origin = curl("POST", kPrefix + "tools/task.query", "{}",
                       {{"Authorization", "Bearer " + token}, {"Origin", "http://127.0.0.1:" + port}});
    EXPECT_EQ(origin.status, 403);
    EXPECT_EQ(bodyOf(origin)["code"], "forbidden_origin");

    auto head = raw("GET " + kPrefix + "health HTTP/1.1\r\nX-Pad: " + std::string(17 * 1024, 'p') + "\r\n\r\n");
    EXPECT_EQ(head.status, 431);

    RawClient big(server->port());
    big.send("POST " + kPrefix + "tools/task.query HTTP/1.1\r\nContent-Length: 10000000\r\n\r\n0123456789");
    auto bigAnswer = parseAnswer(big.readToClose().value_or(""));
    EXPECT_EQ(bigAnswer.status, 413);
}

TEST_F(GatewayHTTPSecurity, stalledRequestIsClosedAtItsDeadlineWhileOthersAreServed) {
    EXPECT_EQ(ListenerLimits{}.requestDeadline, std::chrono::milliseconds(15000));
    ListenerLimits limits;
    limits.requestDeadline = std::chrono::milliseconds(1500);
    startServer(limits);
    RawClient stalled(server->port());
    stalled.send("GET " + kPrefix + "health HTTP/1.1\r\nHost: 127.0.");
    EXPECT_EQ(raw(healthRequest()).status, 200);  // served while the other stalls
    auto received = stalled.readToClose();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, "");  // closed unanswered
}

TEST_F(GatewayHTTPSecurity, connectionsBeyondTheCapAreClosedUntilOneEnds) {
    startServer();
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int index = 0; index < 64; ++index) {
        idle.push_back(std::make_unique<RawClient>(server->port()));
        ASSERT_TRUE(idle.back()->connected());
    }
    // Each idle one is answered only once it ends, so a served request
    // proves all 64 are still held.
    RawClient extra(server->port());
    extra.send(healthRequest());
    auto refused = extra.readToClose();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, "");

    idle.front()->close();
    int status = 0;
    for (int attempt = 0; attempt < 200 && status != 200; ++attempt) {
        RawClient next(server->port());
        next.send(healthRequest());
        status = parseAnswer(next.readToClose().value_or("")).status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(status, 200);
}

TEST_F(GatewayHTTPLifecycle, takenPortLeavesItStoppedAndStopFreesThePort) {
    startServer();
    const std::uint16_t port = server->port();
    EXPECT_EQ(server->baseURL(), "http://127.0.0.1:" + std::to_string(port));

    LocalGatewayHTTPServer second(runner(), kWorkspace, port);
    second.start();
    EXPECT_FALSE(second.isRunning());
    EXPECT_EQ(second.port(), 0);
    EXPECT_FALSE(second.baseURL());

    {
        RawClient open(port);  // a connection still open when stopping
        server->stop();
        EXPECT_FALSE(server->isRunning());
        EXPECT_FALSE(server->baseURL());
        EXPECT_TRUE(open.readToClose().has_value());
    }
    second.start();
    ASSERT_TRUE(second.isRunning());
    EXPECT_EQ(second.port(), port);
    RawClient client(port);
    client.send("GET " + kPrefix + "health HTTP/1.1\r\n\r\n");
    EXPECT_EQ(parseAnswer(client.readToClose().value_or("")).status, 200);
    second.stop();

    server->start();  // a stopped server starts again
    EXPECT_TRUE(server->isRunning());
}

// The one test on the fixed port; ctest serialises it with a resource lock.
TEST_F(GatewayHTTPLifecycle, listensOnTheFixedPortByDefault) {
    server = std::make_unique<LocalGatewayHTTPServer>(runner(), kWorkspace);
    server->start();
    ASSERT_TRUE(server->isRunning()) << "port 8794 is taken on this machine";
    EXPECT_EQ(server->baseURL(), "http://127.0.0.1:8794");
    EXPECT_EQ(raw("GET " + kPrefix + "health HTTP/1.1\r\nHost: localhost:8794\r\n\r\n").status, 200);
    server->stop();
    EXPECT_EQ(server->port(), 0);
}

}  // namespace
}  // namespace corvelane::test
