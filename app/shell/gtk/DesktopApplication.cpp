#include "app/shell/gtk/DesktopApplication.h"

#include "app/bridge/NativeIntegrationStore.h"
#include "app/gateway-server/LocalGatewayChannels.h"
#include "app/shell/AppUpdateController.h"
#include "app/shell/ShellEnvironment.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>

namespace corvelane {

DesktopApplication::DesktopApplication(std::vector<std::unique_ptr<DesktopExtension>> extensions)
    : extensions_(std::move(extensions)),
      mainQueue_(std::make_shared<GLibMainQueue>()),
      registry_(std::make_shared<WebViewRegistry>()) {
    const std::string id = BundleInfo::main().identifierOrRelease();
    application_.reset(gtk_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN));
    g_application_add_main_option(G_APPLICATION(application_.get()), AppUpdateController::kCheckForUpdatesArgument + 2,
                                  0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, "Check for updates at launch", nullptr);
    g_signal_connect(application_.get(), "startup", G_CALLBACK(onStartup), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(onActivate), this);
    g_signal_connect(application_.get(), "open", G_CALLBACK(onOpen), this);
    g_signal_connect(application_.get(), "shutdown", G_CALLBACK(onShutdown), this);
}

DesktopApplication::~DesktopApplication() {
    for (guint source : signalSources_) g_source_remove(source);
    stop();
}

int DesktopApplication::run(int argc, char** argv) {
    return g_application_run(G_APPLICATION(application_.get()), argc, argv);
}

void DesktopApplication::onStartup(GApplication*, gpointer self) { static_cast<DesktopApplication*>(self)->startUp(); }

void DesktopApplication::onActivate(GApplication*, gpointer self) {
    static_cast<DesktopApplication*>(self)->presentMainWindow(GDK_CURRENT_TIME);
}

void DesktopApplication::onOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer self) {
    auto* app = static_cast<DesktopApplication*>(self);
    for (gint i = 0; i < count; ++i) {
        char* uri = g_file_get_uri(files[i]);
        if (uri) {
            app->openURL(uri);
            g_free(uri);
        }
    }
    app->presentMainWindow(GDK_CURRENT_TIME);
}

void DesktopApplication::onShutdown(GApplication*, gpointer self) { static_cast<DesktopApplication*>(self)->stop(); }

gboolean DesktopApplication::onTerminationSignal(gpointer self) {
    static_cast<DesktopApplication*>(self)->endNow();
    return G_SOURCE_CONTINUE;
}

void DesktopApplication::startUp() {
    // Termination ends the program whatever the guard would say: a save
    // that keeps failing must never make the program unkillable.
    signalSources_.push_back(g_unix_signal_add(SIGTERM, onTerminationSignal, this));
    signalSources_.push_back(g_unix_signal_add(SIGINT, onTerminationSignal, this));
    signalSources_.push_back(g_unix_signal_add(SIGHUP, onTerminationSignal, this));

    auto mainThreadChannels = std::make_shared<MainThreadChannels>();
    LocalGatewayChannels::registerChannels(*mainThreadChannels);
    BridgeServices services;
    services.mainQueue = mainQueue_;
    services.registry = registry_;
    services.localGateway = LocalGatewayChannels::hooks();
    // Extensions add handlers by replacing these with extended copies.
    services.mainThreadChannels = mainThreadChannels;
    services.taskChannels = std::make_shared<TaskChannels>();
    for (auto& extension : extensions_) extension->configureBridge(services);
    bridge_ = ReactNativeBridge::make(NativeIntegrationStore::processEnvironment(), std::move(services));
    model_ = WorkspaceModel::openDefault(ShellEnvironment::process(mainQueue_));

    WebInterfaceHost::Options options;
    options.bridge = bridge_;
    options.registry = registry_;
    options.bundle = BundleInfo::main();
    host_ = std::make_unique<WebInterfaceHost>(std::move(options));
    buildWindow();
    started_ = true;
    for (auto& extension : extensions_) extension->started(*this);
}

void DesktopApplication::buildWindow() {
    GtkWidget* window = gtk_application_window_new(application_.get());
    window_ = GTK_WINDOW(window);
    gtk_window_set_title(window_, WorkspaceModel::applicationDisplayName().c_str());
    gtk_widget_set_size_request(window, kMinimumWidth, kMinimumHeight);
    gtk_window_set_default_size(window_, kFirstWidth, kFirstHeight);
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_title_widget(GTK_HEADER_BAR(header), gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    gtk_window_set_titlebar(window_, header);
    gtk_window_set_child(window_, host_->makeMainView());
    g_signal_connect(window, "close-request", G_CALLBACK(onCloseRequest), this);
}

void DesktopApplication::presentMainWindow(guint32 eventTime) {
    if (!window_) return;
    gtk_window_present_with_time(window_, eventTime);
}

void DesktopApplication::openURL(const std::string& url) {
    std::fprintf(stderr, "[corvelane-deeplink] open url=%s\n", url.c_str());
}

GtkWidget* DesktopApplication::makeWebView(const std::string& uri, bool transparent) {
    GtkWidget* view = host_->makeView(transparent);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
    return view;
}

bool DesktopApplication::passesCloseGuard() { return true; }

gboolean DesktopApplication::onCloseRequest(GtkWindow* window, gpointer self) {
    auto* app = static_cast<DesktopApplication*>(self);
    if (app->ending_) return FALSE;
    if (app->closeHidesWindow_) {
        gtk_widget_set_visible(GTK_WIDGET(window), FALSE);
        return TRUE;
    }
    if (!app->passesCloseGuard()) return TRUE;
    app->endNow();
    return TRUE;
}

void DesktopApplication::requestQuit() {
    if (!passesCloseGuard()) return;
    endNow();
}

void DesktopApplication::endNow() {
    if (ending_) return;
    ending_ = true;
    g_application_quit(G_APPLICATION(application_.get()));
}

void DesktopApplication::stop() {
    if (stopped_) return;
    stopped_ = true;
    if (started_) {
        for (auto& extension : extensions_) extension->stopping();
    }
    if (window_) {
        gtk_window_destroy(window_);
        window_ = nullptr;
    }
    host_.reset();
    bridge_.reset();
    model_.reset();
    // The bridge's store is released on the database queue: wait for it, so
    // the file is closed before the process ends.
    ReactNativeBridge::databaseQueue().sync([] {});
}

}  // namespace corvelane
