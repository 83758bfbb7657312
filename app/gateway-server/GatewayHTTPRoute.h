// The gateway's HTTP routes: one parsed request becomes one gateway call
// (or none) and one answer, with the gateway's failures turned into the
// statuses and snake-case codes that tools see. Internal failures (the
// database, anything unexpected) answer 500 "internal_error" and never send
// their text.
//
// Must run where the gateway's store may be used (its owner thread or
// queue); it calls the gateway synchronously.
#pragma once

#include "app/gateway-server/GatewayHTTPMessage.h"
#include "core/gateway/LocalToolGateway.h"

#include <exception>
#include <string>

namespace corvelane::GatewayHTTP {

HTTPAnswer route(LocalToolGateway& gateway, const GatewayHTTPRequest& request, const std::string& workspaceId,
                 bool isLoopback);

// The answer of a failure of `settings()` or `invoke`.
HTTPAnswer errorAnswer(std::exception_ptr failure);

}  // namespace corvelane::GatewayHTTP
