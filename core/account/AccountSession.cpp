/*
 * Turns an account session to and from JSON, with two readers of different strictness. The keyed
 * reader throws JSONDecodingError at the first required key that is missing, null or mistyped. The
 * desktop reader gives no session unless token and workspace id are non-empty text, and every
 * other field there may be absent or is replaced by a default. The text functions are thin layers
 * over the JSON ones, so a new field needs a line in toKeyedJSON and in both readers.
 */
#include "core/account/AccountSession.h"

#include "core/account/AccountServiceBaseURL.h"
#include "core/account/ReferenceTime.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/InternetDateTime.h"
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONText.h"
#include "platform/BoundedJSON.h"

namespace corvelane {

namespace {

// The pointer aims into `object`, so it is valid only while that document lives unchanged. On a
// non-object, find gives end() too, which reads as a missing key.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A missing key, a null and a wrong type are kept apart, each with its own error. An empty string
// passes.
std::string requiredText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr) throw JSONDecodingError::keyNotFound(key);
    if (value->is_null()) throw JSONDecodingError::valueNotFound(key);
    if (!value->is_string()) throw JSONDecodingError::typeMismatch(key);
    return value->get<std::string>();
}

// Missing and null both mean absent; any other type is refused.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw JSONDecodingError::typeMismatch(key);
    return value->get<std::string>();
}

// The web document's reading: only text counts, every other type is missing.
std::optional<std::string> documentText(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

nlohmann::ordered_json AccountSession::toKeyedJSON() const {
    nlohmann::ordered_json keyed = nlohmann::ordered_json::object();
    keyed["token"] = token;
    keyed["email"] = email;
    // An absent optional writes no key rather than null, while present but empty text is written,
    // so the two stay distinct after a round trip.
    if (userId) keyed["userId"] = *userId;
    keyed["workspaceId"] = workspaceId;
    if (workspaceName) keyed["workspaceName"] = *workspaceName;
    if (phone) keyed["phone"] = *phone;
    keyed["baseURL"] = baseURL;
    keyed["loggedAt"] = loggedAt;
    return keyed;
}

AccountSession AccountSession::fromKeyedJSON(const nlohmann::json& keyed) {
    if (!keyed.is_object()) throw JSONDecodingError::typeMismatch("");
    AccountSession session;
    session.token = requiredText(keyed, "token");
    session.email = requiredText(keyed, "email");
    session.userId = optionalText(keyed, "userId");
    session.workspaceId = requiredText(keyed, "workspaceId");
    session.workspaceName = optionalText(keyed, "workspaceName");
    session.phone = optionalText(keyed, "phone");
    // Only a missing or null key takes the default; an empty string is kept as the base URL.
    session.baseURL = optionalText(keyed, "baseURL").value_or(std::string(accountServiceDefaultBaseURL()));

    const nlohmann::json* loggedAt = member(keyed, "loggedAt");
    if (loggedAt == nullptr) throw JSONDecodingError::keyNotFound("loggedAt");
    if (loggedAt->is_null()) throw JSONDecodingError::valueNotFound("loggedAt");
    // is_number() leaves booleans out, as a date must.
    if (!loggedAt->is_number()) throw JSONDecodingError::typeMismatch("loggedAt");
    // Integers are accepted too and widened: 60 becomes 60.0, one minute past the reference date.
    session.loggedAt = loggedAt->get<double>();
    return session;
}

std::string AccountSession::keyedFormText() const { return canonicalJSON(toKeyedJSON()); }

AccountSession AccountSession::fromKeyedFormText(std::string_view keyedForm) {
    return fromKeyedJSON(parseJSONText(keyedForm));
}

std::optional<AccountSession> AccountSession::fromDesktopSessionJSON(std::string_view desktopSessionJSON) {
    return fromDesktopSessionJSON(desktopSessionJSON, referenceSecondsNow());
}

std::optional<AccountSession> AccountSession::fromDesktopSessionJSON(std::string_view desktopSessionJSON,
                                                                     double now) {
    // A document that is not JSON, or nests beyond the bound, is no session:
    // the page's document is never a reason to fail.
    auto read = readBoundedJSON(desktopSessionJSON);
    if (!read.ok() || !read.value.is_object()) return std::nullopt;
    const nlohmann::json& document = read.value;

    auto token = documentText(document, "token");
    if (!token || token->empty()) return std::nullopt;
    auto workspaceId = documentText(document, "workspaceId");
    if (!workspaceId || workspaceId->empty()) return std::nullopt;

    AccountSession session;
    session.token = std::move(*token);
    session.workspaceId = std::move(*workspaceId);
    // The fallback is set first and replaced only when the text parses, so "2001-01-01T00:01:00Z"
    // gives 60, while "yesterday" or a JSON number leaves `now`.
    session.loggedAt = now;
    if (auto loggedAt = documentText(document, "loggedAt")) {
        if (auto unixSeconds = parseInternetDateTime(*loggedAt)) session.loggedAt = referenceSecondsFromUnix(*unixSeconds);
    }
    // Unlike in the keyed form, a missing e-mail is no obstacle here and becomes empty text.
    session.email = documentText(document, "email").value_or(std::string());
    session.userId = documentText(document, "userId");
    session.workspaceName = documentText(document, "workspaceName");
    session.phone = documentText(document, "phone");
    // The page's own spelling, taken as it is: the clients check it when they
    // are built from it.
    session.baseURL = documentText(document, "baseUrl").value_or(std::string(accountServiceDefaultBaseURL()));
    return session;
}

}  // namespace corvelane
