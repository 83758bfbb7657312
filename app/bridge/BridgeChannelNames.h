// The channel names that the routing of a message looks at. Names are
// compared exactly, case-sensitively. The 25 main-thread channels run
// synchronously on the main thread, like every name that begins "window:";
// the four task channels run as tasks on the main thread; everything else
// goes to the database queue.
// Constant data; any thread.
#pragma once

#include <array>
#include <string_view>

namespace corvelane::BridgeChannelNames {

inline constexpr std::string_view kWindowPrefix = "window:";
inline constexpr std::string_view kAppEvent = "app_event";

// In their order of declaration.
inline constexpr std::array<std::string_view, 25> kMainThreadChannels = {
    "open_apple_privacy_settings", "open_quick_capture_window", "prepare_quick_capture_window",
    "close_quick_capture_window", "minimize_quick_capture_window", "refresh_menu_bar_tray",
    "get_local_gateway_settings", "save_local_gateway_settings", "create_local_gateway_credential",
    "list_local_gateway_credentials", "revoke_local_gateway_credential", "list_local_gateway_operations",
    "decide_local_gateway_operation", "invoke_local_gateway_tool", "sync_apple_sources", "writeback_apple_task",
    "openPath", "print", "export-pdf", "saveFile", "notify", "confirm", "get_app_update_info",
    "check_app_update", "set_app_update_settings",
};

// Run as main-thread tasks before the main-thread list is consulted.
inline constexpr std::array<std::string_view, 4> kTaskChannels = {
    "fetch_url", "sync_apple_sources", "writeback_apple_task", "print_preview",
};

bool isMainThreadChannel(std::string_view channel);
bool isTaskChannel(std::string_view channel);
// A main-thread channel or a "window:" name.
bool runsOnMainThread(std::string_view channel);

}  // namespace corvelane::BridgeChannelNames
