// Where the page's "app_event" messages go: the application's event bus.
// `payload` keeps the difference between a message without an inner
// "payload" (absent) and one whose inner payload is null. `from` is the view
// that posted the event.
//
// Main thread only; called synchronously while the message is read.
#pragma once

#include "app/bridge/BridgeWebView.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace corvelane {

class AppEventSink {
public:
    virtual ~AppEventSink() = default;
    virtual void handleWebEvent(const std::string& event, const std::optional<nlohmann::json>& payload,
                                const std::shared_ptr<BridgeWebView>& from) = 0;
};

}  // namespace corvelane
