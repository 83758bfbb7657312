// The quick-capture panel as a real GTK window on an X server (xvfb-run -a
// with a 1280x1024 screen): one window for many shows, its place and hints,
// and hiding when another window takes the focus unless pinned.
#include "DisplayWaits.h"
#include "app/shell/capture/QuickCapturePanelController.h"
#include "app/shell/capture/gtk/GtkQuickCapturePanel.h"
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

using State = QuickCapturePanelController::PanelState;

// Runs the controller against a real panel window, with the bridge, the web view and the opened
// event replaced by seams that count calls. SetUp builds the panel, hands it to the controller and
// keeps a plain pointer for looking inside. Tests call the controller and then pump the main
// context, because mapping, focus and geometry come back from the X server later, while the
// counters and window pointers can be read at once. TearDown takes the windows down before the
// next test starts.
class QuickCapturePanelGtkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::startGtk()) << "needs an X server (xvfb-run -a)";
        GtkQuickCapturePanelSeams seams;
        // Captures the fixture, not the value, so a test can clear bridgeAlive after SetUp and the
        // panel sees the change.
        seams.bridgeAlive = [this] { return bridgeAlive; };
        seams.makeWebView = [this] {
            ++viewsMade;
            return gtk_label_new("capture page");
        };
        // Events without a view are not counted, so the total also shows that a view existed at
        // each counted event.
        seams.sendOpenedEvent = [this](GtkWidget* view) {
            if (view) ++openedEvents;
        };
        auto backend = std::make_unique<GtkQuickCapturePanel>(seams);
        // Taken before the move empties backend. The controller owns the panel, so this pointer is
        // good only until controller.reset().
        gtkPanel = backend.get();
        controller = std::make_unique<QuickCapturePanelController>(std::move(backend));
    }
    void TearDown() override {
        if (other) gtk_window_destroy(other);
        controller.reset();
        // The condition is never true, so this pumps for the whole 50 ms and lets the destroyed
        // windows' events drain.
        runMainContextUntil([] { return false; }, std::chrono::milliseconds(50));
    }

    bool panelMapped() const {
        // There is no window before the first successful show, hence the null check, which makes
        // this usable as a polling condition.
        return gtkPanel->window() && gtk_widget_get_mapped(GTK_WIDGET(gtkPanel->window()));
    }
    bool panelActive() const { return gtkPanel->window() && gtk_window_is_active(gtkPanel->window()); }
    Display* xdisplay() const { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }
    // Needs a realized window, since a GtkNative has no surface before that. Tests wait for
    // panelMapped() first.
    unsigned long xid() const {
        return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(gtkPanel->window())));
    }
    void showOtherWindow() {
        other = GTK_WINDOW(gtk_window_new());
        gtk_window_set_title(other, "another window");
        gtk_window_present(other);
        ASSERT_TRUE(runMainContextUntil([&] { return gtk_window_is_active(other); }));
    }

    bool bridgeAlive = true;
    int viewsMade = 0;
    int openedEvents = 0;
    GtkQuickCapturePanel* gtkPanel = nullptr;
    std::unique_ptr<QuickCapturePanelController> controller;
    GtkWindow* other = nullptr;
};

TEST(QuickCapturePanelOrigin, CentresAboveTheMiddleOfTheWorkArea) {
    // Across, (1280 - 520) / 2 = 380. Down, the panel's centre lies 38% into the height: 1024 *
    // 0.38 is about 389, less half of 360 gives 209.
    EXPECT_EQ(quickCapturePanelOrigin(0, 0, 1280, 1024, 520, 360), (PanelOrigin{380, 209}));
    // The work area's own offset is added: 100 + (1920 - 520) / 2 = 800, and 30 + 399 - 180 = 249.
    EXPECT_EQ(quickCapturePanelOrigin(100, 30, 1920, 1050, 520, 360), (PanelOrigin{800, 249}));
}

TEST_F(QuickCapturePanelGtkTest, TwoShowsGiveOneWindowAndTwoOpenedEvents) {
    controller->show();
    GtkWindow* first = gtkPanel->window();
    controller->show();
    EXPECT_EQ(gtkPanel->window(), first);
    EXPECT_EQ(viewsMade, 1);
    // Read before the main context has run, so both events must have been sent inside show()
    // itself.
    EXPECT_EQ(openedEvents, 2);
    ASSERT_TRUE(runMainContextUntil([&] { return panelMapped(); }));
    EXPECT_STREQ(gtk_window_get_title(first), "快速输入");
    EXPECT_FALSE(gtk_window_get_decorated(first));
    // Hidden and shown again: the same window and view.
    GtkWidget* view = gtkPanel->webView();
    controller->hide();
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(first)));
    controller->show();
    EXPECT_EQ(gtkPanel->window(), first);
    EXPECT_EQ(gtkPanel->webView(), view);
}

