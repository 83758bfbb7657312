// What GTK 4 cannot say to an X window manager, said through Xlib: the
// stacking and taskbar hints of a window (set as properties before the
// window is mapped, sent as _NET_WM_STATE requests once it is), its
// position, and the work area of the screen.
//
// Windows are X ids of a connection the caller owns (GDK's). Main thread,
// like that connection.
#pragma once

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace corvelane::X11WindowHints {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// Before mapping: _NET_WM_STATE above, sticky, skip-taskbar and skip-pager,
// the utility window type, and every desktop.
void setFloatingPanelHints(Display* display, unsigned long window);
// Adds or removes one _NET_WM_STATE entry (e.g. "_NET_WM_STATE_ABOVE") of a
// mapped window through the window manager, and in the property too, so a
// window manager that starts later reads it.
void requestState(Display* display, unsigned long window, const std::string& state, bool add);
// The entries of the window's _NET_WM_STATE property.
std::vector<std::string> states(Display* display, unsigned long window);
// The first work area the window manager publishes, else the whole screen.
Rect workArea(Display* display);
// Moves the window and marks the position as asked by the program.
void moveTo(Display* display, unsigned long window, int x, int y);
// The window's position on the root window and size, from the server.
Rect geometry(Display* display, unsigned long window);

}  // namespace corvelane::X11WindowHints
