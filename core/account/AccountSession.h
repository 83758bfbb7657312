// The signed-in account: the account service's bearer token, the account's
// e-mail, user, workspace and phone, the base URL of the service that issued
// the session and when it was made. A plain value; any thread.
//
// Two JSON forms exist. The keyed form is what the session writes and reads
// itself (the secret store's item): the field names as keys, absent optionals
// left out, `loggedAt` as seconds since 2001-01-01 UTC. The web interface's
// session document is only ever read, and reading it never fails: anything
// unusable simply gives no session.
//
// The token and the keyed form are secrets: nothing here logs them, and
// callers must keep them out of logs and error texts too.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

struct AccountSession {
    std::string token;
    std::string email;  // may be empty
    std::optional<std::string> userId;
    std::string workspaceId;
    std::optional<std::string> workspaceName;
    std::optional<std::string> phone;
    std::string baseURL;
    // Seconds since 2001-01-01 00:00:00 UTC; compared exactly.
    double loggedAt = 0;

    bool operator==(const AccountSession&) const = default;

    // The keyed form, keys in field order.
    nlohmann::ordered_json toKeyedJSON() const;
    // Throws JSONDecodingError when a required key is missing or any key
    // holds a value of the wrong type.
    static AccountSession fromKeyedJSON(const nlohmann::json& keyed);

    // The keyed form as text through the system's JSON writer. A `loggedAt`
    // that JSON cannot hold (NaN, infinity) throws std::invalid_argument.
    std::string keyedFormText() const;
    // Throws JSONDecodingError, also for bytes that are not JSON.
    static AccountSession fromKeyedFormText(std::string_view keyedForm);

    // The web interface's session document ("account.session"). `now` is the
    // time taken when "loggedAt" is missing or not an internet date-time.
    static std::optional<AccountSession> fromDesktopSessionJSON(std::string_view desktopSessionJSON);
    static std::optional<AccountSession> fromDesktopSessionJSON(std::string_view desktopSessionJSON, double now);
};

}  // namespace corvelane
