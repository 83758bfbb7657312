// Where a main-frame navigation of our views may go: our own pages (the
// "corvelane:" scheme, the error pages, which show as "about:blank", and
// file URLs of the interface folder the host loads when the scheme cannot
// serve it) load; http and https links go to the user's browser; anything
// else is dropped. A new-window request never opens a window of ours: http
// and https go to the browser, the rest is dropped. Pure; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

enum class NavigationDecision { load, openInBrowser, drop };

struct NavigationRequest {
    std::string uri;
    // The local path of a "file:" URI, decoded; absent for other schemes or
    // when it could not be decoded.
    std::optional<std::filesystem::path> filePath;
    bool newWindow = false;
};

// `interfaceFolder`: the folder whose files the host may load directly.
NavigationDecision decideNavigation(const NavigationRequest& request,
                                    const std::optional<std::filesystem::path>& interfaceFolder);

// The scheme of `uri`, lower-cased; "" when it has none.
std::string uriScheme(std::string_view uri);

}  // namespace corvelane
