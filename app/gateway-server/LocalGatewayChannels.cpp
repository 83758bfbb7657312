/*
 * Connects the web page and the HTTP server to one gateway store, the bridge's. A page request
 * enters through a registered channel, which reads its arguments, waits for the work in
 * `onGateway` and turns the result into JSON. A tool's request enters through the server that
 * `hooks` makes, is queued on the database queue and is answered from there. Both ways build a
 * short-lived gateway with `gatewayOver` inside `runOnStore`, so nothing but the store carries
 * state from one call to the next. Saving the settings also brings the server into line with them.
 */
#include "app/gateway-server/LocalGatewayChannels.h"

#include "app/bridge/PayloadReaders.h"
#include "app/bridge/ReactNativeBridge.h"
#include "app/gateway-server/GatewayHTTPRoute.h"
#include "core/base/Clock.h"
#include "core/gateway/GatewayOperation.h"
#include "core/gateway/LocalToolGateway.h"

#include <memory>

namespace corvelane::LocalGatewayChannels {
namespace {

// A gateway over the store of this call and the bridge's clock; both stay
// the bridge's.
LocalToolGateway gatewayOver(BridgeStoreContext& context) {
    // The aliasing constructor with an empty owner gives a shared_ptr that points at the object
    // but counts nothing and deletes nothing. The gateway must therefore not outlive the store and
    // clock behind `context`.
    return LocalToolGateway(std::shared_ptr<SQLiteTaskStore>(std::shared_ptr<void>(), &context.store),
                            std::shared_ptr<const CorvelaneClock>(std::shared_ptr<void>(), &context.gateway.clock()),
                            context.engine);
}

// Runs `work` with a fresh gateway through `runOnStore` and returns its result by value. The
// gateway ends with the call, so `work` must not hand out references or pointers into it. Work
// with nothing to report returns 0.
template <typename Work>
auto onGateway(ReactNativeBridge& bridge, Work work) {
    return bridge.runOnStore([&](BridgeStoreContext& context) {
        LocalToolGateway gateway = gatewayOver(context);
        return work(gateway);
    });
}

// Empty both when the bridge has no server and when its server is stopped, so the page sees one
// "not reachable" state.
std::optional<std::string> serverURL(const ReactNativeBridge& bridge) {
    const LocalGatewayServer* server = bridge.localGatewayServer();
    return server ? server->baseURL() : std::nullopt;
}

nlohmann::json credentialList(const std::vector<LocalGatewayCredential>& credentials) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& credential : credentials) list.push_back(credentialDictionary(credential));
    return list;
}

// An absent text becomes JSON null rather than "", so the key stays in the reply and the page can
// tell unset from empty.
nlohmann::json nullable(const std::optional<std::string>& text) { return text ? nlohmann::json(*text) : nullptr; }

// The server of one bridge: its gateway calls go to the bridge's database
// queue and come back from there. The bridge is held weakly, so a server
// never keeps its bridge alive.
class BridgeGatewayServer final : public LocalGatewayServer {
public:
    // The bridge must already be owned by a shared_ptr: otherwise `weak_from_this` is empty, each
    // later lock fails and no call is answered. Nothing listens until `start`.
    BridgeGatewayServer(ReactNativeBridge& bridge, std::uint16_t port)
        : server_(runnerFor(bridge.weak_from_this(), bridge.databaseQueueShare()), bridge.workspaceId(), port) {}

    void start() override { server_.start(); }
    void stop() override { server_.stop(); }
    std::optional<std::string> baseURL() const override { return server_.baseURL(); }

private:
    // The bridge is locked only on its database queue, never on the I/O
    // thread: should that lock hold the last reference, the bridge ends
    // where it knows how to, not on the thread its server would join. The
    // queue is held, since a server stopped after its bridge went still
    // hands over the calls under way.
    static LocalGatewayHTTPServer::StoreRunner runnerFor(std::weak_ptr<ReactNativeBridge> weakBridge,
                                                         std::shared_ptr<SerialQueue> databaseQueue) {
        return [weakBridge, databaseQueue](LocalGatewayHTTPServer::GatewayCall call,
                                           std::function<void(HTTPAnswer)> done) {
            // `call` and `done` are moved into the queued work, because the I/O thread's own
            // copies are gone by the time it runs.
            databaseQueue->async(
                [weakBridge, call = std::move(call), done = std::move(done)] {
                    HTTPAnswer answer;
                    {
                        // This inner block ends before `done` is called, so the strong reference
                        // is held for the store work and not while the answer is passed on.
                        std::shared_ptr<ReactNativeBridge> bridge = weakBridge.lock();
                        if (!bridge) return;  // the bridge is gone; its server closes with it
                        // The work runs after the runner has returned, so the server's own catch
                        // can't see its exceptions. They are turned into an answer here, and the
                        // tool still gets a reply.
                        try {
                            answer = bridge->runOnStore([&](BridgeStoreContext& context) {
                                LocalToolGateway gateway = gatewayOver(context);
                                return call(gateway);
                            });
                        } catch (...) {
                            answer = GatewayHTTP::errorAnswer(std::current_exception());
                        }
                    }
                    done(std::move(answer));
                });
        };
    }

