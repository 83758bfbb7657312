// The desktop program: one GtkApplication with one workspace window that
// shows the web interface, the bridge and the workspace model behind it,
// and the extensions that plug into it (see DesktopExtension.h). A second
// launch hands its URLs to the running instance and presents its window.
//
// SIGTERM, SIGINT and the end of the session always end the program with
// status 0 and the store closed; only the window's close and the quit
// action pass the close guard.
//
// Main thread only. One per process.
#pragma once

#include "app/bridge/ReactNativeBridge.h"
#include "app/shell/WorkspaceModel.h"
#include "app/shell/gtk/DesktopExtension.h"
#include "app/shell/gtk/GLibMainQueue.h"
#include "app/shell/gtk/WebInterfaceHost.h"
#include "platform/glib/GObjectOwner.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

namespace corvelane {

class DesktopApplication final : public DesktopHost {
public:
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 480;
    static constexpr int kFirstWidth = 1180;
    static constexpr int kFirstHeight = 760;
    static constexpr const char* kWindowFrameKey = "NSWindow Frame CorvelaneWorkspace";

    explicit DesktopApplication(std::vector<std::unique_ptr<DesktopExtension>> extensions);
    ~DesktopApplication() override;
    DesktopApplication(const DesktopApplication&) = delete;
    DesktopApplication& operator=(const DesktopApplication&) = delete;

    // Runs the main loop; the exit status.
    int run(int argc, char** argv);

    // DesktopHost
    GtkApplication* application() override { return application_.get(); }
    GtkWindow* mainWindow() override { return window_; }
    std::shared_ptr<ReactNativeBridge> bridge() override { return bridge_; }
    WorkspaceModel& model() override { return *model_; }
    void presentMainWindow(guint32 eventTime) override;
    void openURL(const std::string& url) override;
    GtkWidget* makeWebView(const std::string& uri, bool transparent) override;
    void setCloseHidesWindow(bool hides) override { closeHidesWindow_ = hides; }
    void requestQuit() override;

private:
    static void onStartup(GApplication* application, gpointer self);
    static void onActivate(GApplication* application, gpointer self);
    static void onOpen(GApplication* application, GFile** files, gint count, const gchar* hint, gpointer self);
    static void onShutdown(GApplication* application, gpointer self);
    static gboolean onCloseRequest(GtkWindow* window, gpointer self);
    static gboolean onTerminationSignal(gpointer self);

    void startUp();
    void buildWindow();
    void stop();
    // Ends the program past the guard: every window goes, then the loop.
    void endNow();
    bool passesCloseGuard();

    std::vector<std::unique_ptr<DesktopExtension>> extensions_;
    platform::GObjectOwner<GtkApplication> application_;
    std::shared_ptr<GLibMainQueue> mainQueue_;
    std::shared_ptr<WebViewRegistry> registry_;
    std::shared_ptr<ReactNativeBridge> bridge_;
    std::shared_ptr<WorkspaceModel> model_;
    std::unique_ptr<WebInterfaceHost> host_;
    GtkWindow* window_ = nullptr;
    bool closeHidesWindow_ = false;
    bool started_ = false;
    bool stopped_ = false;
    bool ending_ = false;
    std::vector<guint> signalSources_;
};

}  // namespace corvelane
