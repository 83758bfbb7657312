/*
 * Builds the capture window once, shows and hides it on request, and reports when it loses the
 * focus. prepare() must succeed before present() has any effect; it creates the window, realizes
 * it and picks one of two focus sources: an X11 watch polled by the main loop, or GTK's is-active
 * property. Both end in focusLost(), which calls the resign callback. Placement runs before each
 * present and again on each map, and does nothing off X11.
 */
#include "app/shell/capture/gtk/GtkQuickCapturePanel.h"

#include "platform/x11/X11FocusWatch.h"
#include "platform/x11/X11WindowHints.h"

#include <gdk/x11/gdkx.h>
#include <glib-unix.h>

#include <cmath>

namespace corvelane {

// For a 1920x1080 area at 0,0 and a 520x360 panel the centre is (960, 540 - 129.6 = 410.4), so the
// corner is x = 700 and y = floor(230.4) = 230. Floor, unlike a plain cast, rounds the same way
// for areas with negative coordinates.
PanelOrigin quickCapturePanelOrigin(int areaX, int areaY, int areaWidth, int areaHeight, int width, int height) {
    const double centreX = areaX + areaWidth / 2.0;
    // X counts down from the top: "above the middle" is a smaller y.
    const double centreY = areaY + areaHeight / 2.0 - 0.12 * areaHeight;
    return PanelOrigin{static_cast<int>(std::floor(centreX - width / 2.0)),
                       static_cast<int>(std::floor(centreY - height / 2.0))};
}

namespace {

struct X11Window {
    Display* display = nullptr;
    unsigned long xid = 0;
};

// A window without a surface yet, or on another display system such as Wayland, gives a null
// display; callers test that before using the xid.
X11Window x11Window(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return {};
    GdkDisplay* display = gdk_surface_get_display(surface);
    if (!GDK_IS_X11_DISPLAY(display)) return {};
    return X11Window{gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface)};
}

// The provider applies to the whole display, so it is added once per process and its selector
// names the panel's class, leaving other windows as they are.
void installTransparentBackground() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    platform::GObjectOwner<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), "window.corvelane-capture { background: transparent; }", -1);
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

GtkQuickCapturePanel::GtkQuickCapturePanel(GtkQuickCapturePanelSeams seams) : seams_(std::move(seams)) {}

GtkQuickCapturePanel::~GtkQuickCapturePanel() {
    // The source's callback reaches focusWatch_ through this object, so it goes before the members
    // do.
    if (focusSource_) g_source_remove(focusSource_);
    if (!window_) return;
    // Disconnected first, so that destroying the window cannot call back into a half-destroyed
    // panel.
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    gtk_window_destroy(window_.get());
    window_.reset();
}

