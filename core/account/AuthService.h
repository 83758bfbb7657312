// What callers see of the account service's sign-in and account endpoints.
// Each operation blocks its calling thread for one request (up to the
// request time-out of 60 s), so callers run it off the main thread and off
// any store owner's queue. Failures are AuthV1Error, a transport failure
// (platform::URLSessionError) passed on unchanged, or an encoding failure of
// the request (std::invalid_argument, nlohmann::json::exception).
#pragma once

#include "core/account/AccountSession.h"
#include "core/account/AuthRecords.h"

#include <optional>
#include <string>

namespace corvelane {

class AuthService {
public:
    virtual ~AuthService() = default;
    // Asks for a one-time code for `email`; gives the service's "dev_code".
    virtual std::optional<std::string> sendCode(const std::string& email) = 0;
    // Verifies the code and builds the session; it is not stored anywhere.
    virtual AccountSession verifyCode(const std::string& email, const std::string& code,
                                      const std::optional<std::string>& deviceId) = 0;
    virtual AuthAccountSummary me(const std::string& token) = 0;
    virtual void logout(const std::string& token) = 0;
    virtual void deleteAccount(const std::string& token) = 0;
};

}  // namespace corvelane
