// The gateway settings screen's channels through a real bridge: arguments
// as the page sends them, replies as it receives them, and the HTTP server
// the bridge keeps in step with the saved settings.
#include "app/gateway-server/LocalGatewayChannels.h"
#include "app/bridge/ReactNativeBridge.h"
#include "fakes/FakeWebView.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/ReplyDecoder.h"
#include "fakes/TestBridgeRoot.h"
#include "platform/net/CurlURLSession.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <set>

namespace corvelane::test {
namespace {

using nlohmann::json;

// One decoded bridge answer. When call() finds no script or cannot decode it, it returns a default
// Reply with a null result and no error, having already recorded the test failure.
struct Reply {
    json result;
    std::optional<std::string> error;
};

class GatewayChannelsTest : public ::testing::Test {
protected:
    // The bridge is created with this workspace, so tests compare the workspace_id of returned
    // credentials and operations with it.
    static constexpr const char* kWorkspace = "ws_bridge";

    // The variables are process-wide and each test overwrites them with its own temporary folder.
    // This has to happen before makeBridge(), since whatever the bridge looks up through them must
    // land in that folder.
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    }
    // The order matters: the bridge goes first, then an empty block is run through the database
    // queue, and the main queue is pumped last so that blocks posted to it in the meantime run
    // while the fixture's members still exist.
    void TearDown() override {
        bridge.reset();
        test::testDatabaseQueue()->sync([] {});
        queue->pump();
    }

    // Each test calls this itself because the distribution has to be set before the bridge is
    // created. The channels are likewise registered first, as the services are moved into
    // create().
    void makeBridge(std::optional<std::string> distribution = std::nullopt) {
        auto channels = std::make_shared<MainThreadChannels>();
        LocalGatewayChannels::registerChannels(*channels);
        BridgeServices services;
        services.mainQueue = queue;
        test::lendTestRoot(services);
        services.mainThreadChannels = channels;
        services.localGateway = LocalGatewayChannels::hooks(0);
        services.bundle.distribution = std::move(distribution);
        bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(dir.file("bridge.sqlite3")), kWorkspace,
                                           std::move(services));
    }

    // Clearing the view first makes the count of one script belong to this call alone. The reply
    // must be there when receive() returns, since nothing pumps the main queue here. The checks
    // are EXPECT rather than ASSERT because googletest's ASSERT macros need a function returning
    // void.
    Reply call(const std::string& channel, const json& payload = json::object()) {
        view->clear();
        bridge->receive(json{{"id", "m1"}, {"channel", channel}, {"payload", payload}}.dump(), view);
        EXPECT_EQ(view->scripts().size(), 1u) << channel;
        if (view->scripts().empty()) return {};
        auto reply = decodeReply(view->scripts().back());
        EXPECT_TRUE(reply) << view->scripts().back();
        return reply ? Reply{reply->result, reply->error} : Reply{};
    }
    // For calls that must succeed. An error fails the test but does not stop it, so tests that
    // expect a refusal use call() and look at the error.
    json result(const std::string& channel, const json& payload = json::object()) {
        Reply reply = call(channel, payload);
        EXPECT_FALSE(reply.error) << channel << ": " << reply.error.value_or("");
        return reply.result;
    }

    // Every permission granted, authentication off.
    json openSettings(bool enabled = true) {
        json permissions = json::object();
        // The keys come from the default settings, so a permission added there is granted here
        // too. The loop may read from a temporary only because permissions is a data member, which
        // keeps the whole object alive; a function returning a reference would not.
        for (const auto& [key, granted] : LocalToolGatewaySettings().permissions) permissions[key] = true;
        // The number 1 for mcp_enabled is deliberate input: it must be saved as true.
        return json{{"enabled", enabled},       {"cli_enabled", true},         {"mcp_enabled", 1},
                    {"auth_required", false},   {"auto_apply_enabled", false}, {"permissions", permissions}};
    }
    // The gateway open to loopback tools; issuing a credential also makes
    // the workspace's row, which operations refer to.
    void enable() {
        result("save_local_gateway_settings", openSettings());
        result("create_local_gateway_credential", {{"transport", "cli"}});
    }
    // Automatic applying is off in openSettings(), so this leaves a pending operation and returns
    // the operation's id, not a task's. enable() must have run before.
    std::string createTask(const std::string& title) {
        json answer = result("invoke_local_gateway_tool",
                             {{"tool", "task.create"}, {"payload", {{"title", title}}}, {"transport", "cli"}});
        return answer.value("operation_id", "");
    }

