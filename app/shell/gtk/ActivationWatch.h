// Tells when a window of ours becomes active: each change of a window's
// "is-active" is gathered until the next idle, which settles it into at
// most one activation. Focus changes that X makes for a keyboard grab (focus
// events of mode NotifyGrab or NotifyUngrab, e.g. while a global hot key or
// the desktop's own shortcut holds the keyboard) never count.
//
// Main thread only.
#pragma once

#include "app/shell/KeyMonitorRules.h"

#include <gtk/gtk.h>

#include <functional>

namespace corvelane {

class ActivationWatch {
public:
    explicit ActivationWatch(GtkApplication* application, std::function<void()> activated);
    ~ActivationWatch();
    ActivationWatch(const ActivationWatch&) = delete;
    ActivationWatch& operator=(const ActivationWatch&) = delete;

    // Watches `window` (once per window).
    void watch(GtkWindow* window);

private:
    static void onActiveChanged(GObject* window, GParamSpec* spec, gpointer self);
    static gboolean onIdle(gpointer self);
    static gboolean onXEvent(GdkDisplay* display, gpointer xevent, gpointer self);
    bool anyWindowActive() const;

    GtkApplication* application_;
    std::function<void()> activated_;
    ActivationTracker tracker_;
    guint idleSource_ = 0;
    GdkDisplay* display_ = nullptr;
    gulong xeventHandler_ = 0;
};

}  // namespace corvelane
