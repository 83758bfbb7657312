/*
 * Runs the desktop program from GApplication's signals: startup builds the bridge, the model, the
 * web host and the main window in that order, later signals open URLs, present the window or ask
 * to end, and shutdown takes it all apart. A polite quit or window close asks the lifecycle first,
 * while termination signals and the end of the session skip it; both ways meet in endNow. That
 * quits the main loop, whose shutdown signal leads to stop. The window, host, bridge and model
 * exist only between startUp and stop, so calls that need them belong in that span.
 */
#include "app/shell/gtk/DesktopApplication.h"

#include "app/bridge/NativeIntegrationStore.h"
#include "app/shell/ProgramChannels.h"
#include "app/shell/ShellEnvironment.h"
#include "app/shell/WebInterfaceDiagnostics.h"
#include "app/shell/gtk/LeaveAlertDialog.h"
#include "app/shell/gtk/NavigationGuard.h"
#include "app/shell/gtk/PageFileChooser.h"
#include "app/sources/calendar/EventKitSourceError.h"
#include "app/sources/channels/CalendarChannels.h"
#include "core/engine/CoreResourceBundle.h"
#include "platform/net/CurlURLSession.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <sstream>

namespace corvelane {

namespace {

double secondsSince1970() { return static_cast<double>(g_get_real_time()) / 1e6; }

// The saved frame is "x y width height"; only the size is used (the
// desktop places windows itself).
std::optional<std::pair<int, int>> savedSize(const UserDefaults& defaults, const char* key) {
    auto text = defaults.stringForKey(key);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    int x = 0, y = 0, width = 0, height = 0;
    // "0 0 1280 800" yields 1280 by 800; a missing number, text that is not a number, or a size of
    // zero or less yields nothing, and the caller falls back to its first-run size.
    if (!(in >> x >> y >> width >> height) || width <= 0 || height <= 0) return std::nullopt;
    return std::make_pair(width, height);
}

}  // namespace

// Members are initialised in the order the class declares them, and defaults_ reads clock_, so
// clock_ has to be declared first.
DesktopApplication::DesktopApplication(std::vector<std::unique_ptr<DesktopExtension>> extensions)
    : clock_(std::make_shared<SystemClock>()),
      urlSession_(std::make_shared<platform::CurlURLSession>()),
      engine_(std::make_shared<CoreEngine>(coreResourceBundle())),
      databaseQueue_(std::make_shared<SerialQueue>(ReactNativeBridge::kDatabaseQueueLabel)),
      calendarQueue_(std::make_shared<SerialQueue>(kCalendarQueueLabel)),
      updates_(std::make_shared<AppUpdateController>(BundleInfo::main())),
      dialogs_(std::make_shared<dialogs::OutOfProcessDialogs>()),
      extensions_(std::move(extensions)),
      mainQueue_(std::make_shared<GLibMainQueue>()),
      registry_(std::make_shared<WebViewRegistry>()),
      eventBus_(std::make_shared<AppEventBus>()),
      defaults_(std::make_shared<UserDefaults>(
          UserDefaults::standard(BundleInfo::main().identifierOrRelease(), unixSecondsOf(clock_)))) {
    const std::string id = BundleInfo::main().identifierOrRelease();
    application_.reset(gtk_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN));
    // GTK emits query-end only for an application registered with the session manager.
    g_object_set(application_.get(), "register-session", TRUE, nullptr);
    // GLib wants the option's name without its leading dashes, hence the two characters skipped
    // here and in onLocalOptions.
    g_application_add_main_option(G_APPLICATION(application_.get()), AppUpdateController::kCheckForUpdatesArgument + 2,
                                  0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, "Check for updates at launch", nullptr);
    g_signal_connect(application_.get(), "handle-local-options", G_CALLBACK(onLocalOptions), this);
    g_signal_connect(application_.get(), "startup", G_CALLBACK(onStartup), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(onActivate), this);
    g_signal_connect(application_.get(), "open", G_CALLBACK(onOpen), this);
    g_signal_connect(application_.get(), "shutdown", G_CALLBACK(onShutdown), this);
    g_signal_connect(application_.get(), "query-end", G_CALLBACK(onQueryEnd), this);
    g_signal_connect(application_.get(), "window-added", G_CALLBACK(onWindowAdded), this);

