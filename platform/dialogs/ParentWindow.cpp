/*
 * Turns a window into a text name for another process and, on the other side, turns such a name
 * back into a parent for a dialog. The prefix written while naming steers the rest: releasing acts
 * only on Wayland names, and attaching reads what follows the prefix only when the dialog's own
 * display is of that kind. An export made while naming is ended by the release, which needs the
 * same window and name.
 */
#include "platform/dialogs/ParentWindow.h"

#include <gdk/wayland/gdkwayland.h>
#include <gdk/x11/gdkx.h>

#include <X11/Xatom.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace corvelane::dialogs {

namespace {

constexpr const char* kX11Prefix = "x11:";
constexpr const char* kWaylandPrefix = "wayland:";

GdkSurface* surfaceOf(GtkWindow* window) {
    if (!window) return nullptr;
    GtkNative* native = GTK_NATIVE(window);
    return native ? gtk_native_get_surface(native) : nullptr;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void nameParentWindow(GtkWindow* window, std::function<void(std::string)> named) {
    GdkSurface* surface = surfaceOf(window);
    // A window that is not realized has no surface yet, so it is answered like no window.
    if (!surface) {
        named("");
        return;
    }
    GdkDisplay* display = gdk_surface_get_display(surface);
    if (GDK_IS_X11_DISPLAY(display)) {
        char name[32];
        // Window id 0x2a00007 becomes "x11:2a00007". The prefix, 16 hex digits and the terminator
        // take 21 bytes at most.
        g_snprintf(name, sizeof name, "%s%lx", kX11Prefix, static_cast<unsigned long>(gdk_x11_surface_get_xid(surface)));
        named(name);
        return;
    }
    if (GDK_IS_WAYLAND_DISPLAY(display) && GDK_IS_WAYLAND_TOPLEVEL(surface)) {
        // The export answers after this call has returned, so the callback moves to the heap.
        auto* pending = new std::function<void(std::string)>(std::move(named));
        const gboolean started = gdk_wayland_toplevel_export_handle(
            GDK_TOPLEVEL(surface),
            [](GdkToplevel*, const char* handle, gpointer data) {
                auto* done = static_cast<std::function<void(std::string)>*>(data);
                (*done)(handle ? std::string(kWaylandPrefix) + handle : std::string());
                // Called once: the destroy notify below frees `done`.
                *done = nullptr;
            },
            pending,
            [](gpointer data) {
                auto* done = static_cast<std::function<void(std::string)>*>(data);
                // Still set only if no handle callback ran; the empty name then keeps the caller
                // from waiting forever.
                if (*done) (*done)("");
                delete done;
            });
        if (!started) {
            // The destroy notify is not called when nothing was started.
            (*pending)("");
            delete pending;
        }
        return;
    }
    named("");
}

void releaseParentWindow(GtkWindow* window, const std::string& name) {
    if (!startsWith(name, kWaylandPrefix)) return;
    GdkSurface* surface = surfaceOf(window);
    if (surface && GDK_IS_WAYLAND_TOPLEVEL(surface)) gdk_wayland_toplevel_unexport_handle(GDK_TOPLEVEL(surface));
}

void attachToParentWindow(GtkWindow* dialog, const std::string& name) {
    // The surface exists only once the dialog is realized, and everything below works on it.
    gtk_widget_realize(GTK_WIDGET(dialog));
    GdkSurface* surface = surfaceOf(dialog);
    if (!surface) return;
    GdkDisplay* display = gdk_surface_get_display(surface);
    if (GDK_IS_X11_DISPLAY(display)) {
        // Which process shows the window, for the window manager (GTK 4
        // leaves this to the application).
        const unsigned long pid = static_cast<unsigned long>(::getpid());
        Display* xdisplay = gdk_x11_display_get_xdisplay(display);
        // Xlib reads format 32 data as an array of longs, even where a long has 64 bits, hence the
        // type of `pid`.
        XChangeProperty(xdisplay, gdk_x11_surface_get_xid(surface), XInternAtom(xdisplay, "_NET_WM_PID", False),
                        XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    if (startsWith(name, kX11Prefix) && GDK_IS_X11_DISPLAY(display)) {
        char* end = nullptr;
        const unsigned long parent = std::strtoul(name.c_str() + 4, &end, 16);
        // Text without hex digits parses as 0, and trailing characters leave `end` before the
        // terminator; either way no parent is set.
        if (parent == 0 || !end || *end != '\0') return;
        XSetTransientForHint(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), parent);
        return;
    }
    if (startsWith(name, kWaylandPrefix) && GDK_IS_WAYLAND_TOPLEVEL(surface)) {
        // Skips the 8 characters of "wayland:"; the bare handle is what the compositor knows.
        gdk_wayland_toplevel_set_transient_for_exported(GDK_TOPLEVEL(surface), name.c_str() + 8);
    }
}

}  // namespace corvelane::dialogs
