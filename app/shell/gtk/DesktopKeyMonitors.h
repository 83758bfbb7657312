// The two key monitors of a window: Ctrl+Z and Ctrl+Shift+Z ask the main
// page to undo or redo ("undo_request"), and each change of the Alt key's
// state is told to it ("option_modifier_changed"). They listen in the
// capture phase, before the focused widget, and never consume a key: the
// key still reaches the page as usual. Calls into the page wait one hop
// through the main queue.
//
// Main thread only.
#pragma once

#include "app/bridge/MainQueue.h"
#include "app/shell/AppEventBus.h"
#include "app/shell/KeyMonitorRules.h"

#include <gtk/gtk.h>

#include <memory>

namespace corvelane {

class DesktopKeyMonitors {
public:
    DesktopKeyMonitors(std::shared_ptr<AppEventBus> bus, std::shared_ptr<MainQueue> mainQueue);
    // Adds the monitors to `window` (once per window).
    void install(GtkWindow* window);

private:
    static gboolean onKeyPressed(GtkEventControllerKey* controller, guint keyval, guint keycode,
                                 GdkModifierType state, gpointer self);
    static gboolean onModifiers(GtkEventControllerKey* controller, GdkModifierType state, gpointer self);

    std::shared_ptr<AppEventBus> bus_;
    std::shared_ptr<MainQueue> mainQueue_;
    OptionKeyMemo optionMemo_;
    KeyPressHistory presses_;
    KeyPressHistory modifierEvents_;
};

}  // namespace corvelane
