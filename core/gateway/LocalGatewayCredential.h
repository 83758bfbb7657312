// A bearer credential of the gateway: issued to one transport ("cli" or
// "mcp") of one workspace, stored only by the digest of its token, "active"
// until revoked and never active again. The plain token exists only in the
// one CreatedLocalGatewayCredential that issuing returns.
// Plain values; any thread.
#pragma once

#include <optional>
#include <string>

namespace corvelane {

struct LocalGatewayCredential {
    std::string id;  // "gateway_" + lower-case UUID
    std::string workspaceId;
    std::string transport;
    std::string name;
    std::string tokenHash;  // lower-case hex SHA-256 of the token
    std::string status;     // "active" or "revoked"
    std::string createdAt;
    std::optional<std::string> lastUsedAt;
    std::optional<std::string> revokedAt;
    bool operator==(const LocalGatewayCredential&) const = default;
};

struct CreatedLocalGatewayCredential {
    LocalGatewayCredential credential;
    std::string token;
    bool operator==(const CreatedLocalGatewayCredential&) const = default;
};

}  // namespace corvelane
