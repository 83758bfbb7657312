// The windows as the main-thread window commands and the hot-key trigger see
// them: the window a page's view sits in, the focused ("key") window, their
// stacking level, and bringing the program forward. The GTK program
// implements it over its windows; tests use a fake that records the calls.
//
// A window is named by an opaque number, valid while the window lives.
// "Activating" presents the key window with the time of the key press or
// click that asked, without which the window manager leaves it behind.
//
// Main thread only.
#pragma once

#include "app/bridge/BridgeWebView.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace corvelane {

class WindowPort {
public:
    using Window = std::uintptr_t;
    static constexpr int kNormalLevel = 0;
    static constexpr int kFloatingLevel = 3;

    virtual ~WindowPort() = default;
    // The window that holds the view; absent without a view or a window.
    virtual std::optional<Window> windowOf(const std::shared_ptr<BridgeWebView>& view) = 0;
    virtual std::optional<Window> keyWindow() = 0;
    virtual bool isCapturePanel(Window window) = 0;

    virtual void setLevel(Window window, int level) = 0;
    // The level last set through `setLevel`, kNormalLevel before that.
    virtual int level(Window window) = 0;
    // Starts a move of the window from the last press in it; nothing when
    // there is none.
    virtual void beginDrag(Window window) = 0;
    virtual void orderOut(Window window) = 0;
    virtual void minimize(Window window) = 0;
    // As if the user had asked the window manager to close it.
    virtual void close(Window window) = 0;

    virtual bool isApplicationActive() = 0;
    // Brings the program forward and fronts its key window.
    virtual void activateApplication() = 0;
};

}  // namespace corvelane
