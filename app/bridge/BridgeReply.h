// One reply to the page: the message's id, the result, the error text, each
// already written as JSON text, and how it reaches the page. The script is
//   window.__corvelaneNativeResolve?.(<id>,<result>,<error>);
// with no blanks, so a page without the function ignores it.
//
// Serialising never fails: texts with ill-formed UTF-8 are repaired, numbers
// JSON cannot hold become null, and a result that still cannot be written is
// replaced by null with an error naming the failure, so every well-formed
// message gets its answer.
//
// `serializedReply` is pure (any thread); `deliver` runs on the main thread.
#pragma once

#include "app/bridge/BridgeWebView.h"
#include "app/bridge/WebViewRegistry.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvelane {

struct SerializedReply {
    std::string idJSON;
    std::string resultJSON;
    std::string errorJSON;
    bool operator==(const SerializedReply&) const = default;
};

// The view that sent a message, kept alive until its reply is delivered.
struct ReplyTarget {
    std::shared_ptr<BridgeWebView> webView;
};

SerializedReply serializedReply(const std::string& id, const nlohmann::json& result,
                                const std::optional<std::string>& error) noexcept;

std::string replyScript(const SerializedReply& reply);

// The reply script with the result written straight into it, the one copy of
// a long reply's text: `writeResult(out)` appends the result's reply text
// and returns true, or returns false having written nothing, and then this
// is absent (the result is answered as a value). A failure of `writeResult`
// is answered as the channel's failure would be: null and its error text.
// Absent too should memory run out.
std::optional<std::string> writtenReplyScript(const std::string& id,
                                              const std::function<bool(std::string& out)>& writeResult) noexcept;

// Evaluates the reply in the target's view; when that is gone or closed, in
// the registry's current view; with neither the reply is dropped.
void deliver(const SerializedReply& reply, const ReplyTarget& target, const WebViewRegistry& registry);
void deliverScript(const std::string& script, const ReplyTarget& target, const WebViewRegistry& registry);

}  // namespace corvelane
