/*
 * Turns changes of the windows' active state into calls of one callback. A change reaches the
 * tracker, which says whether an idle has to be scheduled; the idle then asks GTK whether a window
 * is active at that moment and lets the tracker decide if this counts. On X11 the raw focus events
 * feed the same tracker, so that it knows which changes came from a keyboard grab.
 */
#include "app/shell/gtk/ActivationWatch.h"

#include <gdk/x11/gdkx.h>
#include <X11/Xlib.h>

namespace corvelane {

namespace {
constexpr const char* kWatchedKey = "corvelane-activation-watch";
}  // namespace

ActivationWatch::ActivationWatch(GtkApplication* application, std::function<void()> activated)
    : application_(application), activated_(std::move(activated)) {
    display_ = gdk_display_get_default();
    if (display_ && GDK_IS_X11_DISPLAY(display_)) {
        xeventHandler_ = g_signal_connect(display_, "xevent", G_CALLBACK(onXEvent), this);
    }
}

ActivationWatch::~ActivationWatch() {
    // Both callbacks hold a plain pointer to this object, so they must be gone before it is.
    if (xeventHandler_) g_signal_handler_disconnect(display_, xeventHandler_);
    if (idleSource_) g_source_remove(idleSource_);
}

void ActivationWatch::watch(GtkWindow* window) {
    if (g_object_get_data(G_OBJECT(window), kWatchedKey)) return;
    g_object_set_data(G_OBJECT(window), kWatchedKey, GINT_TO_POINTER(1));
    // The watcher lives until every window is gone (the program destroys
    // its windows before it), so the handler may hold it plainly.
    g_signal_connect(window, "notify::is-active", G_CALLBACK(onActiveChanged), this);
}

bool ActivationWatch::anyWindowActive() const {
    for (GList* item = gtk_application_get_windows(application_); item; item = item->next) {
        if (gtk_window_is_active(GTK_WINDOW(item->data))) return true;
    }
    return false;
}

void ActivationWatch::onActiveChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<ActivationWatch*>(data);
    if (self->tracker_.activityChanged()) self->idleSource_ = g_idle_add(onIdle, self);
}

gboolean ActivationWatch::onIdle(gpointer data) {
    auto* self = static_cast<ActivationWatch*>(data);
    // The source ends with this call; a stale id here would make the destructor remove a source
    // that no longer exists.
    self->idleSource_ = 0;
    if (self->tracker_.settle(self->anyWindowActive()) && self->activated_) self->activated_();
    return G_SOURCE_REMOVE;
}

gboolean ActivationWatch::onXEvent(GdkDisplay*, gpointer xevent, gpointer data) {
    auto* self = static_cast<ActivationWatch*>(data);
    const auto* event = static_cast<const XEvent*>(xevent);
    if (event->type == FocusIn || event->type == FocusOut) {
        const int mode = event->xfocus.mode;
        self->tracker_.focusEvent(mode == NotifyGrab || mode == NotifyUngrab);
    }
    // FALSE lets GDK go on to handle the event itself.
    return FALSE;
}

}  // namespace corvelane