    DesktopLifecycle::Seams seams;
    seams.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    seams.locale = [defaults = defaults_] { return defaults->stringForKey(DesktopLifecycle::kLocaleKey); };
    seams.clearFocus = [this] {
        // Looked up when called: the window does not exist yet when this is set up, and is null
        // again after stop.
        if (window_) gtk_window_set_focus(window_, nullptr);
    };
    seams.showAlert = [this](const LeaveAlert& alert) { showLeaveAlert(window_, alert); };
    lifecycle_ = std::make_unique<DesktopLifecycle>(std::move(seams));
}

DesktopApplication::~DesktopApplication() {
    // The signal sources hold this object and are not removed by stop, so they go here. The stop
    // after them does nothing if shutdown already ran it.
    for (guint source : signalSources_) g_source_remove(source);
    stop();
}

int DesktopApplication::run(int argc, char** argv) {
    return g_application_run(G_APPLICATION(application_.get()), argc, argv);
}

gint DesktopApplication::onLocalOptions(GApplication*, GVariantDict* options, gpointer self) {
    if (g_variant_dict_contains(options, AppUpdateController::kCheckForUpdatesArgument + 2)) {
        static_cast<DesktopApplication*>(self)->checkForUpdatesAsked_ = true;
    }
    // A negative result tells GLib to carry on with its normal start. This signal comes before
    // startup, so startUp can read the flag.
    return -1;
}

void DesktopApplication::onStartup(GApplication*, gpointer self) { static_cast<DesktopApplication*>(self)->startUp(); }

void DesktopApplication::onActivate(GApplication*, gpointer self) {
    static_cast<DesktopApplication*>(self)->presentMainWindow(GDK_CURRENT_TIME);
}

void DesktopApplication::onOpen(GApplication*, GFile** files, gint count, const gchar*, gpointer self) {
    auto* app = static_cast<DesktopApplication*>(self);
    std::vector<std::string> urls;
    for (gint i = 0; i < count; ++i) {
        if (char* uri = g_file_get_uri(files[i])) {
            urls.emplace_back(uri);
            g_free(uri);
        }
    }
    app->lifecycle_->openURLs(urls, secondsSince1970());
    app->presentMainWindow(GDK_CURRENT_TIME);
}

void DesktopApplication::onWindowAdded(GtkApplication*, GtkWindow* window, gpointer data) {
    // Every window of ours counts for activation and carries the key
    // monitors (the capture panel's undo keys are left to its page).
    auto* self = static_cast<DesktopApplication*>(data);
    // GTK emits window-added while the main window is being made as well as for later windows; the
    // checks cover windows added before startUp has made the watchers or after stop has dropped
    // them.
    if (self->activation_) self->activation_->watch(window);
    if (self->keyMonitors_) self->keyMonitors_->install(window);
}

void DesktopApplication::onShutdown(GApplication*, gpointer self) { static_cast<DesktopApplication*>(self)->stop(); }

void DesktopApplication::onQueryEnd(GtkApplication*, gpointer self) {
    static_cast<DesktopApplication*>(self)->endNow();
}

gboolean DesktopApplication::onTerminationSignal(gpointer self) {
    static_cast<DesktopApplication*>(self)->endNow();
    // Keeps the source alive, so its id stays valid for the destructor to remove. A second signal
    // finds ending_ set and changes nothing.
    return G_SOURCE_CONTINUE;
}

void DesktopApplication::onQuitAction(GSimpleAction*, GVariant*, gpointer self) {
    static_cast<DesktopApplication*>(self)->requestQuit();
}

gboolean DesktopApplication::onPeriodicSync(gpointer self) {
    static_cast<DesktopApplication*>(self)->lifecycle_->periodicSync();
    return G_SOURCE_CONTINUE;
}

gboolean DesktopApplication::onDiagnosticsTick(gpointer self) {
    static_cast<DesktopApplication*>(self)->writeDiagnostics();
    return G_SOURCE_CONTINUE;
}

