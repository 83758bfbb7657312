// Quick capture plugged into a bridge and a stand-in for the desktop
// program, on an X server (xvfb-run -a): the page registers the hot key,
// XTest presses toggle the panel, and the window commands reach the
// program's main window.
#include "DisplayWaits.h"
#include "app/bridge/ReactNativeBridge.h"
#include "app/shell/AppEventBus.h"
#include "app/shell/AppUpdateController.h"
#include "app/shell/gtk/extension/DesktopExtension.h"
#include "app/shell/capture/gtk/GtkQuickCapturePanel.h"
#include "app/shell/capture/gtk/QuickCaptureExtension.h"
#include "fakes/FakeWebView.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/ReplyDecoder.h"
#include "fakes/TestBridgeRoot.h"
#include "platform/dialogs/OutOfProcessDialogs.h"
#include "platform/webkit/GtkRuntime.h"
#include "platform/x11/X11WindowHints.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <gdk/x11/gdkx.h>
#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace corvelane::test {
namespace {

using nlohmann::json;

class StandInHost final : public DesktopHost {
public:
    explicit StandInHost(std::shared_ptr<ReactNativeBridge> bridge) : bridge_(std::move(bridge)) {
        window_ = GTK_WINDOW(gtk_window_new());
        gtk_window_set_title(window_, "Corvelane");
        gtk_window_present(window_);
    }
    ~StandInHost() override { gtk_window_destroy(window_); }

    GtkApplication* application() override { return nullptr; }
    GtkWindow* mainWindow() override { return window_; }
    std::shared_ptr<ReactNativeBridge> bridge() override { return bridge_; }
    // Gives up the host's reference only. The fixture holds another, so a test that wants the
    // bridge gone has to reset that one as well.
    void dropBridge() { bridge_.reset(); }
    WorkspaceModel& model() override { throw std::logic_error("quick capture does not use the model"); }
    AppEventBus& eventBus() override { return bus; }
    void presentMainWindow(guint32 eventTime) override { gtk_window_present_with_time(window_, eventTime); }
    void openURL(const std::string&) override {}
    GtkWidget* makeWebView(const std::string& uri, bool transparent) override {
        // A label takes the web view's place. Recording each request lets a test tell a reused
        // panel from one built again.
        madeViews.emplace_back(uri, transparent);
        return gtk_label_new("capture page");
    }
    void setCloseHidesWindow(bool) override {}
    void requestQuit() override {}

    std::vector<std::pair<std::string, bool>> madeViews;
    AppEventBus bus;

private:
    std::shared_ptr<ReactNativeBridge> bridge_;
    GtkWindow* window_;
};

// Finds the panel by its title, hidden or not, so null means that no such window exists. The list
// hands out a new reference for each item, which is released here; the pointer returned is
// borrowed and stays valid only while GTK keeps the window.
GtkWindow* panelWindow() {
    GListModel* toplevels = gtk_window_get_toplevels();
    GtkWindow* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(toplevels) && !found; ++i) {
        auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
        const char* title = gtk_window_get_title(window);
        if (title && std::string(title) == kQuickCapturePanelTitle) found = window;
        g_object_unref(window);
    }
    return found;
}

// Asks for a mapped window, because a hidden panel still exists and panelWindow() would find it.
bool panelShown() {
    GtkWindow* panel = panelWindow();
    return panel && gtk_widget_get_mapped(GTK_WIDGET(panel));
}

class QuickCaptureExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::startGtk()) << "needs an X server (xvfb-run -a)";
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
        extension = makeQuickCaptureExtension();
        BridgeServices services;
        services.mainQueue = queue;
        test::lendTestRoot(services);
        // Has to come before the bridge is created, because the services are moved into it there.
        extension->configureBridge(services, program);
        bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(dir.file("bridge.sqlite3")), "ws_capture",
                                           std::move(services));
        ASSERT_NE(bridge, nullptr);
        host = std::make_unique<StandInHost>(bridge);
        extension->started(*host);
        client = XOpenDisplay(nullptr);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override {
        if (client) XCloseDisplay(client);
        // The extension was started with a plain reference to the host, so it is told to stop
        // while the host still exists.
        extension->stopping();
        host.reset();
        bridge.reset();
        // The empty step waits its turn behind work already on the database queue; the pump after
        // it then runs what that work may have left for the main queue.
        test::testDatabaseQueue()->sync([] {});
        queue->pump();
    }

    // Sends one page message and returns the decoded result. The view is cleared first, so the
    // single script expected is this call's reply, and it must be there by the time receive
    // returns. A missing or unreadable reply fails an expectation here; the null returned then
    // only lets the test go on.
    json call(const std::string& channel, const json& payload) {
        view->clear();
        bridge->receive(json{{"id", "m1"}, {"channel", channel}, {"payload", payload}}.dump(), view);
        EXPECT_EQ(view->scripts().size(), 1u) << channel;
        if (view->scripts().empty()) return nullptr;
        auto reply = decodeReply(view->scripts().back());
        EXPECT_TRUE(reply && !reply->error) << view->scripts().back();
        return reply ? reply->result : json();
    }
    // The modifiers go down before the key and up after it, since a grab is matched against the
    // modifiers held at the moment of the press. The final sync returns once the server has
    // processed the events.
    void press(std::vector<KeySym> modifiers, KeySym keysym) {
        for (KeySym modifier : modifiers) XTestFakeKeyEvent(client, XKeysymToKeycode(client, modifier), True, 0);
        XTestFakeKeyEvent(client, XKeysymToKeycode(client, keysym), True, 0);
        XTestFakeKeyEvent(client, XKeysymToKeycode(client, keysym), False, 0);
        for (KeySym modifier : modifiers) XTestFakeKeyEvent(client, XKeysymToKeycode(client, modifier), False, 0);
        XSync(client, False);
    }

    TempDir dir;
    // The test's own update controller and outside dialogs, lent as the
    // program lends its own.
    DesktopServices program{std::make_shared<AppUpdateController>(BundleInfo::main()),
                            std::make_shared<dialogs::OutOfProcessDialogs>()};
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<FakeWebView> view = std::make_shared<FakeWebView>();
    std::unique_ptr<DesktopExtension> extension;
    std::shared_ptr<ReactNativeBridge> bridge;
    std::unique_ptr<StandInHost> host;
    Display* client = nullptr;
};