    LocalGatewayHTTPServer server_;
};

// Replaces the settings as a whole instead of merging them with the stored ones: a key left out
// takes its default below.
nlohmann::json saveSettings(ReactNativeBridge& bridge, const nlohmann::json& payload) {
    const nlohmann::json& input = BridgePayload::inputPayload(payload);
    std::optional<std::map<std::string, bool>> permissions;
    auto given = input.find("permissions");
    // No "permissions" object leaves the optional empty, while {} gives an empty map; the two
    // reach the settings as different values.
    if (given != input.end() && given->is_object()) {
        permissions.emplace();
        for (auto entry = given->begin(); entry != given->end(); ++entry) {
            // Entries that aren't a clear yes or no are left out, not stored as false: {"a": 1,
            // "b": false, "c": "yes"} gives a = true and b = false, without c.
            if (auto granted = flag(*given, entry.key())) (*permissions)[entry.key()] = *granted;
        }
    }
    // The defaults lean to the closed side: {"enabled": true} alone leaves both transports and
    // auto-apply off and still requires authentication.
    const LocalToolGatewaySettings settings(
        flag(input, "enabled").value_or(false), flag(input, "cli_enabled").value_or(false),
        flag(input, "mcp_enabled").value_or(false), flag(input, "auth_required").value_or(true),
        flag(input, "auto_apply_enabled").value_or(false), std::move(permissions));
    onGateway(bridge, [&](LocalToolGateway& gateway) {
        gateway.updateSettings(settings);
        return 0;
    });
    // Must follow the update, since whether a server should run depends on the stored settings,
    // and must precede the reply, whose "base_url" is read from the server as it is then.
    bridge.syncLocalGatewayServer();
    return settingsDictionary(settings, serverURL(bridge));
}

// Runs a tool for the page through the same `invoke` entry of the gateway, with the transport and
// token taken from the page's arguments.
nlohmann::json invokeTool(ReactNativeBridge& bridge, const nlohmann::json& payload) {
    const nlohmann::json& input = BridgePayload::inputPayload(payload);
    const std::string tool = BridgePayload::string(input, "tool");
    // A missing payload, or one that is an array, a text or null, becomes an empty object, so the
    // gateway is handed an object in each case.
    auto given = input.find("payload");
    const GatewayPayload toolPayload =
        given != input.end() && given->is_object() ? *given : GatewayPayload::object();
    const std::string transport = BridgePayload::string(input, "transport");
    const std::string token = BridgePayload::string(input, "token");
    std::string workspaceId = BridgePayload::string(input, "workspace_id");
    // The page may name a workspace; without one the call falls to the bridge's own.
    if (workspaceId.empty()) workspaceId = bridge.workspaceId();
    const std::string requestId = BridgePayload::string(input, "request_id");
    const GatewayDocument result = onGateway(bridge, [&](LocalToolGateway& gateway) {
        return gateway.invoke(tool, toolPayload, transport, token, workspaceId, requestId, true);
    });
    return nlohmann::json(result);
}

}  // namespace

// Callers choose the default with `value_or`, so an unclear value must come back as absent and not
// as false. For example 1 and 1.0 give true and 0 gives false, while 2, "true" and null give
// nothing.
std::optional<bool> flag(const nlohmann::json& payload, const std::string& key) {
    if (!payload.is_object()) return std::nullopt;
    auto value = payload.find(key);
    if (value == payload.end()) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) {
        const double number = value->get<double>();
        if (number == 0) return false;
        if (number == 1) return true;
    }
    return std::nullopt;
}

// "base_url" comes from the running server and not from the settings, so the caller passes it in.
nlohmann::json settingsDictionary(const LocalToolGatewaySettings& settings,
                                  const std::optional<std::string>& baseURL) {
    return nlohmann::json{{"enabled", settings.enabled},
                          {"cli_enabled", settings.cliEnabled},
                          {"mcp_enabled", settings.mcpEnabled},
                          {"auto_apply_enabled", settings.autoApplyEnabled},
                          {"auth_required", settings.authRequired},
                          {"permissions", settings.permissions},
                          {"base_url", nullable(baseURL)}};
}

// The fields are picked by hand: a field added to the credential stays out of the replies until it
// is listed here.
nlohmann::json credentialDictionary(const LocalGatewayCredential& credential) {
    return nlohmann::json{{"id", credential.id},
                          {"workspace_id", credential.workspaceId},
                          {"transport", credential.transport},
                          {"name", credential.name},
                          {"status", credential.status},
                          {"created_at", credential.createdAt},
                          {"last_used_at", nullable(credential.lastUsedAt)},
                          {"revoked_at", nullable(credential.revokedAt)}};
}