void DesktopApplication::startUp() {
    // Termination ends the program whatever the guard would say: a save
    // that keeps failing must never make the program unkillable.
    signalSources_.push_back(g_unix_signal_add(SIGTERM, onTerminationSignal, this));
    signalSources_.push_back(g_unix_signal_add(SIGINT, onTerminationSignal, this));
    signalSources_.push_back(g_unix_signal_add(SIGHUP, onTerminationSignal, this));

    platform::GObjectOwner<GSimpleAction> quit(g_simple_action_new("quit", nullptr));
    g_signal_connect(quit.get(), "activate", G_CALLBACK(onQuitAction), this);
    g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(quit.get()));
    const char* quitAccels[] = {"<Control>q", nullptr};
    gtk_application_set_accels_for_action(application_.get(), "app.quit", quitAccels);

    ShellEnvironment shell = ShellEnvironment::process(mainQueue_, engine_, clock_, urlSession_);
    BridgeServices services;
    services.mainQueue = mainQueue_;
    services.databaseQueue = databaseQueue_;
    services.engine = engine_;
    services.clock = clock_;
    services.registry = registry_;
    services.eventBus = eventBus_;
    services.defaults = defaults_;
    ProgramChannelSources sources;
    sources.urlSession = shell.urlSession;
    sources.calendarQueue = calendarQueue_;
    // The model's calendar folder. The model is made right after the
    // bridge, so that it sees what the bridge's preparation of older data
    // wrote; its factory is filled in before the page can send anything, and
    // only read (on the calendar worker) after that.
    auto modelCalendar = std::make_shared<SystemEventKitProvider::StoreFactory>();
    // The holder is shared, so this factory stays valid after startUp returns. Called while the
    // holder is still empty, it throws the unavailable error rather than calling an empty
    // function.
    sources.calendarStores = [modelCalendar]() -> std::shared_ptr<platform::CalendarStore> {
        if (!*modelCalendar) throw EventKitSourceError::unavailable(AppleSourceKind::calendar);
        return (*modelCalendar)();
    };
    const DesktopServices program{updates_, dialogs_};
    // program is a local held by reference, so this callback must run before startUp returns. The
    // extensions add to the services here, before they are moved into the bridge.
    addProgramChannels(services, sources, [this, &program](BridgeServices& extended) {
        for (auto& extension : extensions_) extension->configureBridge(extended, program);
    });
    bridge_ = ReactNativeBridge::make(NativeIntegrationStore::processEnvironment(), std::move(services));
    model_ = WorkspaceModel::openDefault(std::move(shell));
    *modelCalendar = model_->calendarStores();

    WebInterfaceHost::Options options;
    options.bridge = bridge_;
    options.registry = registry_;
    options.bundle = BundleInfo::main();
    options.mainViewChanged = [bus = eventBus_](const std::shared_ptr<WebKitBridgeView>& view) {
        bus->setMainView(view);
    };
    options.prepareView = [this](WebKitWebView* view) {
        NavigationGuardSeams seams;
        // host_ is assigned only after its constructor returns, so the folder is looked up at each
        // request and is absent until then.
        seams.interfaceFolder = [this]() -> std::optional<std::filesystem::path> {
            auto index = host_ ? host_->interfaceIndex() : std::nullopt;
            if (!index) return std::nullopt;
            return index->parent_path();
        };
        seams.openInBrowser = openInDefaultBrowser;
        guardNavigation(view, std::move(seams));
        chooseFilesOutsideTheProcess(view, *dialogs_);
    };
    host_ = std::make_unique<WebInterfaceHost>(std::move(options));
    // Both watchers have to exist before buildWindow, which uses them without a check.
    keyMonitors_ = std::make_unique<DesktopKeyMonitors>(eventBus_, mainQueue_);
    activation_ = std::make_unique<ActivationWatch>(application_.get(), [this] { lifecycle_->activated(); });
    eventBus_->onChromeThemeChange = [this] { applyBackdrop(); };

    buildWindow();
    attachModel();
    AppUpdateController& updates = *updates_;
    updates.start();
    if (checkForUpdatesAsked_) {
        updates.start();
        if (updates.started() && updates.hasUpdater()) updates.checkForUpdates();
    }
    // stop tells the extensions that they are stopping only if this was set, so a start that fails
    // earlier leaves them untold.
    started_ = true;
    for (auto& extension : extensions_) extension->started(*this);
}