TEST_F(QuickCaptureExtensionTest, TheHotKeyTogglesThePanel) {
    EXPECT_EQ(call("window:registerShortcut", {{"id", "quickCapture"}, {"accelerator", "CommandOrControl+Shift+K"}}),
              json(true));
    EXPECT_EQ(call("window:registerShortcut", {{"id", "a"}, {"accelerator", "Alt+Enter"}}), json(true));
    // Return names the same key as Enter, so the combination already belongs to "a" and the second
    // binding is refused.
    EXPECT_EQ(call("window:registerShortcut", {{"id", "b"}, {"accelerator", "Alt+Return"}}), json(false));
    // Registering a key builds nothing; the window is made on the first press.
    EXPECT_EQ(panelWindow(), nullptr);

    press({XK_Control_L, XK_Shift_L}, XK_k);
    ASSERT_TRUE(runMainContextUntil(panelShown));
    ASSERT_EQ(host->madeViews.size(), 1u);
    EXPECT_EQ(host->madeViews[0], (std::pair<std::string, bool>{"corvelane://app/index.html?capture=1", true}));

    press({XK_Control_L, XK_Shift_L}, XK_k);
    ASSERT_TRUE(runMainContextUntil([] { return !panelShown(); }));
    EXPECT_NE(panelWindow(), nullptr) << "hiding keeps the window";

    press({XK_Control_L, XK_Shift_L}, XK_k);
    ASSERT_TRUE(runMainContextUntil(panelShown));
    // The count is still 1 after the third press: the hidden window was shown again with the web
    // view it had.
    EXPECT_EQ(host->madeViews.size(), 1u);
}

TEST_F(QuickCaptureExtensionTest, WindowCommandsReachTheMainWindow) {
    EXPECT_EQ(call("window:isAlwaysOnTop", json::object()), json(false));
    EXPECT_EQ(call("window:setAlwaysOnTop", {{"on", 1}}), json(true));
    EXPECT_EQ(call("window:isAlwaysOnTop", json::object()), json(true));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(host->mainWindow()));
    auto states = X11WindowHints::states(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                                         gdk_x11_surface_get_xid(surface));
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
    // The number 1 switched the flag on above, but the string "true" does not count as on. It is
    // not ignored either: the call answers false and the flag goes from true to false.
    EXPECT_EQ(call("window:setAlwaysOnTop", {{"on", "true"}}), json(false));
    EXPECT_EQ(call("window:isAlwaysOnTop", json::object()), json(false));

    EXPECT_EQ(call("close_quick_capture_window", json::object()), json(nullptr));
    EXPECT_EQ(panelWindow(), nullptr) << "closing first makes no window";
    call("open_quick_capture_window", json::object());
    ASSERT_TRUE(runMainContextUntil(panelShown));
    call("window:hide", json::object());
    ASSERT_TRUE(runMainContextUntil([&] { return !gtk_widget_get_visible(GTK_WIDGET(host->mainWindow())); }));
    // window:hide acts on the main window alone, so the panel stays on screen.
    EXPECT_TRUE(panelShown());
}

TEST_F(QuickCaptureExtensionTest, AnotherHotKeyReachesThePageWhenTheBridgeHasGone) {
    EXPECT_EQ(call("window:registerShortcut", {{"id", "a"}, {"accelerator", "Alt+Enter"}}), json(true));
    auto page = std::make_shared<FakeWebView>();
    // The page is attached to the event bus and not to the bridge, which is how an event can still
    // reach it below.
    host->bus.setMainView(page);
    // In the background, with no bridge left: the key still brings the
    // program forward and tells the page.
    gtk_widget_set_visible(GTK_WIDGET(host->mainWindow()), FALSE);
    host->dropBridge();
    bridge.reset();
    // Lets work already queued finish, in case it still holds a reference to the bridge.
    test::testDatabaseQueue()->sync([] {});
    queue->pump();
    press({XK_Alt_L}, XK_Return);
    ASSERT_TRUE(runMainContextUntil([&] { return !page->scripts().empty(); })) << "no event reached the page";
    // Comparing the whole list also shows that one press sends exactly one event.
    EXPECT_EQ(page->scripts(), std::vector<std::string>{R"(window.__corvelaneEmitAppEvent?.("native_shortcut", {"id":"a"});)"});
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(host->mainWindow()))) << "the program came forward";
}

}  // namespace
}  // namespace corvelane::test