    // Declared first and so destroyed last, after the members that may still use files in it.
    TempDir dir;
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<FakeWebView> view = std::make_shared<FakeWebView>();
    std::shared_ptr<ReactNativeBridge> bridge;
};

// These add nothing to the fixture; they only give each group of tests its own suite name.
class GatewayChannelsSettings : public GatewayChannelsTest {};
class GatewayChannelsCredentials : public GatewayChannelsTest {};
class GatewayChannelsOperations : public GatewayChannelsTest {};

TEST_F(GatewayChannelsSettings, savingNothingStoresTheDefaults) {
    makeBridge();
    json saved = result("save_local_gateway_settings");
    EXPECT_EQ(saved["enabled"], false);
    EXPECT_EQ(saved["cli_enabled"], false);
    EXPECT_EQ(saved["mcp_enabled"], false);
    EXPECT_EQ(saved["auth_required"], true);
    EXPECT_EQ(saved["auto_apply_enabled"], false);
    EXPECT_TRUE(saved["base_url"].is_null());
    // The six settings openSettings() sends plus base_url, so a field added to the reply fails
    // here.
    EXPECT_EQ(saved.size(), 7u);
    EXPECT_EQ(saved["permissions"], json(LocalToolGatewaySettings().permissions));
    EXPECT_EQ(result("get_local_gateway_settings"), saved);
    EXPECT_FALSE(bridge->hasLocalGatewayServer());
}

TEST_F(GatewayChannelsSettings, wrappedInputAndPermissionFilteringMatchTheBareForm) {
    makeBridge();
    // Disabled, so no server starts and base_url cannot make the two replies differ.
    json input = openSettings(false);
    input.erase("permissions");
    input["auth_required"] = "no";  // not a boolean: the default
    input["permissions"] = {{"tasks:read", true}, {"tasks:create", "yes"}, {"notes:read", 0}};
    json bare = result("save_local_gateway_settings", input);
    json wrapped = result("save_local_gateway_settings", {{"input", input}});
    EXPECT_EQ(bare, wrapped);
    EXPECT_EQ(bare["auth_required"], true);
    EXPECT_EQ(bare["mcp_enabled"], true);
    // "yes" is dropped with its key, while the number 0 is kept as false, so three entries sent
    // become two saved.
    EXPECT_EQ(bare["permissions"], (json{{"notes:read", false}, {"tasks:read", true}}));
}

TEST_F(GatewayChannelsSettings, enablingRunsOneServerThatAnswersToolsAndDisablingStopsIt) {
    makeBridge();
    json on = result("save_local_gateway_settings", openSettings());
    ASSERT_TRUE(on["base_url"].is_string());
    enable();
    EXPECT_EQ(result("save_local_gateway_settings", openSettings())["base_url"], on["base_url"]);  // not restarted
    createTask("From the page");

    // A real HTTP request, sent without a token because openSettings() turns authentication off.
    // The title it looks for is in the operation createTask() queued.
    platform::CurlURLSession session;
    platform::HTTPRequest request;
    request.method = "POST";
    request.url = on["base_url"].get<std::string>() + "/api/local-gateway/v0/tools/operation.list";
    request.body = "{}";
    auto response = session.data(request);
    EXPECT_EQ(response.status, 200) << response.body;
    EXPECT_NE(response.body.find("From the page"), std::string::npos) << response.body;

    json off = result("save_local_gateway_settings", openSettings(false));
    EXPECT_TRUE(off["base_url"].is_null());
    EXPECT_FALSE(bridge->hasLocalGatewayServer());
    // The request still holds the old address. A thrown session error means no HTTP answer came
    // back at all, not even an error status.
    EXPECT_THROW(session.data(request), platform::URLSessionError);
}

TEST_F(GatewayChannelsSettings, theStoreDistributionNeverRunsAServer) {
    makeBridge("appstore");
    EXPECT_TRUE(result("save_local_gateway_settings", openSettings())["base_url"].is_null());
    EXPECT_FALSE(bridge->hasLocalGatewayServer());
}

