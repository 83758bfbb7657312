// The bridge's view of one WebKitWebView. A message's reply target holds its
// adapter, and the adapter holds the view, so a reply is still evaluated in
// the view that asked while it lives. Every caller asking for the adapter of
// a view while one exists gets that same one, so the event bus can tell the
// main view's messages from others by identity.
//
// Main thread only.
#pragma once

#include "app/bridge/BridgeWebView.h"
#include "platform/webkit/WebKitViewHandle.h"

#include <memory>

namespace corvelane {

class WebKitBridgeView final : public BridgeWebView {
public:
    // The live adapter of `view`, or a new one.
    static std::shared_ptr<WebKitBridgeView> of(WebKitWebView* view);

    explicit WebKitBridgeView(WebKitWebView* view) : handle_(view) {}

    void evaluateScript(const std::string& script) override { handle_.evaluate(script); }
    std::string uri() const override { return handle_.uri(); }
    bool isClosed() const override { return handle_.isClosed(); }

    const platform::WebKitViewHandle& handle() const { return handle_; }
    WebKitWebView* view() const { return handle_.view(); }

private:
    platform::WebKitViewHandle handle_;
};

}  // namespace corvelane
