// The X11 hot keys against a real X server (run under xvfb-run): grabs held
// by another client, presses typed through XTest with and without Num Lock,
// and a key held down.
#include "DisplayWaits.h"
#include "app/shell/capture/GlobalHotKeyCenter.h"
#include "app/shell/capture/gtk/SessionHotKeyBackend.h"
#include "app/shell/capture/gtk/X11HotKeyBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Xlib's macros (None, Bool, Status) clash with names in GoogleTest: last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace corvelane::test {
namespace {

// A second client of the same server: it types through XTest and can hold
// grabs of its own.
class OtherClient {
public:
    OtherClient() : display_(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (display_) XCloseDisplay(display_);
    }
    Display* display() const { return display_; }
    void key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    void tap(KeySym keysym) {
        key(keysym, true);
        key(keysym, false);
    }
    void chord(std::vector<KeySym> modifiers, KeySym keysym) {
        for (KeySym modifier : modifiers) key(modifier, true);
        tap(keysym);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) key(*it, false);
    }
    bool numLockOn() {
        XkbStateRec xkb{};
        XkbGetState(display_, XkbUseCoreKbd, &xkb);
        return (xkb.locked_mods & numLockMask()) != 0;
    }
    unsigned int numLockMask() {
        return XkbKeysymToModifiers(display_, XK_Num_Lock);
    }

private:
    Display* display_;
};

class HotKeyX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(other.display(), nullptr) << "needs an X server (xvfb-run -a)";
        auto opened = X11HotKeyBackend::open();
        ASSERT_NE(opened, nullptr);
        center = std::make_unique<GlobalHotKeyCenter>(std::move(opened));
        center->onHotKeyDispatch = [this](const std::string& id) { pressed.push_back(id); };
        ASSERT_TRUE(center->registerHotKey("marker", "Ctrl+Alt+M"));
    }
    // Every press typed before the marker has been read once the marker's
    // press arrives.
    void settle() {
        const std::size_t markers = count("marker");
        other.chord({XK_Control_L, XK_Alt_L}, XK_m);
        ASSERT_TRUE(runMainContextUntil([&] { return count("marker") > markers; }));
    }
    std::size_t count(const std::string& id) const {
        std::size_t n = 0;
        for (const auto& each : pressed) n += each == id;
        return n;
    }

    OtherClient other;
    std::unique_ptr<GlobalHotKeyCenter> center;
    std::vector<std::string> pressed;
};

TEST_F(HotKeyX11Test, AnotherClientsGrabIsRefused) {
    Display* display = other.display();
    const KeyCode j = XKeysymToKeycode(display, XK_j);
    XGrabKey(display, j, ControlMask | Mod1Mask, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    EXPECT_FALSE(center->canRegister("Ctrl+Alt+J", std::nullopt));
    EXPECT_FALSE(center->registerHotKey("other", "Alt+Ctrl+J"));
    EXPECT_TRUE(center->canRegister("Ctrl+Alt+L", std::nullopt));
    EXPECT_TRUE(center->registerHotKey("free", "Ctrl+Alt+L"));
    // This process's own grab is refused to the probe as well.
    EXPECT_FALSE(center->canRegister("Ctrl+Alt+L", std::string("free")));
    // Once the other client lets go, the combination is free.
    XUngrabKey(display, j, ControlMask | Mod1Mask, DefaultRootWindow(display));
    XSync(display, False);
    EXPECT_TRUE(center->registerHotKey("other", "Alt+Ctrl+J"));
}

TEST_F(HotKeyX11Test, CtrlShiftKDispatchesOnce) {
    ASSERT_TRUE(center->registerHotKey("quickCapture", "CommandOrControl+Shift+K"));
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    ASSERT_TRUE(runMainContextUntil([&] { return count("quickCapture") > 0; }));
    settle();
    EXPECT_EQ(count("quickCapture"), 1u);
    // Ctrl+K alone is not the combination.
    other.chord({XK_Control_L}, XK_k);
    settle();
    EXPECT_EQ(count("quickCapture"), 1u);
}

TEST_F(HotKeyX11Test, NumLockOnStillDispatches) {
    ASSERT_TRUE(center->registerHotKey("quickCapture", "CommandOrControl+Shift+K"));
    ASSERT_NE(other.numLockMask(), 0u) << "the server maps no Num Lock";
    other.tap(XK_Num_Lock);
    ASSERT_TRUE(other.numLockOn());
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    settle();
    other.tap(XK_Num_Lock);
    EXPECT_FALSE(other.numLockOn());
    EXPECT_EQ(count("quickCapture"), 1u);
}

TEST_F(HotKeyX11Test, AHeldKeyFiresOnce) {
    ASSERT_TRUE(center->registerHotKey("quickCapture", "CommandOrControl+Shift+K"));
    other.key(XK_Control_L, true);
    other.key(XK_Shift_L, true);
    for (int repeat = 0; repeat < 4; ++repeat) other.key(XK_k, true);  // repeats of a key held down
    other.key(XK_k, false);
    other.key(XK_Shift_L, false);
    other.key(XK_Control_L, false);
    settle();
    EXPECT_EQ(count("quickCapture"), 1u);
    // Released, it fires again.
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    settle();
    EXPECT_EQ(count("quickCapture"), 2u);
}

TEST_F(HotKeyX11Test, UnregisteredKeysStopFiring) {
    ASSERT_TRUE(center->registerHotKey("quickCapture", "CommandOrControl+Shift+K"));
    center->unregisterHotKey("quickCapture");
    other.chord({XK_Control_L, XK_Shift_L}, XK_k);
    settle();
    EXPECT_EQ(count("quickCapture"), 0u);
}

}  // namespace
}  // namespace corvelane::test

namespace corvelane::test {
namespace {

// Without an X11 display (a Wayland session) every binding is refused, and
// the program says why once, however often the page asks.
TEST(HotKeySessionBackend, WithoutX11RefusesAndSaysSoOnce) {
    GlobalHotKeyCenter center(std::make_unique<SessionHotKeyBackend>([] { return nullptr; }));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(center.canRegister("CommandOrControl+Shift+K", std::nullopt));
    EXPECT_FALSE(center.registerHotKey("quickCapture", "CommandOrControl+Shift+K"));
    EXPECT_FALSE(center.registerHotKey("other", "Alt+Enter"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Corvelane: global hot keys need an X11 session; Wayland refuses them.\n");
}

TEST(HotKeySessionBackend, OnX11GrabsThroughTheDisplay) {
    GlobalHotKeyCenter center(std::make_unique<SessionHotKeyBackend>([] { return X11HotKeyBackend::open(); }));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(center.registerHotKey("quickCapture", "CommandOrControl+Shift+K"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace corvelane::test
