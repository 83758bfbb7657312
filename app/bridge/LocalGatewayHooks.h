// How the bridge keeps the local HTTP gateway server in step with the
// gateway settings, without knowing the gateway itself: the gateway
// components give it a settings reader and a server factory. Left empty, the
// gateway counts as disabled and no server is ever made.
//
// `settingsEnabled` runs on the database queue (it reads the bridge's store)
// and throws when the settings cannot be read, which also counts as
// disabled. `makeServer` runs on the main thread and returns a stopped
// server for the bridge's workspace. A server is started and stopped on the
// main thread; it may be destroyed on any thread.
#pragma once

#include "app/bridge/BridgeChannels.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvelane {

class LocalGatewayServer {
public:
    virtual ~LocalGatewayServer() = default;
    // Both return at once; a running server ignores `start`.
    virtual void start() = 0;
    virtual void stop() = 0;
    // "http://127.0.0.1:<port>" while it serves; any thread.
    virtual std::optional<std::string> baseURL() const { return std::nullopt; }
};

struct LocalGatewayHooks {
    std::function<bool(BridgeStoreContext& context)> settingsEnabled;
    std::function<std::unique_ptr<LocalGatewayServer>(ReactNativeBridge& bridge)> makeServer;
};

}  // namespace corvelane
