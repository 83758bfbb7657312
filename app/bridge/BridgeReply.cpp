#include "app/bridge/BridgeReply.h"

#include "app/bridge/BridgeErrorText.h"
#include "app/bridge/BridgeJSON.h"

namespace corvelane {

SerializedReply serializedReply(const std::string& id, const nlohmann::json& result,
                                const std::optional<std::string>& error) noexcept {
    try {
        SerializedReply reply;
        reply.idJSON = replyJSON(nlohmann::json(id));
        std::optional<std::string> errorText = error;
        try {
            reply.resultJSON = replyJSON(result);
        } catch (...) {
            reply.resultJSON = "null";
            errorText = "Reply could not be written as JSON: " + bridgeErrorText(std::current_exception());
        }
        reply.errorJSON = errorText ? replyJSON(nlohmann::json(*errorText)) : std::string("null");
        return reply;
    } catch (...) {
        // Only memory can run out here; a short fixed answer still gets through.
        SerializedReply reply;
        try {
            reply.idJSON = replyJSON(nlohmann::json(id));
        } catch (...) {
            // Out of memory again: the reply goes without its id, which is
            // all that is left to try.
        }
        reply.resultJSON = "null";
        reply.errorJSON = "\"Reply could not be written\"";
        return reply;
    }
}

std::string replyScript(const SerializedReply& reply) {
    std::string script;
    script.reserve(40 + reply.idJSON.size() + reply.resultJSON.size() + reply.errorJSON.size());
    script += "window.__corvelaneNativeResolve?.(";
    script += reply.idJSON;
    script += ',';
    script += reply.resultJSON;
    script += ',';
    script += reply.errorJSON;
    script += ");";
    return script;
}

void deliver(const SerializedReply& reply, const ReplyTarget& target, const WebViewRegistry& registry) {
    std::shared_ptr<BridgeWebView> view = target.webView;
    if (!view || view->isClosed()) view = registry.lastWebView();
    if (!view) return;
    view->evaluateScript(replyScript(reply));
}

}  // namespace corvelane
