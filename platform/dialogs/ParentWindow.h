// A window of ours named for a dialog in another process, in the form the
// desktop portal uses: "x11:<hex window id>" under X11, "wayland:<exported
// handle>" under Wayland (the handle of the xdg-foreign protocol, exported
// while the dialog runs), empty when there is no window or no such name.
// The dialog process makes its own window transient for the named one, so
// the window manager keeps it above and modal to ours.
//
// Main context only; GTK must be started.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace corvelane::dialogs {

// Names `window` (null: no window) and hands the name to `named`, at once
// or, under Wayland, once the compositor has exported it. `named` runs on
// the main context; the window is held until then.
void nameParentWindow(GtkWindow* window, std::function<void(std::string)> named);
// Ends a Wayland export made for `window`; nothing for X11 or no window.
void releaseParentWindow(GtkWindow* window, const std::string& name);

// In the dialog process: keeps `dialog` (realized here when it is not yet)
// above the window the name gives (nothing for an empty or foreign name),
// and under X11 names the process that shows it (_NET_WM_PID).
void attachToParentWindow(GtkWindow* dialog, const std::string& name);

}  // namespace corvelane::dialogs
