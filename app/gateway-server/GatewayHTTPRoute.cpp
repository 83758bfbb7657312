/*
 * Maps one parsed request to a gateway call, and its outcome to a status and a JSON body. route()
 * takes the token, transport and request id from the headers and payload, then tries the endpoints
 * in turn; tool and operation endpoints all go through gateway.invoke, while health is answered
 * from the settings. What the gateway throws is turned by errorAnswer() into a status and a code,
 * with a message for selected cases only. A request that matches no endpoint gets a 404.
 */
#include "app/gateway-server/GatewayHTTPRoute.h"

#include "core/base/Identifiers.h"
#include "core/gateway/LocalToolGatewayError.h"


namespace corvelane::GatewayHTTP {
namespace {

using Case = LocalToolGatewayError::Case;

struct ErrorRow {
    int status;
    const char* code;
};

// The switch has no default, so a compiler can warn when a new case lacks a row; the return after
// it covers values outside the enumeration.
ErrorRow rowOf(const LocalToolGatewayError& error) {
    switch (error.errorCase()) {
        // One code with two statuses: 413 when isBodySize() holds, otherwise 400.
        case Case::payloadTooLarge: return {error.isBodySize() ? 413 : 400, "payload_too_large"};
        case Case::dangerousContent: return {400, "dangerous_content"};
        case Case::invalidDatetime: return {400, "invalid_datetime"};
        case Case::dateOutOfRange: return {400, "date_out_of_range"};
        case Case::sqlite: return {500, "internal_error"};
        case Case::gatewayDisabled: return {503, "gateway_disabled"};
        case Case::transportDisabled: return {503, "transport_disabled"};
        case Case::unauthorized: return {401, "unauthorized"};
        // These three share one row, so the client cannot tell them apart, and none of them sends
        // a message.
        case Case::forbiddenScope:
        case Case::readOnlySource:
        case Case::eventCannotChangeStatus: return {403, "forbidden_scope"};
        case Case::invalidPayload: return {400, "invalid_payload"};
        case Case::duplicateRequest: return {409, "duplicate_request"};
        case Case::notFound: return {404, "not_found"};
        case Case::operationExpired: return {409, "operation_expired"};
        case Case::replaceNotConfirmed: return {409, "replace_not_confirmed"};
    }
    return {500, "internal_error"};
}

// The cases whose text the client is shown; `sqlite` keeps its text inside.
bool sendsMessage(Case errorCase) {
    switch (errorCase) {
        case Case::payloadTooLarge:
        case Case::dangerousContent:
        case Case::invalidDatetime:
        case Case::dateOutOfRange:
        case Case::replaceNotConfirmed: return true;
        // A case added later stays silent towards the client until it is listed above.
        default: return false;
    }
}

std::string messageOf(const LocalToolGatewayError& error) {
    // A fixed text replaces the error's own message for this case.
    if (error.errorCase() == Case::replaceNotConfirmed) {
        return "note.update replace mode requires confirm_replace: true.";
    }
    return error.message();
}

// A missing key and a value of another type, such as 5 or null, both give the fallback; neither is
// an error.
std::string textMember(const GatewayPayload& payload, const char* key, const std::string& fallback) {
    auto found = payload.find(key);
    if (found != payload.end() && found->is_string()) return found->get<std::string>();
    return fallback;
}

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Rethrows the stored exception to sort it by type, so `failure` must not be null. An exception of
// a foreign type becomes a plain 500, and its text is not passed on.
HTTPAnswer errorAnswer(std::exception_ptr failure) {
    HTTPAnswer answer;
    try {
        std::rethrow_exception(failure);
    } catch (const LocalToolGatewayError& error) {
        const ErrorRow row = rowOf(error);
        answer.status = row.status;
        answer.body = GatewayDocument{{"ok", false}, {"code", row.code}};
        if (sendsMessage(error.errorCase())) answer.body["message"] = messageOf(error);
    } catch (...) {
        answer.status = 500;
        answer.body = GatewayDocument{{"ok", false}, {"code", "internal_error"}};
    }
    return answer;
}

HTTPAnswer route(LocalToolGateway& gateway, const GatewayHTTPRequest& request, const std::string& workspaceId,
                 bool isLoopback) {
    static const std::string kBearer = "Bearer ";
    const std::string authorization = request.header("authorization").value_or("");
    // The scheme is matched exactly, capital and single space included. Any other form leaves the
    // token empty, which is also what a missing header gives.
    const std::string token = startsWith(authorization, kBearer) ? authorization.substr(kBearer.size()) : "";
    const std::string transport = textMember(request.payload, "transport", "cli");
    // A request without its own request_id gets a fresh one on each call, so sending it twice
    // gives two different ids.
    const std::string requestId = textMember(request.payload, "request_id", uuidUppercase());

    const std::string prefix(kRoutePrefix);
    const std::string health = prefix + "health";
    const std::string tools = prefix + "tools/";
    const std::string operations = prefix + "operations";
    const std::string operationPrefix = operations + "/";
    const std::string& method = request.method;
    const std::string& path = request.path;

    try {
        // Read inside the try, so a failure to load the settings also becomes an error answer.
        const LocalToolGatewaySettings settings = gateway.settings();
        auto call = [&](const std::string& tool, const GatewayPayload& payload) {
            return HTTPAnswer{200, gateway.invoke(tool, payload, transport, token, workspaceId, requestId, isLoopback)};
        };
        if (method == "GET" && path == health) {
            return HTTPAnswer{200, GatewayDocument{{"ok", true},
                                                   {"enabled", settings.enabled},
                                                   {"cli_enabled", settings.cliEnabled},
                                                   {"mcp_enabled", settings.mcpEnabled},
                                                   {"auth_required", settings.authRequired},
                                                   {"auto_apply_enabled", settings.autoApplyEnabled}}};
        }
        // The rest of the path is the tool name as it stands: ".../tools/note.update" calls
        // "note.update". Unknown names are left to invoke.
        if (method == "POST" && startsWith(path, tools)) return call(path.substr(tools.size()), request.payload);
        // When authorization is required this asks only that a token is present; the token itself
        // is passed to invoke. Otherwise the peer must be on loopback. If neither holds, the
        // listing falls through to the 404.
        const bool mayList = settings.authRequired ? !token.empty() : isLoopback;
        if (method == "GET" && path == operations && mayList) return call("operation.list", request.payload);
        if (method == "GET" && startsWith(path, operationPrefix)) {
            // The payload passed on holds the id alone; transport and request_id were already read
            // from the original one.
            return call("operation.get", GatewayPayload{{"id", path.substr(operationPrefix.size())}});
        }
    } catch (...) {
        return errorAnswer(std::current_exception());
    }
    // Also reached by a known path with the wrong method: a POST to health gets this 404, not a
    // 405.
    return plainError(404, "not_found", "Unknown gateway endpoint.");
}

}  // namespace corvelane::GatewayHTTP
