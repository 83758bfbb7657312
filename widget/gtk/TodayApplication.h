// The window mode of `corvelane-today`: a GtkApplication with the id
// "app.corvelane.today" and one Today window. A second start of the program
// hands its activation to the running one, which reads the snapshot again,
// and then exits.
//
// Without a display it says so on one line of standard error and returns 1,
// before any GTK object is made. Main thread; call once per process.
#pragma once

#include "widget/CorvelaneTodayProvider.h"

namespace corvelane {

int runTodayApplication(const char* programName, CorvelaneTodayProvider provider);

}  // namespace corvelane
