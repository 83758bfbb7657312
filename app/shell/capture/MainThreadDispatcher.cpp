/*
 * Builds the handlers of the capture-owned channels and adds them to the bridge's table. A handler
 * reads what it needs from the payload, finds its window through the sending view and calls one of
 * the ports; the two dialogs instead keep a reply object and answer from the dialog's callback.
 * When the sending view sits in the quick-capture panel, the pin and hide commands go to the
 * panel's own controller and backend rather than to the window port. Handlers that use the ports
 * hold a share of them, so the ports live as long as those handlers do.
 */
#include "app/shell/capture/MainThreadDispatcher.h"

#include "app/bridge/PayloadReaders.h"
#include "app/bridge/ReactNativeBridge.h"

#include <optional>

namespace corvelane {

using Owner = MainThreadChannelOwner;

// An entry here names a channel and its owner but adds no handler; that is done by the register
// functions. The length is part of the type declared in the header, so a new name means changing
// 37 in both places, and too few entries would leave empty names at the end.
const std::array<MainThreadChannelEntry, 37> kMainThreadDispatcherChannels = {{
    {"open_apple_privacy_settings", Owner::capture},
    {"open_quick_capture_window", Owner::capture},
    {"prepare_quick_capture_window", Owner::capture},
    {"close_quick_capture_window", Owner::capture},
    {"minimize_quick_capture_window", Owner::capture},
    {"refresh_menu_bar_tray", Owner::capture},
    {"get_local_gateway_settings", Owner::localGateway},
    {"save_local_gateway_settings", Owner::localGateway},
    {"create_local_gateway_credential", Owner::localGateway},
    {"list_local_gateway_credentials", Owner::localGateway},
    {"revoke_local_gateway_credential", Owner::localGateway},
    {"list_local_gateway_operations", Owner::localGateway},
    {"decide_local_gateway_operation", Owner::localGateway},
    {"invoke_local_gateway_tool", Owner::localGateway},
    {"sync_apple_sources", Owner::asyncSources},
    {"writeback_apple_task", Owner::asyncSources},
    {"window:setAlwaysOnTop", Owner::capture},
    {"window:isAlwaysOnTop", Owner::capture},
    {"window:startDragging", Owner::capture},
    {"window:stopDragging", Owner::capture},
    {"window:canRegisterShortcut", Owner::capture},
    {"window:registerShortcut", Owner::capture},
    {"window:unregisterShortcut", Owner::capture},
    {"window:hide", Owner::capture},
    {"window:minimize", Owner::capture},
    {"window:close", Owner::capture},
    {"window:focus", Owner::capture},
    {"window:show", Owner::capture},
    {"openPath", Owner::capture},
    {"confirm", Owner::capture},
    {"notify", Owner::capture},
    {"get_app_update_info", Owner::capture},
    {"check_app_update", Owner::capture},
    {"set_app_update_settings", Owner::capture},
    {"print", Owner::printing},
    {"export-pdf", Owner::printing},
    {"saveFile", Owner::printing},
}};

// A number counts only when it equals 0 or 1 exactly: 1.0 gives true, while 2 or 0.5 gives the
// fallback, as do null, a text and a payload that is not an object.
bool payloadBoolean(const nlohmann::json& payload, const std::string& key, bool fallback) {
    if (!payload.is_object()) return fallback;
    auto found = payload.find(key);
    if (found == payload.end()) return fallback;
    if (found->is_boolean()) return found->get<bool>();
    if (found->is_number()) {
        const double value = found->get<double>();
        if (value == 0) return false;
        if (value == 1) return true;
    }
    return fallback;
}

namespace {

using Handler = MainThreadChannels::Handler;
using Ports = std::shared_ptr<CaptureChannelPorts>;
using Source = std::shared_ptr<BridgeWebView>;

// The window of the sending view, else the key window.
std::optional<WindowPort::Window> targetWindow(WindowPort& windows, const Source& source) {
    if (auto own = windows.windowOf(source)) return own;
    return windows.keyWindow();
}

// Asks only for the view's own window, without falling back to the key window, so a view that sits
// in no window is not taken for the panel even while the panel has the focus.
bool sourceIsCapturePanel(WindowPort& windows, const Source& source) {
    auto own = windows.windowOf(source);
    return own && windows.isCapturePanel(*own);
}

// A command that acts on the target window and replies null.
Handler onTarget(Ports ports, void (WindowPort::*command)(WindowPort::Window)) {
    // The member pointer names a virtual method, so the call reaches the override of the actual
    // port. With neither an own window nor a key window nothing is done, and the reply is still
    // null.
    return [ports, command](ReactNativeBridge&, const nlohmann::json&, const Source& source) -> nlohmann::json {
        if (auto window = targetWindow(*ports->windows, source)) ((*ports->windows).*command)(*window);
        return nullptr;
    };
}

// For commands that have nothing to do here: the page gets the same null reply as from a command
// that ran, not the error for a name without a handler.
Handler accepted() {
    return [](ReactNativeBridge&, const nlohmann::json&, const Source&) -> nlohmann::json { return nullptr; };
}

void registerPanelChannels(MainThreadChannels& channels, const Ports& ports) {
    // No privacy panes exist on Linux: nothing opens, whatever "pane" says.
    channels.add("open_apple_privacy_settings", accepted());
    // The controller is asked for inside the handler, not at registration, because the first call
    // of panel() creates it.
    channels.add("open_quick_capture_window", [ports](ReactNativeBridge&, const nlohmann::json&, const Source&) {
        ports->panel().show();
        return nlohmann::json(nullptr);
    });
    channels.add("prepare_quick_capture_window", [ports](ReactNativeBridge&, const nlohmann::json&, const Source&) {
        ports->panel().prepare();
        return nlohmann::json(nullptr);
    });
    channels.add("close_quick_capture_window", [ports](ReactNativeBridge&, const nlohmann::json&, const Source&) {
        ports->panel().hide();
        return nlohmann::json(nullptr);
    });
    channels.add("minimize_quick_capture_window", [ports](ReactNativeBridge&, const nlohmann::json&, const Source&) {
        ports->panel().minimize();
        return nlohmann::json(nullptr);
    });
    channels.add("refresh_menu_bar_tray", accepted());
}

void registerWindowChannels(MainThreadChannels& channels, const Ports& ports) {
    channels.add("window:setAlwaysOnTop",
                 [ports](ReactNativeBridge&, const nlohmann::json& payload, const Source& source) {
                     const bool on = payloadBoolean(payload, "on", false);
                     WindowPort& windows = *ports->windows;
                     // The panel's pin must be set on its backend, since that is what the
                     // controller asks when the panel loses the focus: a pinned panel stays on
                     // screen, an unpinned one is hidden.
                     if (sourceIsCapturePanel(windows, source)) {
                         ports->panel().backend().setPinned(on);
                     } else if (auto window = targetWindow(windows, source)) {
                         windows.setLevel(*window, on ? WindowPort::kFloatingLevel : WindowPort::kNormalLevel);
                     }
                     // Replies with the value as it was read, so a missing or unusable "on" comes
                     // back as false, the value that was applied.
                     return nlohmann::json(on);
                 });
    channels.add("window:isAlwaysOnTop", [ports](ReactNativeBridge&, const nlohmann::json&, const Source& source) {
        WindowPort& windows = *ports->windows;
        if (sourceIsCapturePanel(windows, source)) return nlohmann::json(ports->panel().backend().isPinned());
        auto window = targetWindow(windows, source);
        // The window is tested first, so an absent one answers false and is never dereferenced.
        // Only the exact level 3 counts as on top.
        return nlohmann::json(window && windows.level(*window) == WindowPort::kFloatingLevel);
    });
    channels.add("window:startDragging", onTarget(ports, &WindowPort::beginDrag));
    channels.add("window:stopDragging", accepted());
    // "excludeId" lets the page test a new text for a hot key it already holds: with the
    // identifier given, that hot key's present combination is no clash; without it, it is.
    channels.add("window:canRegisterShortcut",
                 [ports](ReactNativeBridge&, const nlohmann::json& payload, const Source&) {
                     return nlohmann::json(ports->hotKeys->canRegister(BridgePayload::string(payload, "accelerator"),
                                                                       BridgePayload::optionalString(payload, "excludeId")));
                 });
    // A refused hot key is an ordinary reply of false, not a channel error, so the page has to
    // look at the value.
    channels.add("window:registerShortcut", [ports](ReactNativeBridge&, const nlohmann::json& payload, const Source&) {
        return nlohmann::json(ports->hotKeys->registerHotKey(BridgePayload::string(payload, "id"),
                                                             BridgePayload::string(payload, "accelerator")));
    });
    channels.add("window:unregisterShortcut",
                 [ports](ReactNativeBridge&, const nlohmann::json& payload, const Source&) {
                     ports->hotKeys->unregisterHotKey(BridgePayload::string(payload, "id"));
                     return nlohmann::json(nullptr);
                 });
    channels.add("window:hide", [ports](ReactNativeBridge&, const nlohmann::json&, const Source& source) {
        WindowPort& windows = *ports->windows;
        // Hiding through the controller also moves its state from visible to prepared. Taking the
        // window off screen directly would leave it at visible, and the next press of the
        // quick-capture hot key would hide again instead of showing the panel.
        if (sourceIsCapturePanel(windows, source)) {
            ports->panel().hide();
        } else if (auto window = targetWindow(windows, source)) {
            windows.orderOut(*window);
        }
        return nlohmann::json(nullptr);
    });
    channels.add("window:minimize", onTarget(ports, &WindowPort::minimize));
    channels.add("window:close", onTarget(ports, &WindowPort::close));
    // Both names ignore the sending view: the program as a whole comes forward with its key
    // window, whichever page asked.
    auto activate = [ports](ReactNativeBridge&, const nlohmann::json&, const Source&) {
        ports->windows->activateApplication();
        return nlohmann::json(nullptr);
    };
    channels.add("window:focus", activate);
    channels.add("window:show", activate);
}

void registerDialogChannels(MainThreadChannels& channels, const Ports& ports) {
    // The dialogs answer once the user has closed them; the bridge holds
    // its intake until then.
    channels.addDeferred("openPath", [ports](ReactNativeBridge&, const nlohmann::json& payload, const Source&,
                                             TaskReply reply) {
        DialogPort::OpenRequest request;
        request.directories = payloadBoolean(payload, "directory", false);
        request.multiple = payloadBoolean(payload, "multiple", false);
        request.title = BridgePayload::optionalString(payload, "title");
        // The callback copies the reply and the flag because it may run after this handler has
        // returned, when the local request is gone.
        ports->dialogs->runOpenPanel(request, [reply, multiple = request.multiple](
                                                  std::optional<std::vector<std::string>> chosen) {
            // The reply's shape follows the request: cancelled gives null; with "multiple" the
            // page gets an array even for one path, ["/a"]; without it the bare text "/a", or null
            // when the list is empty.
            if (!chosen) return reply.succeed(nullptr);
            if (multiple) return reply.succeed(*chosen);
            if (chosen->empty()) return reply.succeed(nullptr);
            reply.succeed(chosen->front());
        });
    });
    channels.addDeferred("confirm", [ports](ReactNativeBridge&, const nlohmann::json& payload, const Source&,
                                            TaskReply reply) {
        DialogPort::AlertRequest request;
        // The names shift by one here: the payload's "title" becomes the alert's main message and
        // its "message" the smaller text below. An absent title falls back to the program's name.
        request.message = BridgePayload::optionalString(payload, "title").value_or("Corvelane");
        request.informativeText = BridgePayload::optionalString(payload, "message").value_or("");
        request.firstButton = BridgePayload::optionalString(payload, "okLabel").value_or("确定");
        request.secondButton = "取消";
        // True stands for the first button, the confirming one; the second button gives false.
        ports->dialogs->runAlert(request, [reply](bool firstButton) { reply.succeed(firstButton); });
    });
    channels.add("notify", [](ReactNativeBridge&, const nlohmann::json&, const Source&) {
        return nlohmann::json(true);
    });
    channels.add("get_app_update_info", [ports](ReactNativeBridge&, const nlohmann::json&, const Source&) {
        return nlohmann::json(ports->updates->infoSnapshot());
    });
    channels.add("check_app_update", [ports](ReactNativeBridge&, const nlohmann::json&, const Source&) {
        AppUpdatePort& updates = *ports->updates;
        // Starting comes first because both conditions below are read after it. The reply is true
        // whether or not a check was begun and does not wait for its result.
        updates.start();
        if (updates.started() && updates.hasUpdater()) updates.checkForUpdates();
        return nlohmann::json(true);
    });
    channels.add("set_app_update_settings",
                 [ports](ReactNativeBridge&, const nlohmann::json& payload, const Source&) {
                     auto found = payload.find("automaticallyChecks");
                     // Without the member the handler leaves before the updater is touched, so an
                     // empty payload does not start it.
                     if (found == payload.end()) return nlohmann::json(true);
                     // The optional keeps "unusable" apart from "false", which a fallback value
                     // could not do: 0 switches the automatic checks off, while 2 or "false"
                     // leaves the setting as it was.
                     std::optional<bool> checks;
                     if (found->is_boolean()) checks = found->get<bool>();
                     if (found->is_number() && (found->get<double>() == 0 || found->get<double>() == 1)) {
                         checks = found->get<double>() == 1;
                     }
                     if (!checks) return nlohmann::json(true);
                     AppUpdatePort& updates = *ports->updates;
                     // The setting is passed on only to an updater that has started; otherwise it
                     // is dropped and the reply is still true.
                     updates.start();
                     if (updates.started() && updates.hasUpdater()) updates.setAutomaticallyChecks(*checks);
                     return nlohmann::json(true);
                 });
}

}  // namespace

// Adds handlers for the names marked as capture in the table above. The ports are kept by the
// handlers, but their members are not checked here, so they must be set before a handler runs.
void registerCaptureChannels(MainThreadChannels& channels, std::shared_ptr<CaptureChannelPorts> ports) {
    registerPanelChannels(channels, ports);
    registerWindowChannels(channels, ports);
    registerDialogChannels(channels, ports);
}

}  // namespace corvelane
