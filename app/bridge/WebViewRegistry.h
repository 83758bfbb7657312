// The process's current main web view, held weakly: replies whose own view
// is gone are delivered there instead. The web-interface host sets it each
// time it makes or updates the main view.
//
// Main thread only.
#pragma once

#include "app/bridge/BridgeWebView.h"

#include <memory>

namespace corvelane {

class WebViewRegistry {
public:
    void setLastWebView(const std::shared_ptr<BridgeWebView>& view) { last_ = view; }
    // Absent when none was set, it was released, or it is closed.
    std::shared_ptr<BridgeWebView> lastWebView() const {
        auto view = last_.lock();
        if (view && view->isClosed()) return nullptr;
        return view;
    }

private:
    std::weak_ptr<BridgeWebView> last_;
};

}  // namespace corvelane
