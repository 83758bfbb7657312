// The desktop program: one GtkApplication with one workspace window that
// shows the web interface, the bridge and the workspace model behind it,
// and the extensions that plug into it (see DesktopExtension.h). A second
// launch hands its URLs to the running instance and presents its window.
//
// SIGTERM, SIGINT and the end of the session always end the program with
// status 0 and the store closed; only the window's close and the quit
// action pass the close guard.
//
// It is the program's root: it makes the core engine, the bridges' one
// database queue, the calendar worker queue, the update controller and the
// outside dialogs, lends them to the bridge, the model and the extensions,
// and once every borrower has gone runs what the queues still hold and
// joins them.
//
// Main thread only. One per process.
#pragma once

#include "app/bridge/ReactNativeBridge.h"
#include "app/shell/AppEventBus.h"
#include "app/shell/AppUpdateController.h"
#include "app/shell/DesktopLifecycle.h"
#include "app/shell/WorkspaceModel.h"
#include "app/shell/gtk/ActivationWatch.h"
#include "app/shell/gtk/DesktopKeyMonitors.h"
#include "app/shell/gtk/extension/DesktopExtension.h"
#include "app/shell/gtk/GLibMainQueue.h"
#include "app/shell/gtk/WebInterfaceHost.h"
#include "core/engine/CoreEngine.h"
#include "platform/SerialQueue.h"
#include "platform/dialogs/OutOfProcessDialogs.h"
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
    static constexpr guint kPeriodicSyncSeconds = 900;
    static constexpr const char* kWindowClass = "corvelane-workspace";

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
    AppEventBus& eventBus() override { return *eventBus_; }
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
    static void onWindowAdded(GtkApplication* application, GtkWindow* window, gpointer self);
    static gboolean onCloseRequest(GtkWindow* window, gpointer self);
    static gboolean onTerminationSignal(gpointer self);
    static gint onLocalOptions(GApplication* application, GVariantDict* options, gpointer self);
    static void onQueryEnd(GtkApplication* application, gpointer self);
    static void onQuitAction(GSimpleAction* action, GVariant* parameter, gpointer self);
    static gboolean onPeriodicSync(gpointer self);
    static gboolean onDiagnosticsTick(gpointer self);

    void startUp();
    void buildWindow();
    void attachModel();
    void applyBackdrop();
    void saveWindowFrame();
    void writeDiagnostics();
    bool prefersDarkAppearance() const;
    void stop();
    // Ends the program past the guard: every window goes, then the loop.
    void endNow();
    void drainMainContext();
    bool passesCloseGuard();

    // The root's own objects, declared first so that they go last, after
    // everything that borrows them: the calendar queue before the database
    // queue its work waits on, the engine after both. The clock is the one
    // every time the program writes is read from; the HTTP session (and its
    // thread, joined when it goes) serves the sync client and "fetch_url".
    std::shared_ptr<const CorvelaneClock> clock_;
    std::shared_ptr<platform::SyncURLSession> urlSession_;
    std::shared_ptr<CoreEngine> engine_;
    std::shared_ptr<SerialQueue> databaseQueue_;
    std::shared_ptr<SerialQueue> calendarQueue_;
    std::shared_ptr<AppUpdateController> updates_;
    std::shared_ptr<dialogs::OutOfProcessDialogs> dialogs_;
    std::vector<std::unique_ptr<DesktopExtension>> extensions_;
    platform::GObjectOwner<GtkApplication> application_;
    std::shared_ptr<GLibMainQueue> mainQueue_;
    std::shared_ptr<WebViewRegistry> registry_;
    std::shared_ptr<ReactNativeBridge> bridge_;
    std::shared_ptr<WorkspaceModel> model_;
    std::unique_ptr<WebInterfaceHost> host_;
    std::shared_ptr<AppEventBus> eventBus_;
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<DesktopLifecycle> lifecycle_;
    std::shared_ptr<LifecycleModel> lifecycleModel_;
    std::unique_ptr<DesktopKeyMonitors> keyMonitors_;
    std::unique_ptr<ActivationWatch> activation_;
    platform::GObjectOwner<GtkCssProvider> backdropStyle_;
    bool checkForUpdatesAsked_ = false;
    guint periodicSyncSource_ = 0;
    guint diagnosticsSource_ = 0;
    GtkWindow* window_ = nullptr;
    bool closeHidesWindow_ = false;
    bool started_ = false;
    bool stopped_ = false;
    bool ending_ = false;
    std::vector<guint> signalSources_;
};

}  // namespace corvelane