void DesktopApplication::buildWindow() {
    GtkWidget* window = gtk_application_window_new(application_.get());
    window_ = GTK_WINDOW(window);
    gtk_widget_add_css_class(window, kWindowClass);
    gtk_window_set_title(window_, WorkspaceModel::applicationDisplayName().c_str());
    gtk_widget_set_size_request(window, kMinimumWidth, kMinimumHeight);
    if (auto size = savedSize(*defaults_, kWindowFrameKey)) {
        // Each side is raised on its own: a saved width below the minimum becomes the minimum
        // while a sufficient height is kept.
        gtk_window_set_default_size(window_, std::max(size->first, kMinimumWidth),
                                    std::max(size->second, kMinimumHeight));
    } else {
        gtk_window_set_default_size(window_, kFirstWidth, kFirstHeight);
    }
    GtkWidget* header = gtk_header_bar_new();
    // An empty widget takes the title's place in the header bar, which would otherwise show the
    // window title; the title itself stays set for the desktop to use.
    gtk_header_bar_set_title_widget(GTK_HEADER_BAR(header), gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    gtk_window_set_titlebar(window_, header);
    gtk_window_set_child(window_, host_->makeMainView());
    g_signal_connect(window, "close-request", G_CALLBACK(onCloseRequest), this);
    keyMonitors_->install(window_);
    activation_->watch(window_);
    applyBackdrop();
    if (host_->isInternalChannel()) {
        // One probe right away, since the timer first fires after a full interval. The timeout
        // counts in milliseconds.
        writeDiagnostics();
        diagnosticsSource_ = g_timeout_add(static_cast<guint>(WebInterfaceDiagnostics::kIntervalSeconds * 1000),
                                           onDiagnosticsTick, this);
    }
}

void DesktopApplication::attachModel() {
    lifecycleModel_ = makeWorkspaceLifecycleModel(model_);
    lifecycle_->attach(lifecycleModel_);
    // Attaching again replaces the timer, so two of them never run side by side.
    if (periodicSyncSource_) g_source_remove(periodicSyncSource_);
    periodicSyncSource_ = g_timeout_add_seconds(kPeriodicSyncSeconds, onPeriodicSync, this);
}

bool DesktopApplication::prefersDarkAppearance() const {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source) {
        // g_settings_new ends the process when the schema is not installed, and so does reading a
        // key the schema lacks, so both are looked up first.
        if (GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE)) {
            const bool hasKey = g_settings_schema_has_key(schema, "color-scheme");
            g_settings_schema_unref(schema);
            if (hasKey) {
                platform::GObjectOwner<GSettings> settings(g_settings_new("org.gnome.desktop.interface"));
                char* scheme = g_settings_get_string(settings.get(), "color-scheme");
                // Only prefer-dark counts as dark; another value, such as default or prefer-light,
                // returns light here without asking GTK's setting below.
                const bool dark = g_strcmp0(scheme, "prefer-dark") == 0;
                g_free(scheme);
                return dark;
            }
        }
    }
    gboolean dark = FALSE;
    if (GtkSettings* settings = gtk_settings_get_default()) {
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    }
    return dark != FALSE;
}

