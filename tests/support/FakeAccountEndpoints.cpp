/*
 * Plays the server side of signing in for one configured account, keeping its state in memory. The
 * handlers depend on each other through that state: a code must have been requested before it can
 * be verified, verifying adds a token, and the account routes accept only tokens still in the set.
 * Each handler holds the mutex for its whole run, so a request sees and changes the state as one
 * step.
 */
#include "support/FakeAccountEndpoints.h"

#include <nlohmann/json.hpp>

namespace corvelane::test {

namespace {

FakeReply refused(int status, const char* code, const char* error) {
    return FakeReply::json(status, nlohmann::json{{"code", code}, {"error", error}}.dump());
}

FakeReply unauthorised() { return FakeReply::json(401, R"({"error":"unauthorized"})"); }

// With exceptions turned off, malformed JSON parses to a discarded value, which is not an object
// and so ends as nullopt like an array or a bare number.
std::optional<nlohmann::json> objectBody(const RecordedRequest& request) {
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

// A missing key and a value that is not a string look the same to the caller; an empty string is
// returned as it is.
std::optional<std::string> text(const nlohmann::json& body, const char* key) {
    auto found = body.find(key);
    if (found == body.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

// The routes capture `this`, so this object must stay alive for as long as the service may still
// call them.
FakeAccountEndpoints::FakeAccountEndpoints(FakeAccountService& service, FakeAccount account)
    : account_(std::move(account)) {
    service.addRoute("POST", "/api/auth/send-code", false, [this](const RecordedRequest& r) { return sendCode(r); });
    service.addRoute("POST", "/api/auth/verify-code", false, [this](const RecordedRequest& r) { return verifyCode(r); });
    service.addRoute("GET", "/api/account/me", true, [this](const RecordedRequest& r) { return me(r); });
    service.addRoute("POST", "/api/account/logout", true, [this](const RecordedRequest& r) { return logout(r); });
    service.addRoute("POST", "/api/account/delete", true, [this](const RecordedRequest& r) { return deleteAccount(r); });
}

std::set<std::string> FakeAccountEndpoints::liveTokens() const {
    std::lock_guard lock(mutex_);
    return tokens_;
}

bool FakeAccountEndpoints::deleted() const {
    std::lock_guard lock(mutex_);
    return deleted_;
}

std::vector<std::optional<std::string>> FakeAccountEndpoints::deviceIds() const {
    std::lock_guard lock(mutex_);
    return deviceIds_;
}

// The prefix match is case-sensitive and anchored at the start; it is 7 characters long, so
// "Bearer tok_fake_1" yields "tok_fake_1". The mutex is not recursive, so locking it here would
// break the handlers that already hold it.
std::optional<std::string> FakeAccountEndpoints::liveToken(const RecordedRequest& request) const {
    const std::string* authorization = request.header("Authorization");
    if (authorization == nullptr || authorization->rfind("Bearer ", 0) != 0) return std::nullopt;
    std::string token = authorization->substr(7);
    if (!tokens_.count(token)) return std::nullopt;
    return token;
}

FakeReply FakeAccountEndpoints::sendCode(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    auto body = objectBody(request);
    auto email = body ? text(*body, "email") : std::nullopt;
    if (!email) return refused(400, "invalid_request", "email is required");
    if (*email != account_.email || deleted_) return refused(404, "unknown_account", "no such account");
    // Stays set from here on, so one request allows any number of later verifications.
    codeSent_ = true;
    nlohmann::json answer = {{"ok", true}};
    if (account_.sendsDevCode) answer["dev_code"] = account_.code;
    return FakeReply::json(200, answer.dump());
}

FakeReply FakeAccountEndpoints::verifyCode(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    auto body = objectBody(request);
    auto email = body ? text(*body, "email") : std::nullopt;
    auto code = body ? text(*body, "code") : std::nullopt;
    if (!email || !code) return refused(400, "invalid_request", "email and code are required");
    // Recorded before the code is checked, so refused sign-ins appear in the list too, but
    // requests lacking an email or code do not. A missing device id is stored as nullopt to keep
    // the attempts in step.
    deviceIds_.push_back(text(*body, "device_id"));
    if (!codeSent_ || deleted_ || *email != account_.email || *code != account_.code) {
        return FakeReply::json(401, R"({"error":"invalid_code"})");
    }
    // The counter only rises: the first token is "tok_fake_1", the next "tok_fake_2", and a token
    // that was logged out is never issued again.
    std::string token = "tok_fake_" + std::to_string(++issued_);
    tokens_.insert(token);
    nlohmann::json user = {{"id", account_.userId}, {"email", account_.email}};
    if (account_.phone) user["phone"] = *account_.phone;
    nlohmann::json answer = {{"token", token},
                             {"email", account_.email},
                             {"workspace_id", account_.workspaceId},
                             {"user", user},
                             {"workspace", {{"id", account_.workspaceId}, {"name", account_.workspaceName}}}};
    // The phone appears both at the top level and inside "user"; without one, both keys are left
    // out instead of being null.
    if (account_.phone) answer["phone"] = *account_.phone;
    return FakeReply::json(200, answer.dump());
}

FakeReply FakeAccountEndpoints::me(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    if (!liveToken(request)) return unauthorised();
    nlohmann::json user = {{"id", account_.userId}, {"email", account_.email}};
    if (account_.phone) user["phone"] = *account_.phone;
    return FakeReply::json(
        200, nlohmann::json{{"user", user}, {"workspace", {{"id", account_.workspaceId}, {"name", account_.workspaceName}}}}
                 .dump());
}

FakeReply FakeAccountEndpoints::logout(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    auto token = liveToken(request);
    if (!token) return unauthorised();
    // Other tokens of the account stay live.
    tokens_.erase(*token);
    return FakeReply::json(200, R"({"ok":true})");
}

FakeReply FakeAccountEndpoints::deleteAccount(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    if (!liveToken(request)) return unauthorised();
    tokens_.clear();
    // Clearing the tokens ends existing sessions, and this flag makes `sendCode` and `verifyCode`
    // refuse new ones. A second delete with the same token therefore gets 401.
    deleted_ = true;
    return FakeReply::json(200, R"({"ok":true})");
}

}  // namespace corvelane::test
