// The bridge's view of one web view: the page that sends messages and gets
// its replies. The WebKit side implements it over a real view; tests use a
// fake that records the scripts it was asked to evaluate.
//
// Main thread only, like the views themselves.
#pragma once

#include <string>

namespace corvelane {

class BridgeWebView {
public:
    virtual ~BridgeWebView() = default;
    // Runs a script in the page; the outcome is not reported back.
    virtual void evaluateScript(const std::string& script) = 0;
    // The address of the page the view shows, e.g. "corvelane://app/index.html".
    virtual std::string uri() const = 0;
    // True once the view was closed or its web process is gone: a script
    // evaluated there would reach nobody.
    virtual bool isClosed() const = 0;
};

}  // namespace corvelane
