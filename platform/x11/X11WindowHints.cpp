/*
 * Reads and writes the properties that window managers look at, and asks the running one for
 * changes. State edits read the present atom list, change it and write it back whole, so entries
 * set by others are carried over. Functions that change something end in XFlush, because those
 * requests have no reply and could otherwise sit in the output buffer; the reading functions wait
 * for the server's answer.
 */
#include "platform/x11/X11WindowHints.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace corvelane::X11WindowHints {

namespace {

// False means the atom is created when the server does not know the name yet.
Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

std::vector<Atom> stateAtoms(Display* display, Window window) {
    std::vector<Atom> result;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom(display, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        // Xlib hands out format 32 items as C longs, even where a long has 64 bits. Atom is an
        // unsigned long, so the array can be read in place. A missing property has type None and
        // leaves the list empty.
        if (type == XA_ATOM && format == 32) {
            auto* atoms = reinterpret_cast<Atom*>(data);
            result.assign(atoms, atoms + count);
        }
        XFree(data);
    }
    return result;
}

void writeStates(Display* display, Window window, const std::vector<Atom>& atoms) {
    // The length counts atoms, not bytes. An empty list leaves the property in place with no
    // entries.
    XChangeProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

}  // namespace

void setFloatingPanelHints(Display* display, unsigned long window) {
    std::vector<Atom> atoms = stateAtoms(display, window);
    for (const char* name :
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        Atom entry = atom(display, name);
        // Skips entries already present, so calling this twice adds nothing the second time.
        if (std::find(atoms.begin(), atoms.end(), entry) == atoms.end()) atoms.push_back(entry);
    }
    writeStates(display, window, atoms);
    Atom type = atom(display, "_NET_WM_WINDOW_TYPE_UTILITY");
    XChangeProperty(display, window, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // Must be a long and not a 32-bit integer, since Xlib reads format 32 data in long-sized
    // steps.
    long everyDesktop = 0xFFFFFFFF;
    XChangeProperty(display, window, atom(display, "_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&everyDesktop), 1);
    XFlush(display);
}

void requestState(Display* display, unsigned long window, const std::string& state, bool add) {
    const Atom entry = atom(display, state.c_str());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, "_NET_WM_STATE");
    event.xclient.format = 32;
    // In the _NET_WM_STATE message 1 adds and 0 removes; the next slots name up to two states, and
    // the 0 in the third says there is no second one.
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(entry);
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1;  // a normal application
    // Goes to the root window with the substructure masks, because that is where a window manager
    // listens for such requests.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);

    std::vector<Atom> atoms = stateAtoms(display, window);
    auto found = std::find(atoms.begin(), atoms.end(), entry);
    if (add && found == atoms.end()) atoms.push_back(entry);
    if (!add && found != atoms.end()) atoms.erase(found);
    writeStates(display, window, atoms);
    XFlush(display);
}

std::vector<std::string> states(Display* display, unsigned long window) {
    std::vector<std::string> names;
    for (Atom entry : stateAtoms(display, window)) {
        if (char* name = XGetAtomName(display, entry)) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

Rect workArea(Display* display) {
    const int screen = DefaultScreen(display);
    Rect area{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The property holds four numbers per desktop: x, y, width and height. Reading 4 items from
    // offset 0 takes the first desktop's; 0, 32, 1920, 1048 gives an area starting below a 32
    // pixel bar.
    if (XGetWindowProperty(display, DefaultRootWindow(display), atom(display, "_NET_WORKAREA"), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count >= 4) {
            auto* values = reinterpret_cast<long*>(data);
            // An empty area is ignored and the whole screen stays as the answer.
            if (values[2] > 0 && values[3] > 0) {
                area = Rect{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                            static_cast<int>(values[3])};
            }
        }
        XFree(data);
    }
    return area;
}

void moveTo(Display* display, unsigned long window, int x, int y) {
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        long supplied = 0;
        // Reads the present hints first, so size limits already set survive the write. The
        // allocated structure starts zeroed, so without earlier hints just the position is marked.
        XGetWMNormalHints(display, window, hints, &supplied);
        hints->flags |= USPosition | PPosition;
        hints->x = x;
        hints->y = y;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }
    XMoveWindow(display, window, x, y);
    XFlush(display);
}

Rect geometry(Display* display, unsigned long window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return {};
    int x = 0;
    int y = 0;
    Window child = None;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame. Translating the window's own 0, 0 gives root coordinates instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return Rect{x, y, attributes.width, attributes.height};
}

}  // namespace corvelane::X11WindowHints
