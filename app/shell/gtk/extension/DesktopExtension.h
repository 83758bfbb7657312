// The components that plug into the desktop program: quick capture and the
// global hot keys, the menu-bar item and system shortcuts, the print
// channels. The program makes every extension first thing in `main` (their
// constructors touch neither GTK nor the display), then, in this order:
//   1. `handleEarlyArguments` with the command line, before GTK starts and
//      before the application registers: an extension that answers a number
//      ends the process with that exit status;
//   2. `configureBridge` while the bridge's services are put together: add
//      main-thread and task channel handlers, the hot-key trigger; the
//      program's own objects (DesktopServices) are lent here;
//   3. `started` once the main window, its view and the bridge exist;
//   4. `stopping` when the program ends (window closed past the guard, the
//      quit action, SIGTERM/SIGINT, session end), before the store closes.
// Main thread only, like the program itself.
//
// The seam lies below both the program and its extensions: an extension
// includes this header and nothing of the program's, and the program knows
// its extensions only through the list DesktopExtensions.h builds.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

class AppEventBus;
class AppUpdatePort;
class ReactNativeBridge;
class WorkspaceModel;
struct BridgeServices;
namespace dialogs {
class OutsideDialogs;
}

// The objects the program's root makes once and owns for its whole run,
// beside the engine and the queues that BridgeServices carries: the
// software-update controller and the dialogs shown outside the process.
// Both are set; an extension may keep them until the program ends.
struct DesktopServices {
    std::shared_ptr<AppUpdatePort> updates;
    std::shared_ptr<dialogs::OutsideDialogs> dialogs;
};

// What the running program lends its extensions. Valid from `started` until
// `stopping` returns.
class DesktopHost {
public:
    virtual ~DesktopHost() = default;
    virtual GtkApplication* application() = 0;
    virtual GtkWindow* mainWindow() = 0;
    // Absent while the store cannot be opened (the program then shows its
    // error page and no channel runs).
    virtual std::shared_ptr<ReactNativeBridge> bridge() = 0;
    virtual WorkspaceModel& model() = 0;
    // The program's event bus: native events for the main page and the
    // capture panel's page; it needs no bridge.
    virtual AppEventBus& eventBus() = 0;
    // Shows and raises the main window. `eventTime` is the time of the key
    // press or click that asked (GDK_CURRENT_TIME when there is none); the
    // window manager leaves a window behind when asked without it.
    virtual void presentMainWindow(guint32 eventTime) = 0;
    // The URL intake a desktop launch uses (deep links, capture URLs).
    virtual void openURL(const std::string& url) = 0;
    // A new web view (a WebKitWebView) with the main view's configuration:
    // the same web context and scheme, its own bridge adapter on the same
    // bridge; it loads `uri`. The caller owns the floating reference.
    virtual GtkWidget* makeWebView(const std::string& uri, bool transparent) = 0;
    // While true, closing the main window hides it instead of ending the
    // program (a tray host shows the menu-bar item that brings it back).
    virtual void setCloseHidesWindow(bool hides) = 0;
    // Ends the program through the close guard, as the quit action does.
    virtual void requestQuit() = 0;
};

class DesktopExtension {
public:
    virtual ~DesktopExtension() = default;
    virtual std::optional<int> handleEarlyArguments(const std::vector<std::string>& arguments) {
        (void)arguments;
        return std::nullopt;
    }
    virtual void configureBridge(BridgeServices& services, const DesktopServices& program) {
        (void)services;
        (void)program;
    }
    virtual void started(DesktopHost& host) { (void)host; }
    virtual void stopping() {}
};

}  // namespace corvelane
