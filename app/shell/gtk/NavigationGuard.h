// Applies the navigation policy to a web view: main-frame navigations stay
// on our pages, http and https links and every new-window request open in
// the user's browser, other navigations are dropped. Responses are left to
// WebKit.
//
// Main thread only.
#pragma once

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace corvelane {

struct NavigationGuardSeams {
    // The folder whose files the host may load directly (absent: none).
    std::function<std::optional<std::filesystem::path>()> interfaceFolder;
    // Hands a URI to the user's browser.
    std::function<void(const std::string& uri)> openInBrowser;
};

void guardNavigation(WebKitWebView* view, NavigationGuardSeams seams);

// The desktop's handler for the URI's scheme, asynchronously; failures are
// logged on standard error.
void openInDefaultBrowser(const std::string& uri);

}  // namespace corvelane