void DesktopApplication::applyBackdrop() {
    const bool dark = eventBus_->chromeThemeReceived() ? eventBus_->chromeThemeIsDark() : prefersDarkAppearance();
    if (eventBus_->chromeThemeReceived()) {
        // GTK's own variant follows the page too: on a dark backdrop the
        // light variant would draw the header bar's title and buttons dark.
        if (GtkSettings* settings = gtk_settings_get_default()) {
            g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
        }
    }
    const GdkRGBA colour = WebInterfaceHost::backdropColour(dark);
    char* colourText = gdk_rgba_to_string(&colour);
    const std::string css = std::string("window.") + kWindowClass + ", window." + kWindowClass +
                            " headerbar { background: " + colourText + "; box-shadow: none; }";
    g_free(colourText);
    // One provider is added to the display and reloaded on later calls, which replaces its rules;
    // a new provider each time would pile up.
    if (!backdropStyle_) {
        backdropStyle_.reset(gtk_css_provider_new());
        gtk_style_context_add_provider_for_display(gdk_display_get_default(),
                                                   GTK_STYLE_PROVIDER(backdropStyle_.get()),
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_css_provider_load_from_data(backdropStyle_.get(), css.c_str(), -1);
    if (auto view = host_ ? host_->mainView() : nullptr) webkit_web_view_set_background_color(view->view(), &colour);
}

void DesktopApplication::writeDiagnostics() {
    auto view = host_ ? host_->mainView() : nullptr;
    if (!view || view->isClosed()) return;
    // The answer comes later, so the callback holds the clock and not this object, which may be
    // gone by then.
    view->handle().evaluateForJSON(WebInterfaceDiagnostics::kProbeScript, [clock = clock_](std::optional<std::string> json) {
        WebInterfaceDiagnostics::write(WebInterfaceDiagnostics::kFile, clock->nowISO8601(), json);
    });
}

void DesktopApplication::saveWindowFrame() {
    if (!window_) return;
    int width = 0, height = 0;
    // GTK 4 keeps the default size in step with resizing by the user, and leaves out the maximised
    // state, so this is the size to restore. A window 1280 by 800 is stored as "0 0 1280 800", the
    // form savedSize reads.
    gtk_window_get_default_size(window_, &width, &height);
    if (width <= 0 || height <= 0) return;
    try {
        defaults_->set(kWindowFrameKey, "0 0 " + std::to_string(width) + " " + std::to_string(height));
    } catch (const UserDefaultsError& error) {
        std::fprintf(stderr, "corvelane: cannot keep the window size: %s\n", error.what());
    }
}

void DesktopApplication::presentMainWindow(guint32 eventTime) {
    if (!window_) return;
    gtk_window_present_with_time(window_, eventTime);
}

void DesktopApplication::openURL(const std::string& url) { lifecycle_->openURLs({url}, secondsSince1970()); }

// Uses host_ without a check, so call it only after startUp has made the host and before stop
// drops it.
GtkWidget* DesktopApplication::makeWebView(const std::string& uri, bool transparent) {
    GtkWidget* view = host_->makeView(transparent);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
    return view;
}

bool DesktopApplication::passesCloseGuard() { return lifecycle_->canLeave(false); }

// TRUE keeps GTK from destroying the window. It is the answer even when the program is about to
// end, because stop still has to read the window's size and destroys the windows itself. FALSE is
// left for a request that arrives once the end has begun. Hiding ends nothing, so it does not ask
// the guard.
gboolean DesktopApplication::onCloseRequest(GtkWindow* window, gpointer self) {
    auto* app = static_cast<DesktopApplication*>(self);
    if (app->ending_) return FALSE;
    if (app->closeHidesWindow_) {
        gtk_widget_set_visible(GTK_WIDGET(window), FALSE);
        return TRUE;
    }
    if (app->passesCloseGuard()) app->endNow();
    return TRUE;
}

void DesktopApplication::requestQuit() {
    if (passesCloseGuard()) endNow();
}

// Quitting only stops the main loop, so this returns to its caller at once; the teardown follows
// from the shutdown signal. ending_ turns repeated requests into no-ops.
void DesktopApplication::endNow() {
    if (ending_) return;
    ending_ = true;
    g_application_quit(G_APPLICATION(application_.get()));
}

// Reached from the shutdown signal and from the destructor; stopped_ lets the first call do the
// work. The order follows who uses whom: extensions hear of it while everything is still there,
// timers go before the objects they call, and the queues are emptied last.
void DesktopApplication::stop() {
    if (stopped_) return;
    stopped_ = true;
    if (started_) {
        for (auto& extension : extensions_) extension->stopping();
    }
    if (periodicSyncSource_) g_source_remove(periodicSyncSource_);
    if (diagnosticsSource_) g_source_remove(diagnosticsSource_);
    periodicSyncSource_ = diagnosticsSource_ = 0;
    // Open file choosers and print panels are answered as cancelled, and
    // their processes go, before the windows they belong to.
    dialogs_->cancelAll();
    saveWindowFrame();
    // Every window goes before the watchers that their handlers reach.
    while (GList* windows = gtk_application_get_windows(application_.get())) {
        // Destroying a window takes it off this list, so the head is fetched anew each turn
        // instead of walking links that have been freed.
        gtk_window_destroy(GTK_WINDOW(windows->data));
    }
    window_ = nullptr;
    activation_.reset();
    keyMonitors_.reset();
    host_.reset();
    lifecycleModel_.reset();
    bridge_.reset();
    model_.reset();
    // A calendar pull under way finishes first (it writes through the
    // database queue). The bridge's store is released on the database
    // queue: wait for it. Work still queued for the main loop may hold the
    // last references to a store; run it, so every store is closed before
    // the process ends. The queues themselves are joined when the
    // application goes.
    calendarQueue_->sync([] {});
    databaseQueue_->sync([] {});
    drainMainContext();
    // Work run by the drain may have sent another release to this queue, so it is waited for once
    // more.
    databaseQueue_->sync([] {});
}

void DesktopApplication::drainMainContext() {
    // Bounded: a source that keeps re-arming must not hold the exit up.
    for (int turn = 0; turn < 1000 && g_main_context_pending(nullptr); ++turn) {
        g_main_context_iteration(nullptr, FALSE);
    }
}

}  // namespace corvelane