TEST_F(GatewayChannelsCredentials, onlyTheCreateReplyCarriesTheToken) {
    makeBridge();
    json created = result("create_local_gateway_credential", {{"input", {{"transport", "cli"}, {"name", "laptop"}}}});
    ASSERT_TRUE(created["token"].is_string());
    EXPECT_EQ(created["token"].get<std::string>().rfind("cvt_", 0), 0u);
    const json credential = created["credential"];
    EXPECT_EQ(credential.size(), 8u);
    EXPECT_FALSE(credential.contains("token_hash"));
    EXPECT_EQ(credential["workspace_id"], kWorkspace);
    EXPECT_EQ(credential["name"], "laptop");
    EXPECT_TRUE(credential["last_used_at"].is_null());

    json listed = result("list_local_gateway_credentials");
    ASSERT_EQ(listed.size(), 1u);
    // The listed entry must equal the created one field for field; searching the whole dump below
    // also catches the token under any other key.
    EXPECT_EQ(listed[0], credential);
    EXPECT_EQ(listed.dump().find(created["token"].get<std::string>()), std::string::npos);

    // Revoking answers with the list, in which the credential stays with a new status instead of
    // disappearing.
    json revoked = result("revoke_local_gateway_credential", {{"id", credential["id"]}});
    ASSERT_EQ(revoked.size(), 1u);
    EXPECT_EQ(revoked[0]["status"], "revoked");
    EXPECT_TRUE(revoked[0]["revoked_at"].is_string());

    EXPECT_TRUE(call("create_local_gateway_credential", {{"transport", "web"}}).error);
}

TEST_F(GatewayChannelsOperations, limitBelowOneAsksForFifty) {
    makeBridge();
    enable();
    // More than fifty, so a reply of exactly 50 shows the limit at work and not the end of the
    // data.
    for (int index = 0; index < 55; ++index) ASSERT_FALSE(createTask("Task " + std::to_string(index)).empty());
    for (const json& limit : {json(0), json(-5), json()}) {
        // A null limit stands for a payload without the key.
        json payload = limit.is_null() ? json::object() : json{{"limit", limit}};
        EXPECT_EQ(result("list_local_gateway_operations", payload).size(), 50u) << limit;
    }
    EXPECT_EQ(result("list_local_gateway_operations", {{"limit", 7}}).size(), 7u);
}

TEST_F(GatewayChannelsOperations, confirmApprovesOnlyForTrueOrOne) {
    makeBridge();
    enable();
    struct Case {
        json confirm;
        const char* status;
    };
    // The string "true" and a missing confirm both reject; only the boolean and the number 1
    // approve.
    for (const Case& c : {Case{"true", "rejected"}, Case{json(), "rejected"}, Case{true, "applied"},
                          Case{1, "applied"}}) {
        // Each case decides a fresh operation, so no earlier decision affects it.
        const std::string id = createTask("Decide me");
        json payload = {{"id", id}};
        if (!c.confirm.is_null()) payload["confirm"] = c.confirm;
        json decided = result("decide_local_gateway_operation", payload);
        EXPECT_EQ(decided["id"], id);
        EXPECT_EQ(decided["status"], c.status) << c.confirm;
    }
    // Approval of an unknown id is an error, not a silent rejection.
    EXPECT_TRUE(call("decide_local_gateway_operation", {{"id", "op_missing"}, {"confirm", true}}).error);
}

TEST_F(GatewayChannelsOperations, invokeRunsInTheBridgeWorkspaceWhenNoneIsGiven) {
    makeBridge();
    enable();
    json created = result("invoke_local_gateway_tool", {{"tool", "task.create"},
                                                        {"payload", {{"title", "Here"}}},
                                                        {"transport", "cli"},
                                                        {"workspace_id", ""}});
    ASSERT_EQ(created["status"], "pending");
    json listed = result("list_local_gateway_operations", {{"limit", 5}});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["workspace_id"], kWorkspace);
    // The call itself must succeed for another workspace, yet show nothing of the operation queued
    // above.
    json elsewhere = result("invoke_local_gateway_tool",
                            {{"tool", "operation.list"}, {"transport", "cli"}, {"workspace_id", "ws_other"}});
    EXPECT_EQ(elsewhere.dump().find("Here"), std::string::npos) << elsewhere;
}

}  // namespace
}  // namespace corvelane::test