TEST_F(QuickCapturePanelGtkTest, PlacedAndHintedOnTheScreen) {
    controller->show();
    ASSERT_TRUE(runMainContextUntil([&] { return panelMapped(); }));
    // The same numbers as the first origin case, which holds while the work area is the full
    // 1280x1024 screen.
    X11WindowHints::Rect expected{380, 209, 520, 360};
    // Polled, because the position is settled by the X server and not by show() returning.
    ASSERT_TRUE(runMainContextUntil([&] { return X11WindowHints::geometry(xdisplay(), xid()) == expected; },
                                    std::chrono::milliseconds(3000)))
        << X11WindowHints::geometry(xdisplay(), xid()).x << "," << X11WindowHints::geometry(xdisplay(), xid()).y
        << " " << X11WindowHints::geometry(xdisplay(), xid()).width << "x"
        << X11WindowHints::geometry(xdisplay(), xid()).height;
    auto states = X11WindowHints::states(xdisplay(), xid());
    // Looks for each state by name, so their order and any additional states don't matter.
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR"}) {
        EXPECT_NE(std::find(states.begin(), states.end(), state), states.end()) << state;
    }
}

TEST_F(QuickCapturePanelGtkTest, UnpinnedHidesWhenAnotherWindowTakesFocus) {
    controller->show();
    // The panel must hold the focus first, or there would be no loss of focus to react to.
    ASSERT_TRUE(runMainContextUntil([&] { return panelActive(); }));
    // Shown again while it has the focus: it still hides on the next loss.
    controller->show();
    runMainContextUntil([] { return false; }, std::chrono::milliseconds(100));
    showOtherWindow();
    // The prepared state means hidden but still built, which is why window() can be used on the
    // next line.
    ASSERT_TRUE(runMainContextUntil([&] { return controller->state() == State::prepared; }));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(gtkPanel->window())));
}

TEST_F(QuickCapturePanelGtkTest, PinnedStaysWhenAnotherWindowTakesFocus) {
    controller->show();
    controller->backend().setPinned(true);
    ASSERT_TRUE(runMainContextUntil([&] { return panelActive(); }));
    showOtherWindow();
    // Nothing should happen, so there is no condition to wait for. The fixed time gives a wrong
    // hide the chance to show up.
    runMainContextUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(controller->state(), State::visible);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(gtkPanel->window())));
}

TEST_F(QuickCapturePanelGtkTest, AnotherClientsGrabbedKeyLeavesItShown) {
    controller->show();
    ASSERT_TRUE(runMainContextUntil([&] { return panelActive(); }));
    // X grabs belong to a connection, so a second connection acts as a different client from the
    // panel's.
    Display* client = XOpenDisplay(nullptr);
    ASSERT_NE(client, nullptr);
    const KeyCode j = XKeysymToKeycode(client, XK_j);
    const KeyCode control = XKeysymToKeycode(client, XK_Control_L);
    // A passive grab: it becomes active only when j goes down with Control held, and X then
    // reports a focus change to the focused window although no other window was chosen.
    XGrabKey(client, j, ControlMask, DefaultRootWindow(client), False, GrabModeAsync, GrabModeAsync);
    // Control goes down before j, so that the modifier state matches the grab at the moment j is
    // pressed.
    XTestFakeKeyEvent(client, control, True, CurrentTime);
    XTestFakeKeyEvent(client, j, True, CurrentTime);
    XSync(client, False);
    // Pumps while the grab is active. The second wait, after the keys are released, covers the
    // focus events that come when it ends.
    runMainContextUntil([] { return false; }, std::chrono::milliseconds(200));
    XTestFakeKeyEvent(client, j, False, CurrentTime);
    XTestFakeKeyEvent(client, control, False, CurrentTime);
    XSync(client, False);
    runMainContextUntil([] { return false; }, std::chrono::milliseconds(200));
    XCloseDisplay(client);
    EXPECT_EQ(controller->state(), State::visible);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(gtkPanel->window())));
}

TEST_F(QuickCapturePanelGtkTest, HidingFirstOrWithoutBridgeMakesNoWindow) {
    // Hiding before any show must not build the window merely to hide it.
    controller->hide();
    EXPECT_EQ(gtkPanel->window(), nullptr);
    bridgeAlive = false;
    controller->show();
    EXPECT_EQ(gtkPanel->window(), nullptr);
    EXPECT_EQ(viewsMade, 0);
}

}  // namespace
}  // namespace corvelane::test
