// Receives the messages a page posts to one named handler
// (window.webkit.messageHandlers.<name>.postMessage) on a user content
// manager. The message is written as JSON text inside the callback, since
// WebKit's value is valid only there; a message that has no JSON form
// (undefined, a function) arrives as "". The manager serves one view, so the
// callback is handed that view (absent once it is gone); the view is held
// weakly, since the view owns its manager.
//
// Main thread only.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace corvelane::platform {

using ScriptMessageReceiver = std::function<void(const std::string& json, WebKitWebView* view)>;

// Registers `name` on `manager` (in the page's own world) and calls
// `receiver` for each message, for as long as the manager lives.
void receiveScriptMessages(WebKitUserContentManager* manager, WebKitWebView* view, const std::string& name,
                           ScriptMessageReceiver receiver);

}  // namespace corvelane::platform
