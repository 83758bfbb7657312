// The alert the close guard shows when the window may not close yet: a
// modal message dialog over the window with one button, which dismisses it.
// Main thread only.
#pragma once

#include "app/shell/DesktopLifecycle.h"

#include <gtk/gtk.h>

namespace corvelane {

// Shows it and returns at once; the dialog destroys itself when answered.
GtkWidget* showLeaveAlert(GtkWindow* parent, const LeaveAlert& alert);

}  // namespace corvelane
