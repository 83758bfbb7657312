// The real desktop program on the test's display (xvfb-run -a): its page
// registers the quick-capture hot key, XTest presses of it show and hide
// the panel, the capture page hears every show, and a key another client
// grabs leaves the panel alone.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace corvelane::test {
namespace {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class Client {
public:
    Client() : display_(XOpenDisplay(nullptr)) {}
    ~Client() {
        if (display_) XCloseDisplay(display_);
    }
    Display* display() const { return display_; }

    void press(std::initializer_list<KeySym> modifiers, KeySym keysym) {
        for (KeySym modifier : modifiers) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, modifier), True, 0);
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, 0);
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), False, 0);
        for (KeySym modifier : modifiers) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, modifier), False, 0);
        XSync(display_, False);
    }

    // The top-level window titled `title` (searched two levels deep), 0
    // when there is none.
    Window findTitled(const std::string& title) { return search(DefaultRootWindow(display_), title, 2); }
    bool isViewable(Window window) {
        XWindowAttributes attributes{};
        return window && XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
    }

private:
    std::string nameOf(Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 256, False,
                               XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            name.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return name;
    }
    Window search(Window parent, const std::string& title, int depth) {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            if (nameOf(children[i]) == title) found = children[i];
            else if (depth > 1) found = search(children[i], title, depth - 1);
        }
        if (children) XFree(children);
        return found;
    }

    Display* display_;
};

TEST(QuickCaptureProgram, TheHotKeyTogglesThePanelOfTheRunningProgram) {
    TempDir dir;
    ProgramRun run(dir);
    copyFixtureInterface(run.interfaceFolder);
    run.start();
    auto shortcuts = run.waitForTask("shortcuts:");
    ASSERT_TRUE(shortcuts) << run.standardError();
    EXPECT_EQ(*shortcuts, "shortcuts:[true,true,false]");

    Client client;
    ASSERT_NE(client.display(), nullptr);
    client.press({XK_Control_L, XK_Shift_L}, XK_k);
    ASSERT_TRUE(run.waitForTask("opened:1")) << run.standardError();
    Window panel = 0;
    ASSERT_TRUE(waitUntil([&] { return client.isViewable(panel = client.findTitled("快速输入")); }));

    client.press({XK_Control_L, XK_Shift_L}, XK_k);
    ASSERT_TRUE(waitUntil([&] { return !client.isViewable(panel); })) << "the second press hides it";

    client.press({XK_Control_L, XK_Shift_L}, XK_k);
    ASSERT_TRUE(run.waitForTask("opened:2")) << run.standardError();
    ASSERT_TRUE(waitUntil([&] { return client.isViewable(panel); }));
    EXPECT_EQ(client.findTitled("快速输入"), panel) << "one panel window for every show";

    // Another client's grabbed key: X moves the focus for the grab, which
    // is no reason to hide the panel.
    const KeyCode j = XKeysymToKeycode(client.display(), XK_j);
    XGrabKey(client.display(), j, ControlMask | Mod1Mask, DefaultRootWindow(client.display()), False, GrabModeAsync,
             GrabModeAsync);
    client.press({XK_Control_L, XK_Alt_L}, XK_j);
    // The program reads its X events within moments; a second is ample for
    // a wrong hide to have happened.
    EXPECT_FALSE(waitUntil([&] { return !client.isViewable(panel); }, std::chrono::seconds(1)))
        << "another client's key hid the panel";
    // Still shown, so the program's own key hides it, and no show comes between.
    client.press({XK_Control_L, XK_Shift_L}, XK_k);
    ASSERT_TRUE(waitUntil([&] { return !client.isViewable(panel); }));
    EXPECT_FALSE(run.waitForTask("opened:3", std::chrono::milliseconds(500)));

    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

}  // namespace
}  // namespace corvelane::test
