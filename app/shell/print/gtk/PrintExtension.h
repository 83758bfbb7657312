// The print channels as an extension of the desktop program: "print_preview",
// "print", "export-pdf" and "saveFile" added to the bridge's channel tables,
// one print queue over one offscreen WebKit view for the whole program, the
// panels and alerts over the main window, and the self-test at launch when
// CORVELANE_PRINT_DEBUG_PATH is set. Main thread only.
#pragma once

#include "app/shell/gtk/extension/DesktopExtension.h"

#include <memory>

namespace corvelane {

std::unique_ptr<DesktopExtension> makePrintExtension();

}  // namespace corvelane