void GtkQuickCapturePanel::prepare() {
    // A second call keeps the existing window. Without a bridgeAlive seam the bridge counts as
    // alive.
    if (window_ || (seams_.bridgeAlive && !seams_.bridgeAlive())) return;
    installTransparentBackground();
    GtkWidget* window = gtk_window_new();
    window_ = platform::GObjectOwner<GtkWindow>::sink(GTK_WINDOW(window));
    gtk_window_set_title(window_.get(), kQuickCapturePanelTitle);
    gtk_window_set_decorated(window_.get(), FALSE);
    gtk_window_set_resizable(window_.get(), FALSE);
    gtk_window_set_default_size(window_.get(), kQuickCapturePanelWidth, kQuickCapturePanelHeight);
    // Closing by the window manager only hides: the page must survive.
    gtk_window_set_hide_on_close(window_.get(), TRUE);
    gtk_widget_add_css_class(window, "corvelane-capture");

    webView_ = seams_.makeWebView ? seams_.makeWebView() : nullptr;
    // The window holds the view as its child; webView_ is a plain pointer that relies on this.
    if (webView_) {
        gtk_widget_set_size_request(webView_, kQuickCapturePanelWidth, kQuickCapturePanelHeight);
        gtk_window_set_child(window_.get(), webView_);
    }

    // Realizing creates the X window without showing it, so the hints below are in place before
    // the window manager first sees it mapped.
    gtk_widget_realize(window);
    if (X11Window x = x11Window(window_.get()); x.display) {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_.get()));
        // GDK writes the window's state afresh when it maps the window;
        // the hints it knows of it keeps, the others are set again below.
        gdk_x11_surface_set_skip_taskbar_hint(GDK_X11_SURFACE(surface), TRUE);
        gdk_x11_surface_set_skip_pager_hint(GDK_X11_SURFACE(surface), TRUE);
        X11WindowHints::setFloatingPanelHints(x.display, x.xid);
        focusWatch_ = X11FocusWatch::open(x.xid, gdk_display_get_name(gdk_surface_get_display(surface)));
    }
    if (focusWatch_) {
        focusWatch_->onFocusGained = [this] { focusedSincePresent_ = true; };
        focusWatch_->onFocusLost = [this] {
            if (!focusedSincePresent_) return;
            // Cleared before the callback runs, so a second loss without a gain in between is not
            // reported.
            focusedSincePresent_ = false;
            focusLost();
        };
        focusSource_ = g_unix_fd_add(
            focusWatch_->connectionFd(), G_IO_IN,
            [](gint, GIOCondition, gpointer self) -> gboolean {
                static_cast<GtkQuickCapturePanel*>(self)->focusWatch_->dispatchPending();
                return G_SOURCE_CONTINUE;
            },
            this);
    } else {
        // Elsewhere GTK's own view of the focus is all there is.
        g_signal_connect(window_.get(), "notify::is-active", G_CALLBACK(activeChanged), this);
    }
    // The earlier move in present() happens while the window may still be unmapped; this repeats
    // it once mapped, when place() also requests the states.
    g_signal_connect_swapped(window_.get(), "map", G_CALLBACK(+[](GtkQuickCapturePanel* self) { self->place(); }), this);
    // Called last: the window is realized by now, so a focus watch set up from here finds its
    // surface at once.
    if (seams_.built) seams_.built(window_.get());
}

void GtkQuickCapturePanel::place() {
    X11Window x = x11Window(window_.get());
    if (!x.display) return;
    X11WindowHints::Rect area = X11WindowHints::workArea(x.display);
    PanelOrigin origin = quickCapturePanelOrigin(area.x, area.y, area.width, area.height, kQuickCapturePanelWidth,
                                                 kQuickCapturePanelHeight);
    X11WindowHints::moveTo(x.display, x.xid, origin.x, origin.y);
    // State requests are messages to the window manager about a mapped window, so they are skipped
    // before mapping.
    if (gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) {
        X11WindowHints::requestState(x.display, x.xid, "_NET_WM_STATE_ABOVE", true);
        X11WindowHints::requestState(x.display, x.xid, "_NET_WM_STATE_STICKY", true);
    }
}

void GtkQuickCapturePanel::present() {
    if (!window_) return;
    // A panel already on screen keeps the flag: if it has the focus, presenting it brings no new
    // gain, and clearing the flag would swallow the next real loss.
    if (!gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) focusedSincePresent_ = false;
    place();
    gtk_window_present_with_time(window_.get(), seams_.eventTime ? seams_.eventTime() : GDK_CURRENT_TIME);
    if (webView_) gtk_widget_grab_focus(webView_);
}

void GtkQuickCapturePanel::orderOut() {
    // Cleared before hiding, so the focus loss that the hide itself causes is not reported by the
    // X11 watch.
    focusedSincePresent_ = false;
    if (window_) gtk_widget_set_visible(GTK_WIDGET(window_.get()), FALSE);
}

void GtkQuickCapturePanel::sendOpenedEvent() {
    if (seams_.sendOpenedEvent) seams_.sendOpenedEvent(webView_);
}

void GtkQuickCapturePanel::activeChanged(GObject* window, GParamSpec*, gpointer self) {
    // The property notifies on both changes; becoming active is no resignation.
    if (gtk_window_is_active(GTK_WINDOW(window))) return;
    static_cast<GtkQuickCapturePanel*>(self)->focusLost();
}

void GtkQuickCapturePanel::focusLost() {
    if (onResignKey_) onResignKey_();
}

}  // namespace corvelane
