// Tells when a window really loses the keyboard focus, through a connection
// of its own that listens to the window's focus events. Focus moves caused
// by keyboard grabs (mode NotifyGrab and NotifyUngrab, which X sends around
// every grabbed key press, a global hot key's own included) and moves into
// the window's own children do not count.
//
// The owner watches `connectionFd` and calls `dispatchPending`. One thread
// (the main thread) uses it.
#pragma once

#include <functional>
#include <memory>

typedef struct _XDisplay Display;

namespace corvelane {

class X11FocusWatch {
public:
    // Absent when the display cannot be opened.
    static std::unique_ptr<X11FocusWatch> open(unsigned long window, const char* displayName);
    ~X11FocusWatch();
    X11FocusWatch(const X11FocusWatch&) = delete;
    X11FocusWatch& operator=(const X11FocusWatch&) = delete;

    int connectionFd() const;
    void dispatchPending();
    // Whether the window (or one of its children) has the focus, as it was
    // before any keyboard grab that is active now.
    bool hasFocus() const { return focused_; }
    std::function<void()> onFocusLost;
    std::function<void()> onFocusGained;

private:
    X11FocusWatch(Display* display, unsigned long window);
    Display* display_;
    unsigned long window_;
    bool focused_ = false;
};

}  // namespace corvelane
