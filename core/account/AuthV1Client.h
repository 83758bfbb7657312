// The client of the account service's sign-in and account endpoints
// ("/api/auth/", "/api/account/"), version 1. It validates what it can
// before sending (the e-mail and the code's form), sends one request per
// operation through its SyncURLSession and turns the answer into a record,
// the verified session among them. It stores nothing and retries nothing.
//
// Invariants: the base URL is normalised and usable (the sync client's rule,
// core/syncclient/SyncBaseURL.h: https, or http to loopback only)
// from construction on; nothing changes afterwards. The token goes only into
// the Authorization header and is never logged, nor is "dev_code". No
// answer is read past 1 MiB: a successful one over it fails with the
// session's dataLengthExceedsMaximum error (a transport failure, as if the
// connection had broken); a failing one keeps its status.
// Thread safety: immutable, so any thread, several at once; each operation
// blocks its caller for one request.
#pragma once

#include "core/account/AuthService.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane::platform {
class SyncURLSession;
struct HTTPResponse;
}  // namespace corvelane::platform

namespace corvelane {

class AuthV1Client final : public AuthService {
public:
    // The account service's production and staging base URLs (build settings).
    static std::string_view defaultBaseURL();
    static std::string_view stagingBaseURL();

    // Throws AuthV1Error::invalidBaseURL, also for a null session. `now`
    // gives the sign-in time of a verified session, in seconds since
    // 2001-01-01 UTC (the system clock when not given).
    AuthV1Client(std::string_view baseURL, std::shared_ptr<platform::SyncURLSession> session,
                 std::function<double()> now = nullptr);

    const std::string& baseURL() const { return baseURL_; }

    std::optional<std::string> sendCode(const std::string& email) override;
    AccountSession verifyCode(const std::string& email, const std::string& code,
                              const std::optional<std::string>& deviceId) override;
    AuthAccountSummary me(const std::string& token) override;
    void logout(const std::string& token) override;
    void deleteAccount(const std::string& token) override;

private:
    // Sends one request and gives the parsed body of a 2xx answer; any other
    // status is turned into its AuthV1Error here.
    nlohmann::json request(std::string_view path, const char* method, const std::string* token,
                           const nlohmann::json* body) const;

    template <typename Record>
    Record decode(const nlohmann::json& answer) const;

    std::string baseURL_;
    std::shared_ptr<platform::SyncURLSession> session_;
    std::function<double()> now_;
};

}  // namespace corvelane
