/*
 * Tracks whether one window holds the keyboard focus. The constructor subscribes to focus events
 * and then asks the server for the present state; dispatchPending applies each event that counts
 * to focused_ before it calls the matching callback, so hasFocus already gives the new state
 * inside that callback.
 */
#include "platform/x11/X11FocusWatch.h"

#include <X11/Xlib.h>

namespace corvelane {

std::unique_ptr<X11FocusWatch> X11FocusWatch::open(unsigned long window, const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (!display) return nullptr;
    return std::unique_ptr<X11FocusWatch>(new X11FocusWatch(display, window));
}

X11FocusWatch::X11FocusWatch(Display* display, unsigned long window) : display_(display), window_(window) {
    // Subscribing comes before the query, so a focus change that falls after the answer is waiting
    // in the event queue and is not lost.
    XSelectInput(display_, window_, FocusChangeMask);
    // Where the focus is now; the events say how it moves from here.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // Climbs from the focused window towards the root. With the focus in a child of window_, the
    // first pass moves to its parent and the second one matches.
    while (focus != None && focus != PointerRoot) {
        if (focus == window_) {
            focused_ = true;
            break;
        }
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, focus, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root) break;
        focus = parent;
    }
}

X11FocusWatch::~X11FocusWatch() { XCloseDisplay(display_); }

int X11FocusWatch::connectionFd() const { return ConnectionNumber(display_); }

void X11FocusWatch::dispatchPending() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if ((event.type != FocusOut && event.type != FocusIn) || event.xfocus.window != window_) continue;
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) continue;
        if (event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer) continue;
        focused_ = event.type == FocusIn;
        const auto& report = event.type == FocusOut ? onFocusLost : onFocusGained;
        if (report) report();
    }
}

}  // namespace corvelane
