#include "app/shell/capture/gtk/QuickCaptureExtension.h"

#include "app/bridge/ReactNativeBridge.h"
#include "app/shell/AppEventBus.h"
#include "app/shell/AppEventScripts.h"
#include "app/shell/capture/GlobalHotKeyCenter.h"
#include "app/shell/capture/MainThreadDispatcher.h"
#include "app/shell/capture/QuickCapturePanelController.h"
#include "app/shell/capture/QuickCaptureTrigger.h"
#include "app/shell/capture/gtk/GtkDialogs.h"
#include "app/shell/capture/gtk/GtkQuickCapturePanel.h"
#include "app/shell/capture/gtk/GtkWindowPort.h"
#include "app/shell/capture/gtk/SessionHotKeyBackend.h"
#include "platform/glib/GObjectOwner.h"

#include <webkit/webkit.h>

namespace corvelane {

namespace {

constexpr const char* kQuickCaptureOpenedEvent = "pavrone://quick-capture-opened";

void evaluateNow(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// An event sent before the page has installed its hook is lost, and a
// module page installs it only once its imports have arrived, which can be
// after the load has finished. So the event waits for the hook: asked for
// every 50 ms, at most 5 s, then sent anyway (without the hook the script
// does nothing).
struct PendingEvent {
    platform::GObjectOwner<WebKitWebView> view;
    std::string script;
    int attemptsLeft;
};

void deliverWhenHooked(PendingEvent* pending) {
    webkit_web_view_evaluate_javascript(
        pending->view.get(), "typeof window.__corvelaneEmitAppEvent === 'function'", -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* pending = static_cast<PendingEvent*>(data);
            GError* error = nullptr;
            platform::GObjectOwner<JSCValue> value(
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
            const bool hooked = value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
            value.reset();
            if (error) g_error_free(error);
            if (hooked || pending->attemptsLeft-- <= 0) {
                evaluateNow(pending->view.get(), pending->script);
                delete pending;
                return;
            }
            g_timeout_add(
                50,
                +[](gpointer data) -> gboolean {
                    deliverWhenHooked(static_cast<PendingEvent*>(data));
                    return G_SOURCE_REMOVE;
                },
                pending);
        },
        pending);
}

// A page still loading (the panel's first show) would lose the script, so it
// waits for the load to finish, then for the page's hook.
void evaluateEvent(GtkWidget* view, const char* event, const nlohmann::json& payload) {
    if (!view || !WEBKIT_IS_WEB_VIEW(view)) return;
    auto script = appEventScript(event, payload);
    if (!script) return;
    WebKitWebView* webView = WEBKIT_WEB_VIEW(view);
    if (!webkit_web_view_is_loading(webView)) {
        deliverWhenHooked(new PendingEvent{platform::GObjectOwner<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(webView))),
                                           std::move(*script), 100});
        return;
    }
    // Only the script waits here, so a view destroyed while loading goes
    // with its handler and the script.
    auto* waiting = new std::string(std::move(*script));
    g_signal_connect_data(
        webView, "load-changed",
        G_CALLBACK(+[](WebKitWebView* loading, WebKitLoadEvent step, gpointer data) {
            if (step != WEBKIT_LOAD_FINISHED) return;
            deliverWhenHooked(new PendingEvent{
                platform::GObjectOwner<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(loading))),
                *static_cast<std::string*>(data), 100});
            g_signal_handlers_disconnect_by_data(loading, data);
        }),
        waiting, [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
}

// Everything lives from configureBridge until the program ends; the host is
// there from `started` to `stopping`, the only time channels and keys run.
class QuickCaptureExtension final : public DesktopExtension {
public:
    void configureBridge(BridgeServices& services, const DesktopServices& program) override {
        auto backend = std::make_unique<SessionHotKeyBackend>();
        hotKeyBackend_ = backend.get();
        hotKeys_ = std::make_shared<GlobalHotKeyCenter>(std::move(backend));

        GtkWindowPortSeams windowSeams;
        windowSeams.mainWindow = [this] { return host_ ? host_->mainWindow() : nullptr; };
        windowSeams.panelWindow = [this] { return gtkPanel_ ? gtkPanel_->window() : nullptr; };
        windowSeams.presentMainWindow = [this](guint32 time) {
            if (host_) host_->presentMainWindow(time);
        };
        windowSeams.hotKeyTime = [this] { return static_cast<guint32>(hotKeyBackend_->lastPressTime()); };
        windows_ = std::make_shared<GtkWindowPort>(windowSeams);

        auto ports = std::make_shared<CaptureChannelPorts>();
        ports->panel = [this]() -> QuickCapturePanelController& { return panel(); };
        ports->windows = windows_;
        ports->hotKeys = hotKeys_;
        ports->dialogs = std::make_shared<GtkDialogs>(
            [this]() -> GtkWindow* {
                if (gtkPanel_ && gtkPanel_->window() && gtk_window_is_active(gtkPanel_->window())) {
                    return gtkPanel_->window();
                }
                return host_ ? host_->mainWindow() : nullptr;
            },
            *program.dialogs);
        ports->updates = program.updates;

        // Added to whatever the other components registered already.
        auto channels = services.mainThreadChannels ? std::make_shared<MainThreadChannels>(*services.mainThreadChannels)
                                                    : std::make_shared<MainThreadChannels>();
        registerCaptureChannels(*channels, ports);
        services.mainThreadChannels = channels;

        auto earlier = services.installHotKeyTrigger;
        services.installHotKeyTrigger = [this, earlier](const std::weak_ptr<ReactNativeBridge>& bridge) {
            if (earlier) earlier(bridge);
            HotKeyTriggerSeams seams;
            seams.panel = [this]() -> QuickCapturePanelController& { return panel(); };
            seams.windows = windows_;
            seams.later = [](std::function<void()> work) {
                auto* step = new std::function<void()>(std::move(work));
                g_idle_add_full(
                    G_PRIORITY_DEFAULT_IDLE,
                    [](gpointer data) -> gboolean {
                        (*static_cast<std::function<void()>*>(data))();
                        return G_SOURCE_REMOVE;
                    },
                    step, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
            };
            // Through the program's event bus, which needs no bridge: a key
            // pressed after the bridge has gone still reaches the page.
            seams.emitToMainPage = [this](const std::string& event, const nlohmann::json& payload) {
                if (host_) host_->eventBus().emit(event, payload, AppEventBus::Target::main);
            };
            installHotKeyTrigger(*hotKeys_, std::weak_ptr<const void>(bridge), seams);
        };
    }

    void started(DesktopHost& host) override {
        host_ = &host;
        windows_->watchPresses(host.mainWindow());
    }

    void stopping() override {
        // Grabs go with the hot-key connection; the panel with its window.
        if (hotKeys_) hotKeys_->onHotKeyDispatch = nullptr;
        panel_.reset();
        gtkPanel_ = nullptr;
        host_ = nullptr;
    }

private:
    QuickCapturePanelController& panel() {
        if (panel_) return *panel_;
        GtkQuickCapturePanelSeams seams;
        seams.bridgeAlive = [this] { return host_ && host_->bridge() != nullptr; };
        seams.makeWebView = [this]() -> GtkWidget* {
            return host_ ? host_->makeWebView(kQuickCaptureLaunchURL, true) : nullptr;
        };
        seams.sendOpenedEvent = [](GtkWidget* view) {
            evaluateEvent(view, kQuickCaptureOpenedEvent, nlohmann::json::object());
        };
        seams.eventTime = [this] { return windows_->latestEventTime(); };
        seams.built = [this](GtkWindow* window) { windows_->watchPresses(window); };
        auto backend = std::make_unique<GtkQuickCapturePanel>(seams);
        gtkPanel_ = backend.get();
        panel_ = std::make_unique<QuickCapturePanelController>(std::move(backend));
        return *panel_;
    }

    DesktopHost* host_ = nullptr;
    SessionHotKeyBackend* hotKeyBackend_ = nullptr;
    std::shared_ptr<GlobalHotKeyCenter> hotKeys_;
    std::shared_ptr<GtkWindowPort> windows_;
    std::unique_ptr<QuickCapturePanelController> panel_;
    GtkQuickCapturePanel* gtkPanel_ = nullptr;
};

}  // namespace

std::unique_ptr<DesktopExtension> makeQuickCaptureExtension() { return std::make_unique<QuickCaptureExtension>(); }

}  // namespace corvelane
