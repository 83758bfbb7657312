// The window port over real GTK windows (xvfb-run -a): which window is key,
// whether the program counts as active while another client's keyboard
// grab has moved the focus, levels and hiding.
#include "DisplayWaits.h"
#include "app/shell/capture/gtk/GtkWindowPort.h"
#include "platform/webkit/GtkRuntime.h"
#include "platform/x11/X11WindowHints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <gdk/x11/gdkx.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace corvelane::test {
namespace {

// Checks the window port against a real main window: what it reports as key and active, and what
// its level, hiding and activation calls do to that window. The port finds the window through
// callbacks into the fixture, which waits for it to have the focus before a test starts. A second
// X connection plays another client that grabs a key, and level changes are confirmed from the X
// window's own states. Focus changes arrive as events, so the tests run the main loop until they
// show.
class MainThreadChannelGtkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::startGtk()) << "needs an X server (xvfb-run -a)";
        main = GTK_WINDOW(gtk_window_new());
        gtk_window_set_title(main, "main");
        GtkWindowPortSeams seams;
        seams.mainWindow = [this] { return main; };
        seams.panelWindow = [] { return static_cast<GtkWindow*>(nullptr); };
        seams.presentMainWindow = [this](guint32 time) { gtk_window_present_with_time(main, time); };
        port = std::make_unique<GtkWindowPort>(seams);
        port->watchPresses(main);
        gtk_window_present(main);
        // Presenting only asks for the focus; without this wait a test could start while the
        // window is still inactive.
        ASSERT_TRUE(runMainContextUntil([&] { return gtk_window_is_active(main); }));
    }
    void TearDown() override {
        // The port goes first, since its callbacks and its press watching refer to the window
        // destroyed next.
        port.reset();
        gtk_window_destroy(main);
        // The condition never holds, so this runs the main loop for the full 50 ms, giving the
        // window's destruction time to be handled before the next test.
        runMainContextUntil([] { return false; }, std::chrono::milliseconds(50));
    }

    GtkWindow* main = nullptr;
    std::unique_ptr<GtkWindowPort> port;
};

TEST_F(MainThreadChannelGtkTest, AGrabbedKeyHeldDownLeavesTheProgramActive) {
    ASSERT_TRUE(runMainContextUntil([&] { return port->isApplicationActive(); }));
    Display* client = XOpenDisplay(nullptr);
    ASSERT_NE(client, nullptr);
    const KeyCode j = XKeysymToKeycode(client, XK_j);
    XGrabKey(client, j, AnyModifier, DefaultRootWindow(client), False, GrabModeAsync, GrabModeAsync);
    // The key stays down on purpose: the press activates the grab and the release ends it, so the
    // checks below have to come in between.
    XTestFakeKeyEvent(client, j, True, CurrentTime);
    XSync(client, False);
    // GTK sees the grab's focus move; the port does not count it.
    ASSERT_TRUE(runMainContextUntil([&] { return !gtk_window_is_active(main); }));
    EXPECT_TRUE(port->isApplicationActive());
    EXPECT_TRUE(port->keyWindow().has_value());
    XTestFakeKeyEvent(client, j, False, CurrentTime);
    XSync(client, False);
    XCloseDisplay(client);

    // A real move of the focus counts.
    GtkWindow* other = GTK_WINDOW(gtk_window_new());
    gtk_window_present(other);
    // The new window belongs to this process too, yet the port counts as inactive because the
    // window is neither its main window nor its panel.
    ASSERT_TRUE(runMainContextUntil([&] { return !port->isApplicationActive(); }));
    gtk_window_destroy(other);
}

TEST_F(MainThreadChannelGtkTest, LevelsHidingAndTheCaptureAddress) {
    auto window = port->keyWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(port->isCapturePanel(*window));
    port->setLevel(*window, WindowPort::kFloatingLevel);
    EXPECT_EQ(port->level(*window), WindowPort::kFloatingLevel);
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(main));
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    auto states = X11WindowHints::states(display, gdk_x11_surface_get_xid(surface));
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
    port->setLevel(*window, WindowPort::kNormalLevel);
    states = X11WindowHints::states(display, gdk_x11_surface_get_xid(surface));
    EXPECT_EQ(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
    port->orderOut(*window);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(main)));
    port->activateApplication();
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(main)));

    EXPECT_TRUE(isCapturePageAddress("corvelane://app/index.html?capture=1"));
    EXPECT_TRUE(isCapturePageAddress("corvelane://app/index.html?x=2&capture=1#top"));
    EXPECT_FALSE(isCapturePageAddress("corvelane://app/index.html"));
    // The parameter must match as a whole: capture=10 contains capture=1 but is refused, while
    // other parameters before it and a fragment after it do no harm.
    EXPECT_FALSE(isCapturePageAddress("corvelane://app/index.html?capture=10"));
    EXPECT_FALSE(isCapturePageAddress("corvelane://app/other.html?capture=1"));
}

}  // namespace
}  // namespace corvelane::test
