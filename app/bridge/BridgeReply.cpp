/*
 * Turns the outcome of one message into a call of the page's resolve function and evaluates it in
 * a web view. A result held as a value goes through serializedReply and replyScript on its way to
 * deliver, while writtenReplyScript lets a callback write the result straight into the script, and
 * deliverScript evaluates a finished one. Both builders put id, result and error in the same order
 * and let no exception out.
 */
#include "app/bridge/BridgeReply.h"

#include "app/bridge/BridgeErrorText.h"
#include "app/bridge/BridgeJSON.h"

#include <algorithm>

namespace corvelane {

SerializedReply serializedReply(const std::string& id, const nlohmann::json& result,
                                const std::optional<std::string>& error) noexcept {
    try {
        SerializedReply reply;
        reply.idJSON = replyJSON(nlohmann::json(id));
        std::optional<std::string> errorText = error;
        // This inner try covers the result alone, so the id already written is kept when replyJSON
        // refuses a value nested too deep. The failure's text then replaces an error passed in.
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

namespace {

constexpr std::string_view kScriptOpening = "window.__corvelaneNativeResolve?.(";

}  // namespace

std::string replyScript(const SerializedReply& reply) {
    std::string script;
    // The fixed parts take 38 bytes: 34 for the opening, two commas and two for the end.
    script.reserve(40 + reply.idJSON.size() + reply.resultJSON.size() + reply.errorJSON.size());
    script += kScriptOpening;
    script += reply.idJSON;
    script += ',';
    script += reply.resultJSON;
    script += ',';
    script += reply.errorJSON;
    script += ");";
    return script;
}

std::optional<std::string> writtenReplyScript(const std::string& id,
                                              const std::function<bool(std::string& out)>& writeResult) noexcept {
    try {
        // Room for a reply like the thread's last one, so a long list is not
        // copied again and again as its text grows.
        thread_local std::size_t lastLength = 0;
        std::string script;
        // After a script of 8000 bytes the next one reserves 9000.
        script.reserve(std::max<std::size_t>(lastLength + lastLength / 8, 256));
        script += kScriptOpening;
        appendReplyJSON(script, nlohmann::json(id));
        script += ',';
        // Marks where the result begins, so that a throw halfway through writeResult can be cut
        // back to the opening, the id and the comma.
        const std::size_t resultStart = script.size();
        try {
            if (!writeResult(script)) return std::nullopt;
            script += ",null);";
        } catch (...) {
            script.resize(resultStart);
            script += "null,";
            appendReplyJSON(script, nlohmann::json(bridgeErrorText(std::current_exception())));
            script += ");";
        }
        lastLength = script.size();
        return script;
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

std::shared_ptr<BridgeWebView> replyView(const ReplyTarget& target, const WebViewRegistry& registry) {
    // Chosen at delivery, since the view may have closed while the reply was made. The result may
    // be null, which both callers test.
    std::shared_ptr<BridgeWebView> view = target.webView;
    if (!view || view->isClosed()) view = registry.lastWebView();
    return view;
}

}  // namespace

void deliverScript(const std::string& script, const ReplyTarget& target, const WebViewRegistry& registry) {
    if (auto view = replyView(target, registry)) view->evaluateScript(script);
}

void deliver(const SerializedReply& reply, const ReplyTarget& target, const WebViewRegistry& registry) {
    if (auto view = replyView(target, registry)) view->evaluateScript(replyScript(reply));
}

}  // namespace corvelane
