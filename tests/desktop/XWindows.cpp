/*
 * Looks through the direct children of the root window over a fresh X connection for each call, so
 * every poll of waitForWindowOf sees the current state. Without a display the list is empty.
 */
#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <thread>

namespace corvelane::test {

namespace {

// Reads one 32-bit value. Xlib delivers format 32 data as an array of long, even where long has 64
// bits, hence the cast to unsigned long.
std::optional<unsigned long> cardinalProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data) XFree(data);
    return value;
}

std::string titleOf(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // The length is counted in 32-bit units, so 1024 reads at most 4096 bytes of title. A window
    // without this property gets an empty title.
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return title;
}

}  // namespace

std::vector<XWindowInfo> mappedWindows(std::optional<pid_t> pid) {
    std::vector<XWindowInfo> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return found;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
            // Hidden windows and those under 50 pixels in either direction are left out.
            if (attributes.map_state != IsViewable || attributes.width < 50 || attributes.height < 50) continue;
            // A window without the process id property yields an empty optional, which differs
            // from any number, so it is skipped when a pid is given.
            if (pid && cardinalProperty(display, children[i], pidAtom) != static_cast<unsigned long>(*pid)) continue;
            // Positions are relative to the parent, here the root, so they serve directly as
            // screen coordinates for the pointer.
            found.push_back({children[i], attributes.x, attributes.y, attributes.width, attributes.height,
                             titleOf(display, children[i])});
        }
        if (children) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

std::optional<XWindowInfo> waitForWindowOf(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        auto windows = mappedWindows(pid);
        // XQueryTree lists children from the bottom of the stack up, so with several matches this
        // is the lowest one.
        if (!windows.empty()) return windows.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

}  // namespace corvelane::test
