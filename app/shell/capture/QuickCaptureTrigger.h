// What a pressed global hot key does. "quickCapture" toggles the
// quick-capture panel of the most recent bridge (hidden when visible, shown
// otherwise; nothing once that bridge is gone). Any other identifier, when
// the program is in the background, brings it forward and then, a main-queue
// step later, tells the main page with "native_shortcut" {"id": ...}; that
// needs no bridge. In the foreground other identifiers do nothing.
//
// Main thread only.
#pragma once

#include "app/shell/capture/GlobalHotKeyCenter.h"
#include "app/shell/capture/QuickCapturePanelController.h"
#include "app/shell/capture/WindowPort.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace corvelane {

inline constexpr const char* kQuickCaptureHotKeyId = "quickCapture";
inline constexpr const char* kNativeShortcutEvent = "native_shortcut";

struct HotKeyTriggerSeams {
    // The panel controller of the bridge, made on first use.
    std::function<QuickCapturePanelController&()> panel;
    std::shared_ptr<WindowPort> windows;
    // Runs work in a later main-queue step.
    std::function<void(std::function<void()> work)> later;
    std::function<void(const std::string& event, const nlohmann::json& payload)> emitToMainPage;
};

// Replaces the centre's press callback; `bridge` is held weakly (any owner
// whose lifetime is the bridge's).
void installHotKeyTrigger(GlobalHotKeyCenter& center, std::weak_ptr<const void> bridge, HotKeyTriggerSeams seams);

}  // namespace corvelane
