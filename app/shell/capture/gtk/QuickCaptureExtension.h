// Quick capture in the desktop program: the panel, the global hot keys and
// their trigger, the window commands, the dialogs and the update channels,
// plugged in through DesktopExtension. The integrator lists the factory's
// extension among the program's extensions.
//
// Main thread only, like the program.
#pragma once

#include "app/shell/gtk/extension/DesktopExtension.h"

#include <memory>

namespace corvelane {

std::unique_ptr<DesktopExtension> makeQuickCaptureExtension();

}  // namespace corvelane
