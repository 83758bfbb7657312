/*
 * Performs the account service's calls over one URL session. Each public operation hands path,
 * method, token and body to request(), which sends once, without a retry, and turns a non-2xx
 * answer into an AuthV1Error; decode() then makes the record from the JSON. sendCode and
 * verifyCode refuse malformed input before any request is made. The base URL is fixed by the
 * constructor and written into each session verifyCode builds, so the session points at the
 * service that issued it.
 */
#include "core/account/AuthV1Client.h"

#include "core/account/AccountServiceBaseURL.h"
#include "core/account/AuthInputChecks.h"
#include "core/account/AuthV1Error.h"
#include "core/account/ReferenceTime.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONText.h"
#include "core/syncclient/SyncBaseURL.h"
#include "platform/net/SyncURLSession.h"

#include <stdexcept>

namespace corvelane {

namespace {

constexpr std::chrono::milliseconds kRequestTimeout{60'000};
// Every answer of these endpoints is a few hundred bytes; a larger one is
// not read on.
constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;

// The base path, one "/", then the endpoint's path.
std::string endpointURL(const std::string& base, std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // One slash is put between the parts, so "/api/account/me" and "api/account/me" give the same
    // URL. `base` itself is not trimmed here.
    return base + "/" + std::string(path);
}

// A header value is sent as given, so a line break in it would start a
// header of the caller's making.
bool safeHeaderValue(std::string_view value) {
    for (char c : value) {
        // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed, fall
        // below 0x20 and be refused.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return false;
    }
    return true;
}

std::optional<std::string> errorText(const platform::HTTPResponse& response) {
    try {
        const AuthErrorBody body = decodeJSONText<AuthErrorBody>(response.body);
        // The code wins over the error text, even when it is empty. A body that does not decode
        // gives none, which leaves the status to decide the error.
        if (body.code) return body.code;
        return body.error;
    } catch (const JSONDecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

std::string_view AuthV1Client::defaultBaseURL() { return accountServiceDefaultBaseURL(); }

std::string_view AuthV1Client::stagingBaseURL() { return accountServiceStagingBaseURL(); }

AuthV1Client::AuthV1Client(std::string_view baseURL, std::shared_ptr<platform::SyncURLSession> session,
                           std::function<double()> now)
    : session_(std::move(session)), now_(now ? std::move(now) : std::function<double()>(referenceSecondsNow)) {
    // The sync client's rule, so that a session the sign-in accepts is one
    // sync can use.
    auto normalised = normalisedSyncBaseURL(baseURL);
    // Tests session_, since the `session` parameter has been moved from. A null session is
    // reported as an invalid base URL as well.
    if (!normalised || !session_) throw AuthV1Error::invalidBaseURL();
    baseURL_ = std::move(*normalised);
}

nlohmann::json AuthV1Client::request(std::string_view path, const char* method, const std::string* token,
                                     const nlohmann::json* body) const {
    platform::HTTPRequest request;
    request.method = method;
    request.url = endpointURL(baseURL_, path);
    request.timeout = kRequestTimeout;
    request.maxBodyBytes = kMaxAnswerBytes;
    request.headers.push_back({"Accept", "application/json"});
    // An empty token is treated like none: the request goes out without an Authorization header.
    if (token != nullptr && !token->empty()) {
        if (!safeHeaderValue(*token)) throw std::invalid_argument("the token holds a control character");
        request.headers.push_back({"Authorization", "Bearer " + *token});
    }
    if (body != nullptr) {
        request.body = canonicalJSON(*body);
        request.headers.push_back({"Content-Type", "application/json"});
    }

    // Every answer of the seam is an HTTP answer; transport failures throw
    // URLSessionError, which passes on unchanged. An answer over the cap is
    // one too: a successful one ends here, a failing one keeps its status.
    platform::HTTPResponse response = session_->data(request);
    const bool successful = response.status >= 200 && response.status <= 299;
    if (response.bodyTooLarge) {
        if (successful) throw platform::bodyTooLargeError(kMaxAnswerBytes);
        // The oversized body is dropped, so errorText finds nothing and the error comes from the
        // status alone.
        response.body.clear();
    }
    if (successful) {
        // An empty 2xx body, such as that of a 204, is not JSON and so counts as malformed.
        try {
            return parseJSONText(response.body);
        } catch (const JSONDecodingError&) {
            throw AuthV1Error::malformedResponse();
        }
    }
    const std::optional<std::string> text = errorText(response);
    // The order matters: 401 wins over any text in the body. Otherwise a 429 with {"code":
    // "slow_down"} gives rejected("slow_down"), and one without usable text gives http(429).
    if (response.status == 401) throw AuthV1Error::invalidCode();
    if (text) throw AuthV1Error::rejected(*text);
    throw AuthV1Error::http(static_cast<int>(response.status));
}

// Keeps JSONDecodingError from reaching callers: a missing or mistyped field becomes
// malformedResponse, just as a body that is not JSON does in request().
template <typename Record>
Record AuthV1Client::decode(const nlohmann::json& answer) const {
    try {
        return Record::fromJSON(answer, std::string());
    } catch (const JSONDecodingError&) {
        throw AuthV1Error::malformedResponse();
    }
}

std::optional<std::string> AuthV1Client::sendCode(const std::string& email) {
    const auto address = validatedEmail(email);
    if (!address) throw AuthV1Error::invalidEmail();
    const nlohmann::json body = {{"email", *address}};
    return decode<SendCodeResponse>(request("/api/auth/send-code", "POST", nullptr, &body)).devCode;
}

AccountSession AuthV1Client::verifyCode(const std::string& email, const std::string& code,
                                        const std::optional<std::string>& deviceId) {
    const auto address = validatedEmail(email);
    if (!address) throw AuthV1Error::invalidEmail();
    const auto oneTimeCode = validatedCode(code);
    if (!oneTimeCode) throw AuthV1Error::invalidCode();
    nlohmann::json body = {{"email", *address}, {"code", *oneTimeCode}};
    if (deviceId && !deviceId->empty()) body["device_id"] = *deviceId;

    const VerifyResponse answer = decode<VerifyResponse>(request("/api/auth/verify-code", "POST", nullptr, &body));
    if (answer.token.empty()) throw AuthV1Error::malformedResponse();
    // An empty "workspace_id" is not replaced by the workspace's id.
    std::optional<std::string> workspaceId = answer.workspaceId;
    // With no "workspace_id", a workspace {"id": "w1"} gives "w1"; with an empty "workspace_id"
    // the next check throws.
    if (!workspaceId && answer.workspace) workspaceId = answer.workspace->id;
    if (!workspaceId || workspaceId->empty()) throw AuthV1Error::malformedResponse();

    AccountSession session;
    session.token = answer.token;
    // First the answer's own e-mail, then its user's, then the trimmed address that was sent.
    // Presence decides, so an empty e-mail in the answer is kept.
    if (answer.email) {
        session.email = *answer.email;
    } else if (answer.user && answer.user->email) {
        session.email = *answer.user->email;
    } else {
        session.email = *address;
    }
    if (answer.user) session.userId = answer.user->id;
    session.workspaceId = std::move(*workspaceId);
    if (answer.workspace) session.workspaceName = answer.workspace->name;
    session.phone = answer.phone ? answer.phone : (answer.user ? answer.user->phone : std::nullopt);
    session.baseURL = baseURL_;
    // Read after the answer has arrived, so time spent waiting for the service does not date the
    // session early.
    session.loggedAt = now_();
    return session;
}

AuthAccountSummary AuthV1Client::me(const std::string& token) {
    return decode<AuthAccountSummary>(request("/api/account/me", "GET", &token, nullptr));
}

void AuthV1Client::logout(const std::string& token) {
    // The decoded record is dropped, but decoding still demands a boolean "ok", so a 2xx answer
    // without one throws malformedResponse.
    decode<LogoutResponse>(request("/api/account/logout", "POST", &token, nullptr));
}

void AuthV1Client::deleteAccount(const std::string& token) {
    decode<DeleteAccountResponse>(request("/api/account/delete", "POST", &token, nullptr));
}

}  // namespace corvelane
