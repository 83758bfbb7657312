// The JSON records of the account service's sign-in and account endpoints.
// A key that a record does not require may be missing or null (both give an
// absent value); a present value of the wrong type, or a missing required
// key, throws JSONDecodingError; keys a record does not name are ignored.
// AuthUser, AuthWorkspace and AuthAccountSummary are value records that can
// also be written (absent values left out); the answers are only read.
// Plain values; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace corvelane {

struct AuthUser {
    std::string id;
    std::optional<std::string> email;
    std::optional<std::string> phone;

    bool operator==(const AuthUser&) const = default;
    nlohmann::ordered_json toJSON() const;
    static AuthUser fromJSON(const nlohmann::json& node, const std::string& path);
};

struct AuthWorkspace {
    std::string id;
    std::optional<std::string> name;

    bool operator==(const AuthWorkspace&) const = default;
    nlohmann::ordered_json toJSON() const;
    static AuthWorkspace fromJSON(const nlohmann::json& node, const std::string& path);
};

struct AuthAccountSummary {
    std::optional<AuthUser> user;
    std::optional<AuthWorkspace> workspace;

    bool operator==(const AuthAccountSummary&) const = default;
    nlohmann::ordered_json toJSON() const;
    static AuthAccountSummary fromJSON(const nlohmann::json& node, const std::string& path);
};

struct SendCodeResponse {
    bool ok = false;
    std::optional<std::string> devCode;  // "dev_code"
    static SendCodeResponse fromJSON(const nlohmann::json& node, const std::string& path);
};

struct VerifyResponse {
    std::string token;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> workspaceId;  // "workspace_id"
    std::optional<AuthUser> user;
    std::optional<AuthWorkspace> workspace;
    static VerifyResponse fromJSON(const nlohmann::json& node, const std::string& path);
};

struct LogoutResponse {
    bool ok = false;
    static LogoutResponse fromJSON(const nlohmann::json& node, const std::string& path);
};

struct DeleteAccountResponse {
    bool ok = false;
    static DeleteAccountResponse fromJSON(const nlohmann::json& node, const std::string& path);
};

struct AuthErrorBody {
    std::optional<std::string> code;
    std::optional<std::string> error;
    static AuthErrorBody fromJSON(const nlohmann::json& node, const std::string& path);
};

}  // namespace corvelane
