// The sign-in and account endpoints of the fake account service: installed
// on a FakeAccountService, they answer as the real service does for one
// account. send-code issues the account's code (given back as "dev_code"
// unless told not to), verify-code turns a matching code into a fresh
// bearer token, me answers the summary for a live token, logout ends that
// token, delete ends the account and every token. A wrong code or a dead
// token gets 401; a body that is not what the endpoint reads gets 400 with
// "code" and "error". Anything else (other statuses, bodies, dropped
// connections) is scripted with the service's own `scriptNext`.
//
// Thread safety: any thread; the handlers run on the service's threads and
// share this object's state under its own lock.
#pragma once

#include "support/FakeAccountService.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvelane::test {

struct FakeAccount {
    std::string email = "alice@example.com";
    std::string userId = "usr_fake";
    std::string workspaceId = "ws_fake";
    std::string workspaceName = "Fake workspace";
    std::optional<std::string> phone;
    std::string code = "246810";
    bool sendsDevCode = true;
};

class FakeAccountEndpoints {
public:
    // Adds the five routes to `service`, which must outlive this object's use.
    FakeAccountEndpoints(FakeAccountService& service, FakeAccount account);

    std::set<std::string> liveTokens() const;
    bool deleted() const;
    // The device ids verify-code was given, in order (none: no "device_id").
    std::vector<std::optional<std::string>> deviceIds() const;

private:
    FakeReply sendCode(const RecordedRequest& request);
    FakeReply verifyCode(const RecordedRequest& request);
    FakeReply me(const RecordedRequest& request);
    FakeReply logout(const RecordedRequest& request);
    FakeReply deleteAccount(const RecordedRequest& request);
    // The live token of the request, if any (lock held).
    std::optional<std::string> liveToken(const RecordedRequest& request) const;

    mutable std::mutex mutex_;
    FakeAccount account_;
    std::set<std::string> tokens_;
    std::vector<std::optional<std::string>> deviceIds_;
    bool codeSent_ = false;
    bool deleted_ = false;
    int issued_ = 0;
};

}  // namespace corvelane::test
