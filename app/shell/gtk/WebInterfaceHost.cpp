/*
 * Creates the web context and the views on it, and picks what the main view loads. makeMainView
 * runs the whole path: makeView asks for the context, which is created on first use, and sets up
 * scripts, message handler and settings; load then chooses a page; last, the registry and the
 * mainViewChanged callback learn of the view. Whether a bridge exists decides both if the message
 * handler is installed and which page appears.
 */
#include "app/shell/gtk/WebInterfaceHost.h"

#include "app/shell/AppUpdateController.h"
#include "app/shell/ReactUISchemeResolver.h"
#include "app/shell/gtk/ErrorPages.h"
#include "platform/webkit/WebKitScriptMessages.h"
#include "platform/webkit/WebKitURIScheme.h"

#include <nlohmann/json.hpp>

namespace corvelane {

namespace {

// Collects the page's uncaught errors for the diagnostics file.
constexpr const char* kErrorCollectorScript =
    "window.__cvErrs = [];"
    "window.addEventListener('error', function (e) {"
    " window.__cvErrs.push(String((e.error && e.error.stack) || e.message || e)); });"
    "window.addEventListener('unhandledrejection', function (e) {"
    " var r = e.reason; window.__cvErrs.push('rej: ' + String((r && r.stack) || r)); });"
    "true;";

// Injected at document start, so the globals and error listeners are in place before the page's
// own scripts run, and into the top frame only. The manager keeps its own reference to the script,
// so the local one is released.
void addDocumentStartScript(WebKitUserContentManager* manager, const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

// For the name "__CORVELANE_CHANNEL__" and the value "internal" this yields
// window.__CORVELANE_CHANNEL__ = "internal"; with the quotes written by the JSON writer. The
// replace handler substitutes invalid UTF-8, where the default one would throw.
std::string globalAssignment(const std::string& name, const std::string& value) {
    // The JSON string writer: a value holding quotes or line breaks cannot
    // end the string literal early.
    return "window." + name + " = " + nlohmann::json(value).dump(-1, ' ', false,
                                                                   nlohmann::json::error_handler_t::replace) + ";";
}

}  // namespace

WebInterfaceHost::WebInterfaceHost(Options options) : options_(std::move(options)) {}

WebInterfaceHost::~WebInterfaceHost() = default;

WebKitWebContext* WebInterfaceHost::context() {
    // All views share the context made by the first call; later calls skip the interface lookup
    // and the scheme binding.
    if (context_) return context_.get();
    context_.reset(webkit_web_context_new());
    if (auto index = interfaceIndex()) {
        // The resolver is fixed to the folder that holds the index file. The callback shares its
        // ownership, so it lives on after this function returns.
        auto resolver = std::make_shared<ReactUISchemeResolver>(index->parent_path());
        platform::bindURIScheme(
            context_.get(), kScheme,
            [resolver](const std::string& uri) -> std::optional<platform::URISchemeBody> {
                try {
                    auto response = resolver->answer(uri);
                    return platform::URISchemeBody{std::move(response.mimeType),
                                                   std::move(response.textEncodingName), std::move(response.data)};
                } catch (const ReactUISchemeError&) {
                    // A resolver failure becomes an empty answer, so this exception does not leave
                    // the callback.
                    return std::nullopt;
                }
            },
            ReactUISchemeError::fileDoesNotExistCode);
    }
    return context_.get();
}

std::string WebInterfaceHost::captureLaunchURL() const {
    if (interfaceIndex()) return kCaptureURL;
    // Without an interface there is no index either: the null device stands
    // in, so the panel still gets a URL that names the capture page.
    char* fileURI = g_filename_to_uri("/dev/null", nullptr, nullptr);
    std::string url = fileURI ? std::string(fileURI) + "?capture=1" : std::string();
    g_free(fileURI);
    return url;
}

bool WebInterfaceHost::isInternalChannel() const {
    return AppUpdateController(options_.bundle).channelId() == "internal";
}

std::vector<std::string> WebInterfaceHost::pageGlobalScripts() const {
    std::vector<std::string> scripts;
    scripts.push_back(globalAssignment("__CORVELANE_CHANNEL__", AppUpdateController(options_.bundle).channelId()));
    // With an absent or empty distribution the global is not defined at all, so a page sees
    // undefined rather than an empty string.
    if (options_.bundle.distribution && !options_.bundle.distribution->empty()) {
        scripts.push_back(globalAssignment("__CORVELANE_DISTRIBUTION__", *options_.bundle.distribution));
    }
    return scripts;
}

GdkRGBA WebInterfaceHost::backdropColour(bool dark) {
    // GdkRGBA takes channels from 0 to 1, hence the division: 36 of 255 becomes about 0.141.
    if (dark) return GdkRGBA{36.0f / 255.0f, 36.0f / 255.0f, 38.0f / 255.0f, 1.0f};
    return GdkRGBA{1.0f, 1.0f, 1.0f, 1.0f};
}

GtkWidget* WebInterfaceHost::makeView(bool transparent) {
    platform::GObjectOwner<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    for (const auto& script : pageGlobalScripts()) addDocumentStartScript(manager.get(), script);
    if (isInternalChannel()) addDocumentStartScript(manager.get(), kErrorCollectorScript);
    // The context and the content manager can be given only at construction, so both must be ready
    // before the view is made.
    GtkWidget* widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context(),
                                                "user-content-manager", manager.get(), nullptr));
    auto* view = WEBKIT_WEB_VIEW(widget);
    if (options_.bridge) {
        // The handler holds the bridge weakly, so a living view does not keep it alive; messages
        // that arrive after it has gone are ignored.
        std::weak_ptr<ReactNativeBridge> weakBridge = options_.bridge;
        platform::receiveScriptMessages(manager.get(), view, kHandlerName,
                                        [weakBridge](const std::string& json, WebKitWebView* from) {
                                            auto bridge = weakBridge.lock();
                                            if (!bridge || !from) return;
                                            bridge->receive(json, WebKitBridgeView::of(from));
                                        });
    }
    // The view holds its own reference to the manager by now, so this only gives up the local one.
    manager.reset();
    if (transparent) {
        // Zero alpha lets whatever lies behind the view show through where the page paints
        // nothing.
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    if (isInternalChannel()) {
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_enable_developer_extras(settings, TRUE);
    }
    // Runs before makeView returns, and so before makeMainView loads anything: a navigation policy
    // added here already covers the first load.
    if (options_.prepareView) options_.prepareView(view);
    return widget;
}

GtkWidget* WebInterfaceHost::makeMainView() {
    GtkWidget* widget = makeView(false);
    auto* view = WEBKIT_WEB_VIEW(widget);
    load(view);
    mainView_ = WebKitBridgeView::of(view);
    if (options_.registry) options_.registry->setLastWebView(mainView_);
    if (options_.mainViewChanged) options_.mainViewChanged(mainView_);
    return widget;
}

void WebInterfaceHost::load(WebKitWebView* view) {
    // The bridge is checked first, so when both the store and the interface are unavailable the
    // page shown is the one about the database.
    if (!options_.bridge) {
        webkit_web_view_load_html(view, errorPages::kDatabaseUnavailable, nullptr);
        return;
    }
    auto index = interfaceIndex();
    if (!index) {
        webkit_web_view_load_html(view, errorPages::kInterfaceMissing, nullptr);
        return;
    }
    auto again = interfaceIndex();
    if (!again) {
        // The interface vanished between the two lookups: the index file of
        // the first one, straight from the disk.
        GError* error = nullptr;
        char* fileURI = g_filename_to_uri(index->c_str(), nullptr, &error);
        if (error) g_error_free(error);
        // If the path cannot be converted to a URI, nothing is loaded and the view stays blank.
        if (fileURI) {
            webkit_web_view_load_uri(view, fileURI);
            g_free(fileURI);
        }
        return;
    }
    webkit_web_view_load_uri(view, kStartURL);
}

}  // namespace corvelane
