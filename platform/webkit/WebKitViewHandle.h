// A strong reference to one WebKitWebView together with whether the view is
// still worth talking to: it turns closed when the page asks to close, when
// its web process terminates, or when the widget is destroyed, and stays so.
// Every handle of the same view shares that state (kept on the view itself),
// so handles made at different times agree. A handle keeps its view alive,
// so a reply queued for a view can still be evaluated there.
//
// Main thread only, like the view.
#pragma once

#include "platform/glib/GObjectOwner.h"

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvelane::platform {

class WebKitViewHandle {
public:
    // Takes a new reference to `view` and starts watching it (once per view).
    explicit WebKitViewHandle(WebKitWebView* view);

    WebKitWebView* view() const { return view_.get(); }
    // The URI the view shows, "" before its first load.
    std::string uri() const;
    bool isClosed() const { return *closed_; }
    // Runs `script` in the main frame; its outcome is not reported.
    void evaluate(const std::string& script) const;
    // Runs `script` and hands its value as a JSON text to `done` (absent when
    // the evaluation failed or gave undefined). `done` is called on the main
    // thread, once, unless the view goes first.
    void evaluateForJSON(const std::string& script, std::function<void(std::optional<std::string>)> done) const;

private:
    GObjectOwner<WebKitWebView> view_;
    std::shared_ptr<bool> closed_;
};

}  // namespace corvelane::platform
