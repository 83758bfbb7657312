// The application's event bus: native events go into the main page or the
// quick-capture panel's page as script calls, the capture page's own events
// are forwarded to the main page, and the interface theme the page last
// announced is kept for the window's backdrop. No queue and no subscribers:
// an event for a view that is gone is dropped.
//
// Holds both views weakly (their hosts own them). Main thread only.
#pragma once

#include "app/bridge/AppEventSink.h"
#include "app/bridge/BridgeWebView.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvelane {

class AppEventBus final : public AppEventSink {
public:
    enum class Target { main, capturePanel };

    void setMainView(const std::shared_ptr<BridgeWebView>& view) { mainView_ = view; }
    void setCapturePanelView(const std::shared_ptr<BridgeWebView>& view) { capturePanelView_ = view; }
    std::shared_ptr<BridgeWebView> mainView() const { return mainView_.lock(); }
    std::shared_ptr<BridgeWebView> capturePanelView() const { return capturePanelView_.lock(); }

    // Drops the event when the payload is not an object, cannot be written
    // as UTF-8 JSON, or the target view is gone.
    void emit(const std::string& name, const nlohmann::json& payload, Target target);
    void emitUndoRequest(bool redo);

    void handleWebEvent(const std::string& event, const std::optional<nlohmann::json>& payload,
                        const std::shared_ptr<BridgeWebView>& from) override;

    bool chromeThemeReceived() const { return chromeThemeReceived_; }
    bool chromeThemeIsDark() const { return chromeThemeIsDark_; }
    // Called when the announced theme flips between dark and light.
    std::function<void()> onChromeThemeChange;

private:
    std::weak_ptr<BridgeWebView> mainView_;
    std::weak_ptr<BridgeWebView> capturePanelView_;
    bool chromeThemeReceived_ = false;
    bool chromeThemeIsDark_ = false;
};

}  // namespace corvelane