// The handlers keep no state of their own. They take the bridge as an argument and block until the
// store work is done, which is why their lambdas may capture locals by reference.
void registerChannels(MainThreadChannels& channels) {
    using Source = std::shared_ptr<BridgeWebView>;
    channels.add("get_local_gateway_settings", [](ReactNativeBridge& bridge, const nlohmann::json&, const Source&) {
        // The settings come from the store, but the URL is read afterwards on the calling thread,
        // outside the store work.
        const auto settings = onGateway(bridge, [](LocalToolGateway& gateway) { return gateway.settings(); });
        return settingsDictionary(settings, serverURL(bridge));
    });
    channels.add("save_local_gateway_settings",
                 [](ReactNativeBridge& bridge, const nlohmann::json& payload, const Source&) {
                     return saveSettings(bridge, payload);
                 });
    channels.add("create_local_gateway_credential",
                 [](ReactNativeBridge& bridge, const nlohmann::json& payload, const Source&) {
                     const nlohmann::json& input = BridgePayload::inputPayload(payload);
                     const std::string transport = BridgePayload::string(input, "transport");
                     const auto name = BridgePayload::optionalString(input, "name");
                     const auto created = onGateway(bridge, [&](LocalToolGateway& gateway) {
                         return gateway.createCredential(transport, bridge.workspaceId(), name);
                     });
                     // The plain token goes out beside the credential, not inside it, so the
                     // dictionary shared with the list replies never holds it.
                     return nlohmann::json{{"token", created.token},
                                           {"credential", credentialDictionary(created.credential)}};
                 });
    channels.add("list_local_gateway_credentials",
                 [](ReactNativeBridge& bridge, const nlohmann::json&, const Source&) {
                     return credentialList(onGateway(bridge, [&](LocalToolGateway& gateway) {
                         return gateway.credentials(bridge.workspaceId());
                     }));
                 });
    channels.add("revoke_local_gateway_credential",
                 [](ReactNativeBridge& bridge, const nlohmann::json& payload, const Source&) {
                     const std::string id = BridgePayload::string(BridgePayload::inputPayload(payload), "id");
                     onGateway(bridge, [&](LocalToolGateway& gateway) {
                         gateway.revokeCredential(id, bridge.workspaceId());
                         return 0;
                     });
                     // The reply is the list read anew after the revocation, so the page can
                     // replace its own. It is a second store call, and other queued work may run
                     // between the two.
                     return credentialList(onGateway(bridge, [&](LocalToolGateway& gateway) {
                         return gateway.credentials(bridge.workspaceId());
                     }));
                 });
    channels.add("list_local_gateway_operations",
                 [](ReactNativeBridge& bridge, const nlohmann::json& payload, const Source&) {
                     std::int64_t limit = BridgePayload::integer(BridgePayload::inputPayload(payload), "limit");
                     // Zero and negative limits become 50, while 1 and above pass unchanged.
                     if (limit < 1) limit = 50;
                     const auto operations = onGateway(bridge, [&](LocalToolGateway& gateway) {
                         return gateway.operations(bridge.workspaceId(), limit);
                     });
                     nlohmann::json list = nlohmann::json::array();
                     for (const auto& operation : operations) {
                         list.push_back(nlohmann::json(GatewayOperations::operationRow(operation)));
                     }
                     return list;
                 });
    channels.add("decide_local_gateway_operation",
                 [](ReactNativeBridge& bridge, const nlohmann::json& payload, const Source&) {
                     const nlohmann::json& input = BridgePayload::inputPayload(payload);
                     const std::string id = BridgePayload::string(input, "id");
                     // Only true or 1 confirms; a missing or odd value such as "yes" is passed on
                     // as false.
                     const bool confirm = flag(input, "confirm").value_or(false);
                     onGateway(bridge, [&](LocalToolGateway& gateway) {
                         gateway.decide(id, confirm, bridge.workspaceId());
                         return 0;
                     });
                     // Read back after the decision, so the reply shows the operation's state as
                     // stored and not the one the page asked for.
                     const auto operation = onGateway(bridge, [&](LocalToolGateway& gateway) {
                         return gateway.operation(id, bridge.workspaceId());
                     });
                     // Wrapped in json because both returns of the lambda must have the same type
                     // for its return type to be deduced.
                     if (!operation) return nlohmann::json(nullptr);
                     return nlohmann::json(GatewayOperations::operationRow(*operation));
                 });
    channels.add("invoke_local_gateway_tool",
                 [](ReactNativeBridge& bridge, const nlohmann::json& payload, const Source&) {
                     return invokeTool(bridge, payload);
                 });
}

// Both hooks outlive this call, so the port is captured by value.
LocalGatewayHooks hooks(std::uint16_t port) {
    LocalGatewayHooks hooks;
    // The context is given, so the store is already at hand and the gateway is built directly,
    // without `onGateway`.
    hooks.settingsEnabled = [](BridgeStoreContext& context) { return gatewayOver(context).settings().enabled; };
    hooks.makeServer = [port](ReactNativeBridge& bridge) -> std::unique_ptr<LocalGatewayServer> {
        return std::make_unique<BridgeGatewayServer>(bridge, port);
    };
    return hooks;
}

}  // namespace corvelane::LocalGatewayChannels
