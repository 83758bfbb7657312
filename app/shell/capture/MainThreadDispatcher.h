// The main-thread channels of the web interface: the complete list of names
// the synchronous main-thread dispatch accepts, who handles each, and the
// handlers of the window, quick-capture, hot-key, dialog and update
// commands. The bridge's MainThreadChannels table answers code 1 for a name
// without a handler (any other "window:" name included) and code 2 for the
// two calendar and reminders channels; `registerCaptureChannels` fills in
// the 24 names owned here, the gateway and printing components add theirs.
//
// Payloads are read as received, not through their "input" member. A
// boolean is a JSON boolean or the number 0 or 1; anything else is the
// default (the text "true" is not true).
//
// Registration before the bridge is made; the handlers run on the main
// thread.
#pragma once

#include "app/bridge/BridgeChannels.h"
#include "app/shell/capture/AppUpdatePort.h"
#include "app/shell/capture/DialogPort.h"
#include "app/shell/capture/GlobalHotKeyCenter.h"
#include "app/shell/capture/QuickCapturePanelController.h"
#include "app/shell/capture/WindowPort.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvelane {

enum class MainThreadChannelOwner { capture, localGateway, printing, asyncSources };

struct MainThreadChannelEntry {
    std::string_view name;
    MainThreadChannelOwner owner;
};

// The 37 names: the 25 of the main-thread list and the 12 window commands.
extern const std::array<MainThreadChannelEntry, 37> kMainThreadDispatcherChannels;

// A boolean member: a boolean, or the number 0 or 1; else `fallback`.
bool payloadBoolean(const nlohmann::json& payload, const std::string& key, bool fallback);

// What the capture handlers act on. `panel` makes the panel controller on
// first use. The two dialogs are deferred channels: while one is open the
// bridge holds its intake, so later messages wait and are answered after the
// dialog's reply.
struct CaptureChannelPorts {
    std::function<QuickCapturePanelController&()> panel;
    std::shared_ptr<WindowPort> windows;
    std::shared_ptr<GlobalHotKeyCenter> hotKeys;
    std::shared_ptr<DialogPort> dialogs;
    std::shared_ptr<AppUpdatePort> updates;
};

void registerCaptureChannels(MainThreadChannels& channels, std::shared_ptr<CaptureChannelPorts> ports);

}  // namespace corvelane
