// The web bridge's side of the local tool gateway: the eight main-thread
// channels of the gateway settings screen, and the hooks through which the
// bridge keeps one HTTP server running while the settings enable it.
//
// Every gateway call runs on the bridge's database queue (the owner of its
// store): the channels wait for it through `runOnStore`; the server queues
// it there and is answered from there, so the page, tools and database
// channels never overlap on the one connection. The gateway keeps no state
// beyond its store, so each call uses a gateway over the bridge's store and
// the bridge's clock.
//
// Replies: settings as 7 keys ("base_url" the running server's URL or
// null), credentials as 8 keys without the token's hash; only creating a
// credential replies with its plain token.
//
// Registration and the hooks are set up before a bridge is made; the
// handlers run on the main thread.
#pragma once

#include "app/bridge/BridgeChannels.h"
#include "app/bridge/LocalGatewayHooks.h"
#include "app/gateway-server/LocalGatewayHTTPServer.h"
#include "core/gateway/LocalGatewayCredential.h"
#include "core/gateway/LocalToolGatewaySettings.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace corvelane {

namespace LocalGatewayChannels {

void registerChannels(MainThreadChannels& channels);

// The settings reader and server factory of the bridge; servers listen on
// `port` (0: any free port, for tests).
LocalGatewayHooks hooks(std::uint16_t port = LocalGatewayHTTPServer::kDefaultPort);

nlohmann::json settingsDictionary(const LocalToolGatewaySettings& settings,
                                  const std::optional<std::string>& baseURL);
nlohmann::json credentialDictionary(const LocalGatewayCredential& credential);

// A boolean argument: a JSON boolean, or the number 0 or 1; absent otherwise.
std::optional<bool> flag(const nlohmann::json& payload, const std::string& key);

}  // namespace LocalGatewayChannels
}  // namespace corvelane
