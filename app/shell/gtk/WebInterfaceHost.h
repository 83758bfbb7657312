// The native host of the web interface: one web context for the process
// with the "corvelane" scheme serving the interface folder, and the web
// views that show it. Each view gets its own user content manager with the
// bridge's "corvelaneNative" handler (when there is a bridge), the page
// globals and, on the internal channel, the error collector. The host loads
// the main page or one of the error pages, and keeps the registry's and the
// event bus's main view current.
//
// The scheme is bound when the context is made, from the interface found
// then; without an interface the context serves no scheme.
//
// Main thread only.
#pragma once

#include "app/bridge/ReactNativeBridge.h"
#include "app/bridge/WebViewRegistry.h"
#include "app/shell/ReactUILocation.h"
#include "app/shell/gtk/WebKitBridgeView.h"
#include "platform/BundleInfo.h"
#include "platform/glib/GObjectOwner.h"

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvelane {

class WebInterfaceHost {
public:
    static constexpr const char* kHandlerName = "corvelaneNative";
    static constexpr const char* kScheme = "corvelane";
    static constexpr const char* kStartURL = "corvelane://app/index.html";
    static constexpr const char* kCaptureURL = "corvelane://app/index.html?capture=1";

    struct Options {
        std::shared_ptr<ReactNativeBridge> bridge;  // absent: the store could not be opened
        std::shared_ptr<WebViewRegistry> registry;
        BundleInfo bundle;
        std::function<ReactUISearchInputs()> searchInputs = currentReactUISearchInputs;
        // Called with each main view the host makes.
        std::function<void(const std::shared_ptr<WebKitBridgeView>&)> mainViewChanged;
        // Called once per view made, to add the navigation policy.
        std::function<void(WebKitWebView*)> prepareView;
    };

    explicit WebInterfaceHost(Options options);
    ~WebInterfaceHost();
    WebInterfaceHost(const WebInterfaceHost&) = delete;
    WebInterfaceHost& operator=(const WebInterfaceHost&) = delete;

    // A new view (floating reference) on the host's context and bridge.
    GtkWidget* makeView(bool transparent);
    // Makes the main view, loads the start page or an error page into it and
    // makes it the registry's current view.
    GtkWidget* makeMainView();
    // The page load of the main view: an error page, the start URL, or the
    // index file itself when the interface vanished after the first lookup.
    void load(WebKitWebView* view);

    std::shared_ptr<WebKitBridgeView> mainView() const { return mainView_; }
    WebKitWebContext* context();
    std::optional<std::filesystem::path> interfaceIndex() const { return reactUIIndexPath(options_.searchInputs()); }
    // What the quick-capture panel loads: the capture page on the scheme,
    // or, without an interface, the index file's URL (or the null device's)
    // with the query "capture=1".
    std::string captureLaunchURL() const;
    // The page global assignments every view gets, in order.
    std::vector<std::string> pageGlobalScripts() const;
    bool isInternalChannel() const;

    // The backdrop colour: dark when the desktop prefers a dark scheme.
    static GdkRGBA backdropColour(bool dark);

private:
    Options options_;
    platform::GObjectOwner<WebKitWebContext> context_;
    std::shared_ptr<WebKitBridgeView> mainView_;
};

}  // namespace corvelane
